#pragma once

#include <QDirIterator>
#include <QFileInfo>
#include <QString>

#include <sys/syscall.h>
#include <unistd.h>

namespace kenby::test {

// While it lives, this thread runs as the unprivileged user "nobody" when the test runs as root
// (as CI does), so that a file's permissions bind as they bind a user, for open() and access()
// alike: a folder given to it, with everything in it, is handed to nobody first. The switch is
// made for the calling thread alone (the raw system call: the C library's would switch every
// thread) and keeps root as the saved user, so that Linux drops the capabilities that override
// permissions while it lasts and gives them back after. Not root: nothing changes.
//
//   test::Unprivileged user(dir.path());
//   QVERIFY2(user.binds(), "...");
//   QFile::setPermissions(path, QFile::ReadOwner); // now read-only for the code under test too
class Unprivileged {
public:
    explicit Unprivileged(const QString& folder)
    {
        m_root = ::geteuid() == 0;
        if (!m_root)
            return;
        give(folder);
        QDirIterator it(folder,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            give(it.next());
        // The group first: once the user is nobody, the group can no longer change. binds() says
        // whether it took.
        if (::syscall(SYS_setresgid, kNobody, kNobody, gid_t(0)) == 0)
            ::syscall(SYS_setresuid, kNobody, kNobody, uid_t(0));
    }
    ~Unprivileged()
    {
        if (!m_root)
            return;
        ::syscall(SYS_setresuid, uid_t(0), uid_t(0), uid_t(0));
        ::syscall(SYS_setresgid, gid_t(0), gid_t(0), gid_t(0));
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

    // Whether permissions bind this thread now (false only where the switch was refused).
    bool binds() const { return ::geteuid() != 0; }

private:
    static constexpr uid_t kNobody = 65534;

    static void give(const QString& path)
    {
        const QByteArray native = QFile::encodeName(path);
        [[maybe_unused]] const int ignored = ::lchown(native.constData(), kNobody, kNobody);
    }

    bool m_root = false;
};

} // namespace kenby::test
