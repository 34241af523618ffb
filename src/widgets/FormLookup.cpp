/*
 * Runs a caller's lookup when the user moves into a line edit whose text is not known. An event
 * filter spots the focus change and queues entered(), which checks the state again before calling
 * out. The watcher is a child of the entry and so lives as long as it does.
 */
#include "widgets/FormLookup.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace kenby::FormLookup {

namespace {

class EntryWatch final : public QObject {
public:
    EntryWatch(QLineEdit* entry, std::function<bool(const QString&)> known,
               std::function<void()> lookUp)
        : QObject(entry)
        , m_entry(entry)
        , m_known(std::move(known))
        , m_lookUp(std::move(lookUp))
    {
        entry->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The zero timer lets the focus change finish first; with the watcher as context, the call
        // is dropped if the entry is destroyed before then.
        if (watched == m_entry && event->type() == QEvent::FocusIn && !m_running &&
            byUser(static_cast<QFocusEvent*>(event)->reason()))
            QTimer::singleShot(0, this, [this] { entered(); });
        return false;
    }

private:
    void entered()
    {
        if (m_running || !m_entry || !m_entry->hasFocus() || m_known(m_entry->text()))
            return;
        m_running = true;
        m_lookUp();
        m_running = false;
    }

    QPointer<QLineEdit> m_entry;
    std::function<bool(const QString&)> m_known;
    std::function<void()> m_lookUp;
    bool m_running = false;
};

} // namespace

bool byUser(int focusReason)
{
    switch (Qt::FocusReason(focusReason)) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    default:
        return false;
    }
}

void onEntry(QLineEdit* entry, std::function<bool(const QString&)> known,
             std::function<void()> lookUp)
{
    new EntryWatch(entry, std::move(known), std::move(lookUp));
}

} // namespace kenby::FormLookup
