/*
 * Checks a settings file class against real files in a temporary directory, byte for byte where
 * that matters. A test puts chosen bytes at m_path, loads a ProfileFile from them, reads or writes
 * through it, then compares the answers and the file left on disk. A second ProfileFile on the
 * same path often reads a write back, so that the result comes from the disk and not from the
 * first object's memory. Unreadable files and a full disk show what memory and disk hold after a
 * failure.
 */
#include "DiskFull.h"
#include "Unprivileged.h"
#include "platform/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using kenby::ProfileFile;

namespace {

// Gives empty bytes both for an empty file and for one that cannot be opened. Comparing with a
// non-empty expected text therefore also proves that the file is there and readable.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Opening with WriteOnly truncates, so the bytes replace what was there, and the destructor closes
// the file before the caller loads it. A QVERIFY that fails here marks the test as failed but
// returns from this helper alone; the calling test runs on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Tests rely on the details of this text: the blanks around the first "=" and after Friends, the
// comment between two keys, the two blank lines closing BrowsePeople2, and a last section that
// ends without a blank line. A change here also changes expected bytes and replaced strings
// further down.
const QByteArray kSample = "; Kenby settings\n"
                           "[Preferences]\n"
                           "DefaultCategory = Friends \n"
                           "# the alarms\n"
                           "AlarmOn=Yes\n"
                           "\n"
                           "[BrowsePeople2]\n"
                           "XPos=10\n"
                           "YPos=-5\n"
                           "\n"
                           "\n"
                           "[AutoBackup]\n"
                           "LastBackup=73783\n";

} // namespace

class TstProfileFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test. The directory is shared by the whole run, so what the last test left
    // at m_path must go first. QFile::remove does not delete a directory, which is why the test
    // that makes one under this name removes it itself.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("Kenby.INI"));
        QFile::remove(m_path);
    }

    void lookupIgnoresCaseAndTrimsValues()
    {
        writeAll(m_path, kSample);
        ProfileFile ini(m_path);
        QVERIFY(ini.load());
        QCOMPARE(ini.read("preferences", "DEFAULTCATEGORY"), QStringLiteral("Friends"));
        QCOMPARE(ini.read(" PREFERENCES ", "alarmon"), QStringLiteral("Yes"));
        QVERIFY(ini.contains("browsepeople2", "xpos"));
        // A key of another section is not found in this one.
        QVERIFY(!ini.contains("Preferences", "XPos"));
        QCOMPARE(ini.read("Preferences", "XPos", "dflt"), QStringLiteral("dflt"));
        QCOMPARE(ini.read("NoSuchSection", "Key", "dflt"), QStringLiteral("dflt"));
        // Comments are not keys even when they hold "=".
        writeAll(m_path, "[S]\n;A=1\n#B=2\nC=3\n");
        QVERIFY(ini.load());
        QVERIFY(!ini.contains("S", ";A"));
        QVERIFY(!ini.contains("S", "#B"));
        QCOMPARE(ini.read("S", "C"), QStringLiteral("3"));
    }

    void missingFileReadsEmptyAndWritesCreateIt()
    {
        ProfileFile ini(m_path);
        QVERIFY(ini.load());
        QCOMPARE(ini.read("Preferences", "Anything", "d"), QStringLiteral("d"));
        QVERIFY(ini.write("Preferences", "GlobalEmailOn", "1"));
        QVERIFY(ini.write("Preferences", "Other", "x y"));
        // The first write into nothing makes the section header with no blank line ahead of it,
        // and the second finds that header and adds its key below.
        QCOMPARE(readAll(m_path), QByteArray("[Preferences]\nGlobalEmailOn=1\nOther=x y\n"));
        QVERIFY(ini.lastError().isEmpty());
        QVERIFY(!ini.hadWriteFailure());
    }

    void writesKeepEverythingElseInPlace()
    {
        writeAll(m_path, kSample);
        ProfileFile ini(m_path);
        QVERIFY(ini.load());
        // Changing a key keeps its spelling and the blanks after "=".
        QVERIFY(ini.write("PREFERENCES", "defaultcategory", "Business"));
        // A new key goes at the end of its section, before the blank lines that close it.
        QVERIFY(ini.write("browsepeople2", "Width", "300"));
        // A new section goes at the end of the file.
        QVERIFY(ini.write("CallList", "XPos", "197"));
        // Changing Friends also drops the blank that followed it, while the blanks around "="
        // stay. Width lands after YPos and ahead of both blank lines. The sample does not end in a
        // blank line, so one is put in before [CallList].
        const QByteArray expected = "; Kenby settings\n"
                                    "[Preferences]\n"
                                    "DefaultCategory = Business\n"
                                    "# the alarms\n"
                                    "AlarmOn=Yes\n"
                                    "\n"
                                    "[BrowsePeople2]\n"
                                    "XPos=10\n"
                                    "YPos=-5\n"
                                    "Width=300\n"
                                    "\n"
                                    "\n"
                                    "[AutoBackup]\n"
                                    "LastBackup=73783\n"
                                    "\n"
                                    "[CallList]\n"
                                    "XPos=197\n";
        QCOMPARE(readAll(m_path), expected);

        ProfileFile again(m_path);
        QVERIFY(again.load());
        QCOMPARE(again.read("Preferences", "DefaultCategory"), QStringLiteral("Business"));
        QCOMPARE(again.read("BrowsePeople2", "Width"), QStringLiteral("300"));
        QCOMPARE(again.read("calllist", "xpos"), QStringLiteral("197"));
    }

    void valuesAreExactText()
    {
        ProfileFile ini(m_path);
        QVERIFY(ini.load());
        // Has quotes, a semicolon and a second "=", so it comes back whole only if the line is
        // split at its first "=" and neither quotes nor ";" mean anything inside a value.
        const QString value = QStringLiteral("\"quoted\" ;not a comment = still value Müller");
        QVERIFY(ini.write("S", "K", value));
        QVERIFY(ini.write("S", "Empty", QString()));
        ProfileFile again(m_path);
        QVERIFY(again.load());
        QCOMPARE(again.read("S", "K"), value);
        QVERIFY(again.contains("S", "Empty"));
        // The key exists with no value, so the empty text wins over the default. QCOMPARE counts a
        // null and an empty QString as equal.
        QCOMPARE(again.read("S", "Empty", "dflt"), QString());
    }

    // Written as they stand, such texts would come back as something else. The first value would
    // add a section [Evil] with a key X, the key "A=B" would return as key A with value "B=v", and
    // ";K" would turn into a comment.
    void refusesWhatTheFormatCannotHold_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("line break in value") << "S"
                                             << "K"
                                             << "one\n[Evil]\nX=1";
        QTest::newRow("carriage return in value") << "S"
                                                  << "K"
                                                  << "a\rb";
        QTest::newRow("= in key") << "S"
                                  << "A=B"
                                  << "v";
        QTest::newRow("empty key") << "S"
                                   << " "
                                   << "v";
        QTest::newRow("comment key") << "S"
                                     << ";K"
                                     << "v";
        QTest::newRow("] in section") << "A]B"
                                      << "K"
                                      << "v";
        QTest::newRow("empty section") << ""
                                       << "K"
                                       << "v";
    }
    void refusesWhatTheFormatCannotHold()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        writeAll(m_path, kSample);
        ProfileFile ini(m_path);
        QVERIFY(ini.load());
        // A refusal differs from a failed save: neither the file nor the object in memory takes
        // the value, so contains() stays false afterwards.
        QVERIFY(!ini.write(section, key, value));
        QVERIFY(ini.lastError().contains(m_path));
        QCOMPARE(readAll(m_path), kSample);
        QVERIFY(!ini.contains(section, key));
    }

    // The whole trimmed value has to be a number that fits an int, or the result is 0: 12abc does
    // not give 12, and 99999999999 lies beyond 2147483647. The default is for a missing key alone,
    // and the 42 passed below differs from 0, so the two outcomes cannot be confused.
    void readInt_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("expected");
        QTest::newRow("plain") << "N=12" << 12;
        QTest::newRow("blanks around") << "N= 7 " << 7;
        QTest::newRow("negative") << "N=-5" << -5;
        QTest::newRow("plus") << "N=+3" << 3;
        QTest::newRow("trailing junk") << "N=12abc" << 0;
        QTest::newRow("inner blank") << "N=1 2" << 0;
        QTest::newRow("decimal") << "N=1.5" << 0;
        QTest::newRow("text") << "N=Yes" << 0;
        QTest::newRow("sign only") << "N=-" << 0;
        QTest::newRow("empty") << "N=" << 0;
        QTest::newRow("too big for int") << "N=99999999999" << 0;
        QTest::newRow("absent gives default") << "Other=1" << 42;
    }
    void readInt()
    {
        QFETCH(QString, line);
        QFETCH(int, expected);
        writeAll(m_path, "[S]\n" + line.toUtf8() + "\n");
        ProfileFile ini(m_path);
        QVERIFY(ini.load());
        QCOMPARE(ini.readInt("S", "N", 42), expected);
    }

    void damagedFileReadsWhatItCan()
    {
        QByteArray bytes = "\xEF\xBB\xBF[Preferences]\r\n"
                           "garbage line without equals\r\n";
        // The length is given because the bytes start with a zero, at which a plain C string would
        // end. It counts 5 raw bytes, 5 for " junk" and 2 for the line end.
        bytes += QByteArray("\x00\x01\x02\xff\xfe junk\r\n", 12);
        bytes += "Name=M\xfcller\r\n"   // Latin-1, not UTF-8
                 "Good=Caf\xc3\xa9\r\n" // UTF-8
                 "[Broken\r\n"
                 "After=1\r\n"
                 "[Last]\r\n"
                 "Tail=end"; // no final line break
        writeAll(m_path, bytes);
        ProfileFile ini(m_path);
        QVERIFY(ini.load());
        // The two values are in different encodings, so decoding has to be decided line by line:
        // bytes that are not valid UTF-8 are taken as Latin-1.
        QCOMPARE(ini.read("Preferences", "Name"), QStringLiteral("Müller"));
        QCOMPARE(ini.read("Preferences", "Good"), QStringLiteral("Café"));
        // "[Broken" is no section header, so its key still belongs to Preferences.
        QCOMPARE(ini.read("Preferences", "After"), QStringLiteral("1"));
        QCOMPARE(ini.read("Last", "Tail"), QStringLiteral("end"));

        // Rewriting keeps the CRLF line ends, the byte-order mark and the lines it could not
        // understand.
        QVERIFY(ini.write("Last", "New", "2"));
        const QByteArray saved = readAll(m_path);
        QVERIFY(saved.startsWith("\xEF\xBB\xBF[Preferences]\r\ngarbage line without equals\r\n"));
        QVERIFY(saved.contains(QByteArray("\x00\x01\x02", 3)));
        QVERIFY(saved.endsWith("[Last]\r\nTail=end\r\nNew=2\r\n"));
        QVERIFY(!saved.contains("\n\n"));
        ProfileFile again(m_path);
        QVERIFY(again.load());
        QCOMPARE(again.read("Preferences", "Name"), QStringLiteral("Müller"));
        QCOMPARE(again.read("Preferences", "Good"), QStringLiteral("Café"));
    }

    void saveFailureKeepsValueInMemory()
    {
        // The parent "directory" is a regular file: no one, root included, can create the file.
        const QString blocker = m_dir.filePath(QStringLiteral("afile"));
        writeAll(blocker, "not a directory");
        const QString path = blocker + QStringLiteral("/Kenby.INI");
        ProfileFile ini(path);
        QVERIFY(ini.load()); // a file that is not there reads as empty
        // The failure concerns the disk alone: the value stays readable in this object, and
        // hadWriteFailure() records that it was not saved.
        QVERIFY(!ini.write("Preferences", "DefaultCategory", "Friends"));
        QVERIFY2(ini.lastError().contains(path), qPrintable(ini.lastError()));
        QVERIFY(ini.lastError().size() > path.size() + 30); // the reason is given too
        QVERIFY(ini.hadWriteFailure());
        QCOMPARE(ini.read("Preferences", "DefaultCategory"), QStringLiteral("Friends"));
        // The same write again still tries the disk, and still fails.
        QVERIFY(!ini.write("Preferences", "DefaultCategory", "Friends"));
    }

    void unreadableFileIsNeverOverwritten()
    {
        // A directory where the file should be cannot be read by anyone.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("Kenby.INI")));
        ProfileFile ini(m_path);
        // Unlike a missing file, something that exists but cannot be read makes load() fail. A
        // later write must then not reach the disk, since the content it would replace is unknown,
        // yet the value is kept in memory.
        QVERIFY(!ini.load());
        QVERIFY(ini.lastError().contains(m_path));
        QCOMPARE(ini.read("Preferences", "X", "d"), QStringLiteral("d"));
        QVERIFY(!ini.write("Preferences", "X", "1"));
        QVERIFY(ini.lastError().contains(m_path));
        QCOMPARE(ini.read("Preferences", "X"), QStringLiteral("1"));
        QVERIFY(QFileInfo(m_path).isDir());
        QVERIFY(QDir(m_dir.path()).rmdir(QStringLiteral("Kenby.INI")));
    }

    void unreadableByPermission()
    {
        writeAll(m_path, kSample);
        kenby::test::Unprivileged user(m_dir.path());
        QVERIFY2(user.binds(), "file access as an unprivileged user was refused");
        // The file may be written but not read, the case in which a save could replace settings it
        // had not seen.
        QFile::setPermissions(m_path, QFileDevice::WriteOwner);
        // Permission bits do not bind root, so the probe makes sure that reading is really refused
        // here; otherwise the checks below would test nothing.
        QFile probe(m_path);
        QVERIFY2(!probe.open(QIODevice::ReadOnly), "permissions do not bind this run");
        ProfileFile ini(m_path);
        QVERIFY(!ini.load());
        QVERIFY(!ini.contains("Preferences", "AlarmOn"));
        QVERIFY(!ini.write("Preferences", "AlarmOn", "No"));
        // Read access has to come back first, as readAll() gives empty bytes for a file it cannot
        // open.
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(readAll(m_path), kSample);
    }

    void fullDiskKeepsTheOldFile()
    {
        writeAll(m_path, kSample);
        ProfileFile ini(m_path);
        QVERIFY(ini.load());
        {
            kenby::test::DiskFull full;
            QVERIFY(!ini.write("Preferences", "AlarmOn", "No"));
        }
        QCOMPARE(readAll(m_path), kSample);
        QVERIFY2(ini.lastError().contains(m_path), qPrintable(ini.lastError()));
        QVERIFY(ini.hadWriteFailure());
        QVERIFY(ini.hasUnsavedChanges());
        QCOMPARE(ini.read("Preferences", "AlarmOn"), QStringLiteral("No"));
        // The pattern asks for at least one character after Kenby.INI, so it skips the file itself
        // and finds a leftover such as Kenby.INI.tmp beside it.
        QCOMPARE(QDir(m_dir.path()).entryList({"Kenby.INI?*"}, QDir::Files), QStringList());

        // Once there is room again, the next save carries the failed write along.
        QVERIFY(ini.write("BrowsePeople2", "XPos", "11"));
        QVERIFY(!ini.hasUnsavedChanges());
        ProfileFile again(m_path);
        QVERIFY(again.load());
        QCOMPARE(again.read("Preferences", "AlarmOn"), QStringLiteral("No"));
        QCOMPARE(again.read("BrowsePeople2", "XPos"), QStringLiteral("11"));
    }

    void editsMadeWhileRunningSurvive()
    {
        writeAll(m_path, kSample);
        ProfileFile ini(m_path);
        QVERIFY(ini.load());
        // Another editor changes a key, adds one and adds a section while Kenby runs.
        QByteArray edited = kSample;
        edited.replace("AlarmOn=Yes\n", "AlarmOn=No\nByHand=1\n");
        edited += "[Mine]\nKeep=me\n";
        writeAll(m_path, edited);

        // The object loaded its text before the edit, so write() has to take in the file as it is
        // now and change one line of it. Writing back the loaded text would lose AlarmOn=No,
        // ByHand and [Mine].
        QVERIFY(ini.write("BrowsePeople2", "XPos", "42"));
        QByteArray expected = edited;
        expected.replace("XPos=10", "XPos=42");
        QCOMPARE(readAll(m_path), expected);
        // Reading shows the outside edits too, though load() was not called again.
        QCOMPARE(ini.read("Preferences", "AlarmOn"), QStringLiteral("No"));
        QCOMPARE(ini.read("Mine", "Keep"), QStringLiteral("me"));

        // A key removed by hand is not brought back by writing another one.
        edited = expected;
        edited.replace("YPos=-5\n", "");
        writeAll(m_path, edited);
        QVERIFY(ini.write("BrowsePeople2", "XPos", "43"));
        QVERIFY(!readAll(m_path).contains("YPos"));
        QVERIFY(!ini.contains("BrowsePeople2", "YPos"));
    }

    void untouchedLinesKeepTheirBytes()
    {
        // Latin-1 and other stray bytes in a section Kenby does not own, mixed line ends, a
        // byte-order mark where two files were joined, and no line end at the very end.
        QByteArray bytes = "\xEF\xBB\xBF[Preferences]\r\n"
                           "Category=Caf\xe9\r\n"
                           "Note = Stra\xdf"
                           "e \n"
                           "[Other Program]\n"
                           "Path=C:\\Programme\\M\xfcller\r\n"
                           "Raw=\xff\xfe\x80\n"
                           "\xEF\xBB\xBFJoined=yes\n"
                           "\xEF\xBB\xBF[Joined Section]\n"
                           "K=v";
        writeAll(m_path, bytes);
        ProfileFile ini(m_path);
        QVERIFY(ini.load());
        QCOMPARE(ini.read("Preferences", "Category"), QStringLiteral("Café"));
        QCOMPARE(ini.read("Other Program", "Joined"), QStringLiteral("yes"));
        QCOMPARE(ini.read("joined section", "k"), QStringLiteral("v"));

        QVERIFY(ini.write("Preferences", "Note", "Weg"));
        QByteArray expected = bytes;
        expected.replace("Note = Stra\xdf"
                         "e \n",
                         "Note = Weg\n");
        QCOMPARE(readAll(m_path), expected);

        // A line Kenby writes into is UTF-8 from then on, and reads back as written; the mark
        // before a key stays.
        QVERIFY(ini.write("Preferences", "Category", "Müller"));
        QVERIFY(ini.write("Other Program", "Joined", "no"));
        expected.replace("Category=Caf\xe9", "Category=M\xc3\xbcller");
        expected.replace("\xEF\xBB\xBFJoined=yes", "\xEF\xBB\xBFJoined=no");
        QCOMPARE(readAll(m_path), expected);
        ProfileFile again(m_path);
        QVERIFY(again.load());
        QCOMPARE(again.read("Preferences", "Category"), QStringLiteral("Müller"));
        QCOMPARE(again.read("Other Program", "Path"), QStringLiteral("C:\\Programme\\Müller"));

        // A key added after a last line without a line end gives that line the file's line end.
        QVERIFY(ini.write("Joined Section", "New", "1"));
        // The new line ends are CRLF, as on the file's first line, although the header just above
        // ends in LF and LF lines are more numerous here.
        QVERIFY(readAll(m_path).endsWith("\xEF\xBB\xBF[Joined Section]\nK=v\r\nNew=1\r\n"));
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

QTEST_GUILESS_MAIN(TstProfileFile)
#include "tst_profilefile.moc"
