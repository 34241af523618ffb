/*
 * Polls for a modal window that was not open before and runs the caller's answer on it.
 * answerNextModal() returns at once, so it is called before the window is opened; the ticks then
 * arrive inside that window's own event loop.
 */
#include "ModalAnswerer.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace kenby::test {

namespace {

// Belongs to nobody: it is created with new and deletes itself through finish(). It first waits
// for a window, then for that window to go.
class Answerer final : public QObject {
public:
    Answerer(std::function<void(QWidget*)> answer, int timeoutMs)
        : m_answer(std::move(answer))
        , m_timeout(timeoutMs)
        , m_before(QApplication::activeModalWidget())
    {
        m_clock.start();
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
    }

private:
    void tick()
    {
        if (!m_answered) {
            // The window the caller may itself be answering is not the next one.
            QWidget* w = QApplication::activeModalWidget();
            if (w && w != m_before) {
                m_answered = true;
                m_window = w;
                // Starts the timeout afresh, so opening and closing each get the full time.
                m_clock.restart();
                m_answer(w);
            } else if (m_clock.elapsed() > m_timeout) {
                finish("no modal window opened");
            }
            return;
        }
        // A destroyed window leaves the QPointer null and counts as closed, like a hidden one.
        if (!m_window || !m_window->isVisible()) {
            finish(nullptr);
        } else if (m_clock.elapsed() > m_timeout) {
            if (auto* dialog = qobject_cast<QDialog*>(m_window.data()))
                dialog->reject();
            else
                m_window->close();
            finish("the modal window stayed open after it was answered");
        }
    }

    void finish(const char* failure)
    {
        m_timer.stop();
        if (failure)
            QTest::qFail(failure, __FILE__, __LINE__);
        // Deferred, because this runs inside a slot called by its own timer.
        deleteLater();
    }

    std::function<void(QWidget*)> m_answer;
    int m_timeout;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QPointer<QWidget> m_before;
    QPointer<QWidget> m_window;
    bool m_answered = false;
};

} // namespace

void answerNextModal(std::function<void(QWidget*)> answer, int timeoutMs)
{
    new Answerer(std::move(answer), timeoutMs);
}

} // namespace kenby::test
