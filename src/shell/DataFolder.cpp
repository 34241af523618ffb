/*
 * Settles where a run keeps its data and makes that folder the working directory. The options are
 * turned into a path, which is made absolute, created where missing and tried with a temporary
 * file before it is entered. A failed step ends the sequence with an error sentence in the
 * returned Choice, and the working directory stays as it was.
 */
#include "shell/DataFolder.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace kenby::DataFolder {

namespace {

const QString kDir = QStringLiteral("dir");
const QString kUserData = QStringLiteral("user-data");

Choice failed(const QString& path, const QString& reason)
{
    Choice c;
    c.path = path;
    c.error = QStringLiteral("Kenby cannot work in the folder \"%1\": %2.")
                  .arg(QDir::toNativeSeparators(path), reason);
    return c;
}

// Call it straight after the failed system call, since errno lasts only until a later call changes
// it.
QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Creates the missing folders of path, each readable by its owner only: a card file is private.
bool makePath(const QString& path, QString* reason)
{
    // Collected from the inside out but prepended, so parents are created first: with only /a
    // present, /a/b/c gives /a/b, then /a/b/c.
    QStringList missing;
    QString at = path;
    while (!QFileInfo::exists(at)) {
        missing.prepend(at);
        const QString parent = QFileInfo(at).path();
        // The root is its own parent, which ends the walk.
        if (parent == at)
            break;
        at = parent;
    }
    for (const QString& dir : std::as_const(missing)) {
        // EEXIST is no failure: another process may have made the folder since the check above.
        if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST) {
            *reason = QStringLiteral("it could not be created (%1)").arg(systemReason());
            return false;
        }
    }
    return true;
}

} // namespace

QString userDataPath()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // The XDG rules ignore a relative value.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/kenby"));
}

void addOptions(QCommandLineParser& parser)
{
    parser.addOption(QCommandLineOption(
        kDir,
        QStringLiteral("Keep the card file and settings in DIR instead of the working directory."),
        QStringLiteral("DIR")));
    parser.addOption(QCommandLineOption(
        kUserData, QStringLiteral("Keep them in the user's data folder: $XDG_DATA_HOME/kenby, "
                                  "by default ~/.local/share/kenby (created when missing).")));
}

Choice use(const QCommandLineParser& parser)
{
    // "--dir" wins over "--user-data". An empty value becomes ".", because an empty string would
    // skip the checks in use().
    if (parser.isSet(kDir))
        return use(parser.value(kDir).isEmpty() ? QStringLiteral(".") : parser.value(kDir));
    if (parser.isSet(kUserData))
        return use(userDataPath());
    return use(QString());
}

Choice use(const QString& dir)
{
    if (dir.isEmpty()) {
        // As it always was: whatever the working directory allows (reading only, perhaps).
        Choice c;
        c.ok = true;
        c.path = QDir::currentPath();
        return c;
    }
    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(dir));
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        return failed(path, QStringLiteral("it is a file, not a folder"));
    QString reason;
    if (!makePath(path, &reason))
        return failed(path, reason);
    // Permission bits do not tell everything (a read-only mount, rights of another user): try.
    {
        // The probe deletes its file when this block ends.
        QTemporaryFile probe(path + QStringLiteral("/.kenby-write-test-XXXXXX"));
        if (!probe.open())
            return failed(
                path, QStringLiteral("no file can be created in it (%1)").arg(probe.errorString()));
    }
    if (!QDir::setCurrent(path))
        return failed(path, QStringLiteral("it cannot be entered"));
    Choice c;
    c.ok = true;
    c.path = path;
    return c;
}

} // namespace kenby::DataFolder
