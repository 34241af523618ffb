#pragma once

#include <QDialog>

namespace kenby {

struct AppContext;

class Preferences : public QDialog {
    Q_OBJECT
public:
    explicit Preferences(AppContext& ctx, QWidget* parent = nullptr);

private:
    AppContext& m_ctx;
};

} // namespace kenby
