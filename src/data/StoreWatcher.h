#pragma once

#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace kenby {

class PgConnection;

// Hears of the changes other stations commit to a card file on a server, as they happen, so that
// an open list can read again without waiting to be activated. A burst of changes is heard as one:
// changedElsewhere() comes a moment after the first of them, at most every kSettleMs. The
// embedded file gives no such news; its watcher never signals.
class StoreWatcher final : public QObject {
    Q_OBJECT
public:
    static constexpr int kSettleMs = 250;

    // connection may be null (the embedded file). Made by Database::watcher().
    explicit StoreWatcher(PgConnection* connection);
    ~StoreWatcher() override;
    StoreWatcher(const StoreWatcher&) = delete;
    StoreWatcher& operator=(const StoreWatcher&) = delete;

Q_SIGNALS:
    void changedElsewhere();

private:
    void heard();
    void readSocket();
    void watchSocket();

    PgConnection* m_connection;
    QSocketNotifier* m_socket = nullptr;
    quint64 m_session = 0; // the connection's session the socket belongs to
    QTimer m_settle;
};

} // namespace kenby
