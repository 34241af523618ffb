#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kenby {

class Database;
class ProfileFile;

// The modal window under which a long run (export, import, mass change, report) works: a bar,
// the run's line, the percentage text and "Cancel". The run proceeds in batches, one per tick of
// a zero-interval timer on the GUI thread, so ticks follow each other back to back while events
// (the Cancel button, repaints) are served between them.
//
// Usage:
//
//     ProgressWindow progress(parent);
//     progress.setTitle("Importing Records");   // caption; "Progress..." until set
//     progress.setUserText("Export All Records");
//     progress.setTransactions(&db);            // each batch in one transaction (optional)
//     progress.setPlacement(&ini, "MassChgProcess"); // position kept in the settings (optional)
//     auto result = progress.run([&] {
//         ... do up to one batch of work ...
//         progress.setPercent(done * 100 / total);
//         return atEnd ? ProgressWindow::Step::Done : ProgressWindow::Step::More;
//     });
//
// run() returns when the batch answers Done (after "Process Completed" was shown), when the user
// presses "Cancel" or closes the window (no further batch is called), or when a batch's
// transaction fails to commit (error() says why; that batch's writes are rolled back, earlier
// batches stay). A run that does nothing at all (an empty view) answers Done on its first batch.
class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    enum class Step { More, Done };
    enum class Result { Completed, Cancelled, Failed };
    using Batch = std::function<Step()>;

    explicit ProgressWindow(QWidget* parent = nullptr);
    ~ProgressWindow() override;

    void setTitle(const QString& title);
    void setUserText(const QString& text);
    // The bar and "NNN% Completed" (right-aligned in three characters); capped at 0..100.
    // Shows nothing new when the percentage is already shown.
    void setPercent(int percent);
    void setPercentText(const QString& text);
    // Each batch runs inside one transaction on db, committed after the batch.
    void setTransactions(Database* db) { m_db = db; }
    void setPlacement(ProfileFile* ini, const QString& section);

    Result run(Batch batch);

    int percent() const { return m_percent; }
    // Why the run failed (a batch's commit).
    const QString& error() const { return m_error; }
    int batches() const { return m_batches; }
    bool isRunning() const { return m_running; }

    // Ends the run as the "Cancel" button does (tests, and callers whose batch wants to stop).
    void cancel();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void tick();
    void finish(Result result);

    QProgressBar* m_bar = nullptr;
    QLabel* m_user = nullptr;
    QLabel* m_pct = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer* m_timer = nullptr;
    Database* m_db = nullptr;
    ProfileFile* m_ini = nullptr;
    QString m_section;
    Batch m_batch;
    Result m_result = Result::Cancelled;
    QString m_error;
    int m_percent = -1;
    int m_batches = 0;
    bool m_running = false;
    bool m_placed = false;
};

} // namespace kenby
