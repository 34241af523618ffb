#include "data/StoreWatcher.h"

#include "data/PgConnection.h"

#include <QSocketNotifier>

namespace kenby {

StoreWatcher::StoreWatcher(PgConnection* connection)
    : m_connection(connection)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &StoreWatcher::changedElsewhere);
    if (!m_connection || m_connection->socket() < 0)
        return;
    // Notifications read along with a statement's results never make the socket readable:
    // the connection passes them on as it takes them.
    m_connection->setOnChangeElsewhere([this] { heard(); });
    watchSocket();
}

// A connection made again after a loss has a socket of its own.
void StoreWatcher::watchSocket()
{
    if (m_socket && m_session == m_connection->session())
        return;
    if (m_socket) {
        m_socket->setEnabled(false);
        m_socket->deleteLater(); // perhaps in the middle of its own signal
        m_socket = nullptr;
    }
    m_session = m_connection->session();
    if (m_connection->socket() < 0)
        return;
    m_socket = new QSocketNotifier(qintptr(m_connection->socket()), QSocketNotifier::Read, this);
    connect(m_socket, &QSocketNotifier::activated, this, &StoreWatcher::readSocket);
}

StoreWatcher::~StoreWatcher()
{
    if (m_connection)
        m_connection->setOnChangeElsewhere({});
}

void StoreWatcher::heard()
{
    watchSocket();
    // Not restarted by later news: a steady stream of changes still shows every kSettleMs.
    if (!m_settle.isActive())
        m_settle.start();
}

void StoreWatcher::readSocket()
{
    // A connection that is gone keeps its socket readable: it is no longer listened to.
    if (!m_connection->takeInput() && m_socket)
        m_socket->setEnabled(false);
}

} // namespace kenby
