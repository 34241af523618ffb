/*
 * Tests how the program picks, creates and enters the folder that holds its data, from command
 * line options, a given path or XDG_DATA_HOME. DataFolder::use returns a Choice with ok, path and
 * error, and on success may change the process's working directory. That directory and the
 * environment are shared by the whole process, so the tests put them back. Relative paths are
 * resolved inside a temporary folder that init makes current before each test.
 */
#include "shell/DataFolder.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kenby;

namespace {
// In Qt's layout one hex digit each stands for owner, user, group and other. The user digit is
// masked out because it repeats the rights of whoever runs the test.
const QFileDevice::Permissions kOwnerGroupOther = QFileDevice::Permissions(0x7077);
}

class TestDataFolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        // Remembered before the change below, so that cleanup can return to it.
        m_start = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_tmp->path()));
    }
    // Leaves the temporary folder, which is deleted only when the next init replaces m_tmp or the
    // test object goes.
    void cleanup() { QDir::setCurrent(m_start); }

    void workingDirectoryByDefault()
    {
        QCommandLineParser parser;
        DataFolder::addOptions(parser);
        QVERIFY(parser.parse({"kenby"}));
        const DataFolder::Choice c = DataFolder::use(parser);
        QVERIFY(c.ok);
        QCOMPARE(QFileInfo(c.path), QFileInfo(m_tmp->path()));
        // Using the current folder must not write into it either.
        QVERIFY(QDir(m_tmp->path()).isEmpty());
    }

    void namedFolderIsCreatedPrivateAndEntered()
    {
        QCommandLineParser parser;
        DataFolder::addOptions(parser);
        QVERIFY(parser.parse({"kenby", "--dir", "new/cards"}));
        const DataFolder::Choice c = DataFolder::use(parser);
        QVERIFY2(c.ok, qPrintable(c.error));
        QCOMPARE(c.path, m_tmp->filePath("new/cards"));
        QCOMPARE(QFileInfo(QDir::currentPath()), QFileInfo(c.path));
        // Both levels of new/cards were missing, so both are checked: neither may be open to group
        // or others.
        for (const char* created : {"new", "new/cards"})
            QCOMPARE(QFileInfo(m_tmp->filePath(created)).permissions() & kOwnerGroupOther,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The probe of writability leaves nothing behind.
        QVERIFY(QDir(c.path).isEmpty());
        // An existing folder is used as it stands.
        QVERIFY(DataFolder::use(m_tmp->filePath("new")).ok);
    }

    void unusableFolderIsRefusedAndNothingWritten_data()
    {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a file") << "afile"
                                << "it is a file, not a folder";
        // A folder cannot be made beneath a plain file, so creation fails, while the row above
        // finds the file itself in the folder's place.
        QTest::newRow("below a file") << "afile/cards"
                                      << "it could not be created";
    }
    void unusableFolderIsRefusedAndNothingWritten()
    {
        QFETCH(QString, dir);
        QFETCH(QString, reason);
        QFile file(m_tmp->filePath("afile"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const DataFolder::Choice c = DataFolder::use(dir);
        QVERIFY(!c.ok);
        QVERIFY2(c.error.contains(m_tmp->filePath(dir)), qPrintable(c.error));
        QVERIFY2(c.error.contains(reason), qPrintable(c.error));
        // A refusal leaves the working directory where it was, and the listing below shows only
        // the file made by the test.
        QCOMPARE(QDir::currentPath(), m_tmp->path());
        QCOMPARE(QDir(m_tmp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"afile"});
    }

    void userDataFolder_data()
    {
        QTest::addColumn<QByteArray>("xdg");
        QTest::addColumn<QString>("expected");
        // The closing slash is not doubled: /srv/people/ gives /srv/people/kenby. The XDG rules
        // call for absolute paths, so a relative value counts as unset.
        QTest::newRow("set") << QByteArray("/srv/people/") << "/srv/people/kenby";
        QTest::newRow("unset") << QByteArray() << QDir::homePath() + "/.local/share/kenby";
        QTest::newRow("relative is ignored")
            << QByteArray("data") << QDir::homePath() + "/.local/share/kenby";
    }
    void userDataFolder()
    {
        QFETCH(QByteArray, xdg);
        QFETCH(QString, expected);
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        // The unset row carries an empty array, which here means removing the variable.
        if (xdg.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", xdg);
        QCOMPARE(DataFolder::userDataPath(), expected);
        QCommandLineParser parser;
        DataFolder::addOptions(parser);
        QVERIFY(parser.parse({"kenby", "--user-data"}));
        // Pointed into the temporary folder before use is called, since use creates the folder it
        // chooses and would otherwise do so in the real home.
        qputenv("XDG_DATA_HOME", m_tmp->filePath("xdg").toUtf8());
        const DataFolder::Choice c = DataFolder::use(parser);
        QVERIFY2(c.ok, qPrintable(c.error));
        QCOMPARE(c.path, m_tmp->filePath("xdg/kenby"));
        // qgetenv gives a null array for a variable that was not set, so it is removed again
        // instead of being left behind empty.
        if (saved.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", saved);
    }

private:
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_start;
};

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
