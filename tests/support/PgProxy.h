#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kenby::test {

// A stand-in for the network between a station and the test cluster: a TCP port on 127.0.0.1
// that passes every connection on to the server's socket, until the server is made to seem gone.
// Runs on a thread of its own, so that a station waiting for an answer does not hold it up.
class PgProxy {
public:
    enum class Mode {
        Pass,    // every connection reaches the server
        Silent,  // connections are cut, and new ones are taken but never answered (a machine or
                 // network gone)
        Refused, // connections are cut and new ones refused (a server stopped)
        Hung,    // connections are cut, and new ones reach the server until it is ready for a
                 // first statement; then nothing more passes (a server that takes connections and
                 // hangs)
    };

    // serverSocket: the server's Unix socket file.
    explicit PgProxy(const QString& serverSocket);
    ~PgProxy();
    PgProxy(const PgProxy&) = delete;
    PgProxy& operator=(const PgProxy&) = delete;

    bool isValid() const { return m_port > 0; }
    QString port() const { return QString::number(m_port); }
    void setMode(Mode mode);

private:
    struct Pair {
        int client = -1;
        int server = -1;      // -1 for a connection taken while silent
        bool hangs = false;   // made while hung: stops once the server is ready
        bool stopped = false; // and it was
    };
    void run();
    bool listenAgain();
    void cutAll();

    QString m_serverSocket;
    int m_port = 0;
    int m_listener = -1;
    std::mutex m_lock;
    Mode m_mode = Mode::Pass;
    bool m_modeChanged = false;
    std::vector<Pair> m_pairs;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace kenby::test
