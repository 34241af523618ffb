/*
 * Rereads a list after a change elsewhere, once the user is not busy. The store's watcher calls
 * heard(), which marks a reread as pending, and tryNow() either runs it or starts the retry timer.
 * All nudges share one input clock, fed by an application-wide event filter.
 */
#include "widgets/ListNudge.h"

#include "data/Database.h"
#include "data/StoreWatcher.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

namespace kenby {

namespace {

// When the user last pressed a key or a mouse button anywhere in the program.
class InputClock final : public QObject {
public:
    static InputClock& instance()
    {
        // Built on first use, when the application object must already exist, as it is both parent
        // and event source.
        static InputClock* clock = [] {
            auto* c = new InputClock(qApp);
            qApp->installEventFilter(c);
            return c;
        }();
        return *clock;
    }
    // Before any input the clock has not started, and the program counts as quiet.
    qint64 quietMs() const { return m_last.isValid() ? m_last.elapsed() : ListNudge::kQuietMs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            m_last.start();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    explicit InputClock(QObject* parent)
        : QObject(parent)
    {
    }
    QElapsedTimer m_last;
};

} // namespace

ListNudge::ListNudge(QWidget* window, Database& db, std::function<void()> reread)
    : QObject(window)
    , m_window(window)
    , m_reread(std::move(reread))
{
    InputClock::instance();
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &ListNudge::tryNow);
    connect(db.watcher(), &StoreWatcher::changedElsewhere, this, &ListNudge::heard);
}

void ListNudge::heard()
{
    m_pending = true;
    tryNow();
}

bool ListNudge::mayReadNow() const
{
    if (!m_window->isVisible() || m_window->isMinimized())
        return false;
    // A modal selection list may read under its own hand, not under a form it opened.
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != m_window)
        return false;
    if (QApplication::activePopupWidget() || QApplication::mouseButtons() != Qt::NoButton)
        return false;
    return InputClock::instance().quietMs() >= kQuietMs;
}

void ListNudge::tryNow()
{
    if (!m_pending)
        return;
    if (!mayReadNow()) {
        // With a key pressed at 0 ms and a change heard at 100, the tries at 400 and 700 wait and
        // the one at 1000 reads.
        m_retry.start();
        return;
    }
    // Cleared before the call, so a change heard during the reread is kept for another one.
    m_pending = false;
    m_reread();
}

} // namespace kenby
