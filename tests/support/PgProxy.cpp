/*
 * Carries bytes between TCP clients on the loopback address and the server's Unix socket, and can
 * imitate a server that has failed. The constructor opens the listener and starts a thread, whose
 * run() loop polls the listener and both ends of each pair. setMode() only notes the new mode
 * under the lock; the thread acts on it at the start of its next round, so while it runs it alone
 * touches the pairs.
 */
#include "PgProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace kenby::test {

PgProxy::PgProxy(const QString& serverSocket)
    : m_serverSocket(serverSocket)
{
    // Without a listener no thread is started and the port stays 0, which isValid() reports.
    if (!listenAgain())
        return;
    m_thread = std::thread([this] { run(); });
}

PgProxy::~PgProxy()
{
    m_stop = true;
    // The thread must have ended before cutAll(), as it uses the pairs without a lock.
    if (m_thread.joinable())
        m_thread.join();
    cutAll();
    if (m_listener >= 0)
        ::close(m_listener);
}

// The first call binds port 0 and so lets the system choose; getsockname() then tells the number.
// Later calls bind that same number again, so clients find the proxy where it was.
bool PgProxy::listenAgain()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listener < 0)
        return false;
    const int on = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(quint16(m_port));
    socklen_t length = sizeof at;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
        ::close(m_listener);
        m_listener = -1;
        return false;
    }
    m_port = ntohs(at.sin_port);
    return true;
}

void PgProxy::cutAll()
{
    for (const Pair& p : m_pairs) {
        ::close(p.client);
        if (p.server >= 0)
            ::close(p.server);
    }
    m_pairs.clear();
}

// Returns before the change takes effect. A second call before the thread's next round replaces
// the first.
void PgProxy::setMode(Mode mode)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_mode = mode;
    m_modeChanged = true;
}

void PgProxy::run()
{
    char buffer[65536];
    while (!m_stop) {
        Mode mode;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            mode = m_mode;
            if (m_modeChanged) {
                m_modeChanged = false;
                // Going back to Pass cuts nothing: a connection taken while silent stays
                // unanswered, and only new ones reach the server.
                if (mode != Mode::Pass)
                    cutAll();
                if (mode == Mode::Refused && m_listener >= 0) {
                    ::close(m_listener);
                    m_listener = -1;
                } else if (mode != Mode::Refused && m_listener < 0) {
                    listenAgain();
                }
            }
        }
        std::vector<pollfd> fds;
        if (m_listener >= 0)
            fds.push_back({m_listener, POLLIN, 0});
        for (const Pair& p : m_pairs) {
            if (p.server < 0 || p.stopped)
                continue; // taken and never answered
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        // The limit of 20 ms lets the loop notice a stop or a new mode even when no bytes arrive.
        if (::poll(fds.data(), fds.size(), 20) <= 0)
            continue;
        // Pairs that ended are only noted here and removed after the loops, which are still
        // walking over m_pairs.
        std::vector<int> gone;
        for (const pollfd& f : fds) {
            if (!f.revents)
                continue;
            if (f.fd == m_listener) {
                const int client = ::accept(m_listener, nullptr, nullptr);
                if (client < 0)
                    continue;
                int server = -1;
                if (mode == Mode::Pass || mode == Mode::Hung) {
                    server = ::socket(AF_UNIX, SOCK_STREAM, 0);
                    sockaddr_un to{};
                    to.sun_family = AF_UNIX;
                    const QByteArray path = m_serverSocket.toLocal8Bit();
                    std::strncpy(to.sun_path, path.constData(), sizeof to.sun_path - 1);
                    if (::connect(server, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
                        ::close(server);
                        ::close(client);
                        continue;
                    }
                }
                m_pairs.push_back({client, server, mode == Mode::Hung, false});
                continue;
            }
            for (Pair& p : m_pairs) {
                if (f.fd != p.client && f.fd != p.server)
                    continue;
                const int to = f.fd == p.client ? p.server : p.client;
                const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
                // End of stream, a read error and a short write all end the pair.
                if (n <= 0 || ::write(to, buffer, size_t(n)) != n)
                    gone.push_back(p.client);
                // The server's ReadyForQuery of an idle session ends its startup.
                static constexpr char kReady[] = {'Z', 0, 0, 0, 5, 'I'};
                // Tested after the write, so the client still receives the ready message; from the
                // next round on the pair is no longer polled. The search covers the whole chunk,
                // since other startup messages may come before it.
                if (n > 0 && p.hangs && f.fd == p.server &&
                    ::memmem(buffer, size_t(n), kReady, sizeof kReady))
                    p.stopped = true;
            }
        }
        // A client is listed twice when both its ends fail in one round; the second time no pair
        // is found and nothing is closed again.
        for (int client : gone) {
            for (auto it = m_pairs.begin(); it != m_pairs.end(); ++it) {
                if (it->client == client) {
                    ::close(it->client);
                    ::close(it->server);
                    m_pairs.erase(it);
                    // The erase has made the iterator invalid, so the loop must stop here.
                    break;
                }
            }
        }
    }
}

} // namespace kenby::test
