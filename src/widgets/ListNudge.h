#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

namespace kenby {

class Database;

// Reads an open list again when another station has committed a change to the card file (the
// store's watcher hears of it), without waiting for the list to be activated: soon, but never
// while a form or message is open over it, a menu is open, the user types or holds a mouse button
// in the program, or the window is hidden. It waits for that to pass instead.
class ListNudge final : public QObject {
    Q_OBJECT
public:
    static constexpr int kQuietMs = 800; // no keystroke or click for this long: not typing
    static constexpr int kRetryMs = 300;

    ListNudge(QWidget* window, Database& db, std::function<void()> reread);

    // Whether a reread is waiting for its moment.
    bool pending() const { return m_pending; }

private:
    void heard();
    void tryNow();
    bool mayReadNow() const;

    QWidget* m_window;
    std::function<void()> m_reread;
    QTimer m_retry;
    bool m_pending = false;
};

} // namespace kenby
