#pragma once

#include <QMainWindow>

class QMdiArea;

namespace kenby {

struct AppContext;

// The application frame: a multiple-document window whose menu and toolbar start every window.
class Main : public QMainWindow {
    Q_OBJECT
public:
    explicit Main(AppContext& context, QWidget* parent = nullptr);
    // Restores the frame, loads the settings and shows it.
    void open();

private:
    AppContext& m_context;
    QMdiArea* m_area = nullptr;
};

} // namespace kenby
