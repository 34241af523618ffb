#include "shell/Backup.h"

#include "context/Globals.h"
#include "data/Database.h"
#include "platform/Clock.h"
#include "platform/ProfileFile.h"
#include "platform/Prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

} // namespace

bool copyDataFile(const QString& dataPath, const QString& backupPath, QString* error)
{
    auto opened = Database::open(dataPath);
    if (!opened.db) {
        if (error)
            *error = opened.error;
        return false;
    }
    const QFileInfo target(backupPath);
    const QString temp =
        target.absoluteDir().filePath(target.fileName() + QStringLiteral(".tmp-") +
                                      QUuid::createUuid().toString(QUuid::Id128).left(8));
    const bool copied = opened.db->copyTo(temp, error);
    opened.db->close();
    if (!copied || !syncFile(temp, error)) {
        QFile::remove(temp);
        return false;
    }
    if (std::rename(QFile::encodeName(temp).constData(),
                    QFile::encodeName(backupPath).constData()) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temp);
        return false;
    }
    return true;
}

Outcome check(Globals& g, ProfileFile& ini, const Clock& clock, const QString& dataPath,
              const QString& backupPath, Prompter& prompter)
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
    if (!copyDataFile(dataPath, backupPath, &error)) {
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
