#pragma once

#include <csignal>

#include <sys/resource.h>

namespace kenby::test {

// While it lives, no file of this process can grow: every write fails as on a full disk
// (EFBIG where a full disk gives ENOSPC), through the same system calls and buffers.
class DiskFull {
public:
    DiskFull()
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit none = m_old;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~DiskFull()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace kenby::test
