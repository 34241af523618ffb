#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kenby {

struct AppContext;

// "Mass Change Company Names": the company name to replace and the new one (the globals
// GloMassChangeComp and GlobalMassChangeValue), and the button that starts MassChgProcess once
// both are filled.
class MassChange final : public QDialog {
    Q_OBJECT
public:
    explicit MassChange(AppContext& ctx, QWidget* parent = nullptr);

    // "?": picks the company from BrowseCoNames.
    void lookup();
    // "Process Mass Change": closes the window and starts the process.
    void process();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void updateProcess();
    void companyLeft();
    void closeWindow();

    AppContext& m_ctx;
    QLineEdit* m_company;
    QLineEdit* m_value;
    QPushButton* m_process;
    QString m_companyOnEntry; // what the company entry held when it got the focus
    bool m_placed = false;
};

} // namespace kenby
