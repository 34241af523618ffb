/*
 * Runs a caller's work in slices inside a modal dialog's event loop. run() stores the batch,
 * starts the timer and blocks in exec(); each tick() calls the batch once, in a transaction if a
 * database was set, and re-arms the timer while there is more. Completion, failure and cancelling
 * during a run all go through finish(), which records the result and closes the dialog, so that
 * exec() returns. m_running tells a run in progress from an idle window and decides what
 * cancelling and closing do.
 */
#include "widgets/ProgressWindow.h"

#include "data/Database.h"
#include "widgets/DialogUnits.h"
#include "widgets/WindowPlacement.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace kenby {

ProgressWindow::ProgressWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ProgressWindow"));
    setWindowTitle(QStringLiteral("Progress..."));
    setFont(Fonts::standard());
    setModal(true);
    const DialogUnits du(this);
    setFixedSize(du.size(142, 59));

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("PROGRESS:THERMOMETER"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setGeometry(du.rect(8, 6, 126, 10));

    m_user = new QLabel(this);
    m_user->setObjectName(QStringLiteral("PROGRESS:USERSTRING"));
    m_user->setAlignment(Qt::AlignCenter);
    m_user->setGeometry(du.rect(4, 18, 134, 9));

    m_pct = new QLabel(QStringLiteral("0% Completed"), this);
    m_pct->setObjectName(QStringLiteral("PROGRESS:PCTTEXT"));
    m_pct->setAlignment(Qt::AlignCenter);
    m_pct->setGeometry(du.rect(4, 28, 134, 9));

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("PROGRESS:CANCEL"));
    m_cancel->setGeometry(du.rect(46, 40, 50, 14));
    connect(m_cancel, &QPushButton::clicked, this, &ProgressWindow::cancel);

    m_timer = new QTimer(this);
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &ProgressWindow::tick);
}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::setTitle(const QString& title)
{
    setWindowTitle(title);
}

void ProgressWindow::setUserText(const QString& text)
{
    m_user->setText(text);
}

void ProgressWindow::setPercent(int percent)
{
    percent = std::clamp(percent, 0, 100);
    // m_percent starts at -1, so a first call with 0 still writes the text. After setPercentText,
    // repeating the current percentage leaves the custom text in place.
    if (percent == m_percent)
        return;
    m_percent = percent;
    m_bar->setValue(percent);
    m_pct->setText(QStringLiteral("%1% Completed").arg(percent, 3));
}

void ProgressWindow::setPercentText(const QString& text)
{
    m_pct->setText(text);
}

// The settings are not owned and must outlive their use in finish(). Call this before the first
// show, as the position is restored only then.
void ProgressWindow::setPlacement(ProfileFile* ini, const QString& section)
{
    m_ini = ini;
    m_section = section;
}

ProgressWindow::Result ProgressWindow::run(Batch batch)
{
    m_batch = std::move(batch);
    // Stays Cancelled unless finish() records another result.
    m_result = Result::Cancelled;
    m_error.clear();
    m_batches = 0;
    m_running = true;
    m_timer->start();
    exec();
    m_timer->stop();
    m_running = false;
    m_batch = nullptr;
    return m_result;
}

void ProgressWindow::tick()
{
    if (!m_running || !m_batch)
        return;
    // A batch may open a message box; its event loop must not start the next batch.
    m_timer->stop();
    ++m_batches;
    Step step;
    if (m_db) {
        // The commit comes before the answer is looked at: a batch that says Done but fails to
        // commit makes the run Failed, and "Process Completed" appears only once the last writes
        // are stored.
        Transaction transaction(*m_db);
        if (!transaction.isActive()) {
            m_error = transaction.error();
            finish(Result::Failed);
            return;
        }
        step = m_batch();
        if (!transaction.commit()) {
            m_error = transaction.error();
            finish(Result::Failed);
            return;
        }
    } else {
        step = m_batch();
    }
    // The batch may have cancelled the run itself.
    if (!m_running)
        return;
    if (step == Step::Done) {
        setPercentText(QStringLiteral("Process Completed"));
        finish(Result::Completed);
        return;
    }
    m_timer->start();
}

void ProgressWindow::cancel()
{
    if (m_running)
        finish(Result::Cancelled);
    else
        QDialog::reject();
}

void ProgressWindow::finish(Result result)
{
    m_result = result;
    // Cleared before done(), so a close or reject from here on takes the idle path and does not
    // finish the run twice.
    m_running = false;
    m_timer->stop();
    if (m_ini && !m_section.isEmpty())
        WindowPlacement::save(this, *m_ini, m_section, false);
    done(result == Result::Completed ? QDialog::Accepted : QDialog::Rejected);
}

void ProgressWindow::reject()
{
    cancel();
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    if (m_running) {
        event->ignore();
        cancel();
        return;
    }
    QDialog::closeEvent(event);
}

void ProgressWindow::showEvent(QShowEvent* event)
{
    // Restored on the first show only; a later show keeps the place the window has.
    if (!m_placed && m_ini && !m_section.isEmpty())
        WindowPlacement::restore(this, *m_ini, m_section);
    m_placed = true;
    QDialog::showEvent(event);
}

} // namespace kenby
