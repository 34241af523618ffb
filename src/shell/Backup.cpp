#include "shell/Backup.h"

#include "context/Globals.h"
#include "data/Database.h"
#include "data/StoreCopy.h"
#include "platform/Clock.h"
#include "platform/ProfileFile.h"
#include "platform/Prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kenby::Backup {

namespace {

bool syncFile(const QString& path, QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

// Copies left by a backup that was killed half-way, under the names older versions gave them.
void removeStaleCopies(const QFileInfo& target)
{
    QDir dir = target.absoluteDir();
    const QStringList stale =
        dir.entryList({target.fileName() + QStringLiteral(".tmp-*")}, QDir::Files | QDir::Hidden);
    for (const QString& name : stale)
        dir.remove(name);
}

} // namespace

QString temporaryPath(const QString& backupPath)
{
    return backupPath + QStringLiteral(".tmp");
}

namespace {

// Moves temp to target unless something is there already, also when it arrives meanwhile.
bool renameNoReplace(const QString& temp, const QString& target, QString* error)
{
    const QByteArray from = QFile::encodeName(temp);
    const QByteArray to = QFile::encodeName(target);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    int code = errno;
    if (code == EINVAL || code == ENOSYS || code == ENOTSUP) {
        // A file system that cannot rename so: a second name for the file cannot replace either.
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return true;
        }
        code = errno;
    }
    if (error)
        *error = code == EEXIST ? QStringLiteral("%1 already exists: it is left as it is")
                                      .arg(QDir::toNativeSeparators(target))
                                : QString::fromLocal8Bit(std::strerror(code));
    return false;
}

// The tail every copy shares: the copy written under the temporary name reaches the disk, proves
// sound and then replaces the older file in one rename (or, without replace, takes the name only
// while nothing has it), or is removed and the older file stays.
bool putInPlace(const QString& temp, const QString& target, QFile::Permissions mode, QString* error,
                bool replace = true)
{
    auto fail = [&](const QString& why) {
        QFile::remove(temp);
        if (error)
            *error = why;
        return false;
    };
    QString why;
    if (!syncFile(temp, &why))
        return fail(why);
    // A damaged copy never replaces the older backup.
    if (const QString problems = Database::checkIntegrity(temp); !problems.isEmpty())
        return fail(QStringLiteral("the copy is damaged (%1)").arg(problems));
    // The check's read-only connection leaves an empty log and its index under the temporary
    // name, which nothing would ever remove once the copy has its own.
    if (QFileInfo(temp + QStringLiteral("-wal")).size() == 0) {
        QFile::remove(temp + QStringLiteral("-wal"));
        QFile::remove(temp + QStringLiteral("-shm"));
    }
    // A backup the user made read-only stays read-only.
    const QFileInfo older(target);
    if (older.exists() && !(older.permissions() & QFile::WriteOwner))
        mode &= ~(QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther);
    QFile::setPermissions(temp, mode);
    if (!replace)
        return renameNoReplace(temp, target, &why) || fail(why);
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) !=
        0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

} // namespace

bool copyDataFile(const QString& dataPath, const QString& backupPath, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo source(dataPath);
    if (!source.exists())
        return fail(QStringLiteral("%1 does not exist").arg(QDir::toNativeSeparators(dataPath)));
    // Read-only: the check that the file is ours writes nothing, not even a left log's fold.
    const bool hadLog = QFile::exists(dataPath + QStringLiteral("-wal"));
    auto opened = Database::open(dataPath, Database::Access::ReadOnly);
    if (!opened.db)
        return fail(opened.error);

    const QFileInfo target(backupPath);
    removeStaleCopies(target);
    const QString temp = temporaryPath(backupPath);
    QFile::remove(temp);
    const bool copied = opened.db->copyTo(temp, error);
    opened.db->close();
    // A read-only connection leaves an empty log and its index behind. Now that the file is known
    // to be ours, a writable one opened and closed folds them away, unless another program still
    // has the file open, so the data file is one file at rest again.
    if (!hadLog)
        Database::open(dataPath, Database::Access::ReadWrite);
    if (!copied) {
        QFile::remove(temp);
        return false;
    }
    // The backup holds what the data file holds: it is no more open to others than the data file.
    const QFile::Permissions mode =
        source.permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
    return putInPlace(temp, backupPath, mode, error);
}

bool writeEmbeddedCopy(Database& from, const QString& path, QString* error)
{
    removeStaleCopies(QFileInfo(path));
    const QString temp = temporaryPath(path);
    QFile::remove(temp);
    QFile::remove(temp + QStringLiteral("-wal"));
    QFile::remove(temp + QStringLiteral("-shm"));
    {
        auto opened = Database::open(temp, Database::Access::ReadWrite);
        if (!opened.db) {
            QFile::remove(temp);
            if (error)
                *error = opened.error;
            return false;
        }
        const bool copied = StoreCopy::copy(from, *opened.db, error);
        opened.db->close();
        if (!copied) {
            QFile::remove(temp);
            return false;
        }
    }
    // A team's card file copied to this desk is for this user's eyes only.
    return putInPlace(temp, path, QFile::ReadOwner | QFile::WriteOwner, error);
}

namespace {

// Whether a program has the card file at path open: the engine keeps a read lock in its lock
// range for as long as a connection to a file in write-ahead mode lasts.
bool openElsewhere(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return true; // cannot tell: left alone
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0x40000000; // the engine's lock bytes
    probe.l_len = 512;
    const bool held = ::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// A copy of ours left by a run that was killed: a card file of this user's under the name such a
// run gives (the target's name, ".tmp-" and six letters or digits), its header already written
// (the copy is begun only once it is), and open in no program.
bool isStaleCopy(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(100);
    file.close();
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return false;
    const auto byte = [&](int i) { return quint32(quint8(header[i])); };
    const quint32 application = byte(68) << 24 | byte(69) << 16 | byte(70) << 8 | byte(71);
    return application == Schema::kApplicationId && !openElsewhere(name);
}

void removeStaleNewCopies(const QFileInfo& target)
{
    QDir dir = target.absoluteDir();
    const QRegularExpression ours(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(target.fileName()) + QStringLiteral("\\.tmp-[A-Za-z0-9]{6}")));
    const QStringList names =
        dir.entryList({target.fileName() + QStringLiteral(".tmp-*")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (!ours.match(name).hasMatch() || !isStaleCopy(dir.filePath(name)))
            continue;
        dir.remove(name);
        for (const char* side : {"-wal", "-shm"}) {
            const QFileInfo sidecar(dir.filePath(name + QLatin1String(side)));
            if (sidecar.isFile() && !sidecar.isSymLink())
                dir.remove(sidecar.fileName());
        }
    }
}

} // namespace

bool writeNewEmbeddedCopy(Database& from, const QString& path, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
        return fail(QStringLiteral("%1 already exists: it is left as it is")
                        .arg(QDir::toNativeSeparators(path)));
    removeStaleNewCopies(QFileInfo(path));
    // A name nobody else has, made here: whatever else lies beside the target stays untouched.
    QByteArray pattern = QFile::encodeName(path + QStringLiteral(".tmp-XXXXXX"));
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    const QString temp = QFile::decodeName(pattern);
    {
        auto opened = Database::open(temp, Database::Access::ReadWrite);
        if (!opened.db) {
            QFile::remove(temp);
            return fail(opened.error);
        }
        // The header, with the mark of a Kenby card file, goes into the file itself before any
        // record: a copy left by a kill is then known for ours (removeStaleNewCopies()).
        QString why;
        if (!opened.db->checkpoint(&why)) {
            opened.db->close();
            QFile::remove(temp);
            QFile::remove(temp + QStringLiteral("-wal"));
            QFile::remove(temp + QStringLiteral("-shm"));
            return fail(why);
        }
        const bool copied = StoreCopy::copy(from, *opened.db, error);
        opened.db->close();
        if (!copied) {
            QFile::remove(temp);
            QFile::remove(temp + QStringLiteral("-wal"));
            QFile::remove(temp + QStringLiteral("-shm"));
            return false;
        }
    }
    return putInPlace(temp, path, QFile::ReadOwner | QFile::WriteOwner, error, false);
}

Outcome check(Globals& g, ProfileFile& ini, const Clock& clock, const QString& dataPath,
              const QString& backupPath, Prompter& prompter, Database* server)
{
    if (g.EnableBKUP.isEmpty()) {
        g.EnableBKUP = QStringLiteral("On");
        ini.write(QStringLiteral("AutoBackup"), QStringLiteral("Enable30D_BKUP"), g.EnableBKUP);
        return Outcome::SwitchedOn;
    }
    if (!g.backupOn())
        return Outcome::Disabled;
    const Date today = clock.today();
    if (g.LastBackup > today)
        return Outcome::NotDue;

    QString error;
    const bool copied = server ? writeEmbeddedCopy(*server, backupPath, &error)
                               : copyDataFile(dataPath, backupPath, &error);
    if (!copied) {
        Message m;
        m.title = QStringLiteral("Automatic 30 Day Backup");
        m.text = QStringLiteral("Kenby data could not be copied to %1.|Error: %2.|The backup will "
                                "be tried again at the next exit.")
                     .arg(QDir::toNativeSeparators(backupPath), error);
        m.icon = MessageIcon::Exclamation;
        prompter.ask(m);
        return Outcome::Failed;
    }
    g.LastBackup = today + 30;
    ini.write(QStringLiteral("AutoBackup"), QStringLiteral("DateofNextBKUP"),
              QString::number(g.LastBackup));
    Message m;
    m.title = QStringLiteral("Automatic 30 Day Backup");
    m.text = QStringLiteral(" Kenby data has been copied to Kenby_BKUP.TPS. | | The next automatic "
                            "backup process will take place | in approximately one month. ");
    m.icon = MessageIcon::Application;
    prompter.ask(m);
    return Outcome::Done;
}

} // namespace kenby::Backup
