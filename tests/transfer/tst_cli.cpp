#include "TestSupport.h"

#include "data/Records.h"
#include "transfer/ExportRun.h"
#include "transfer/TransferFields.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace kenby;

namespace {

struct Result {
    int code = -1;
    QString out;
    QString err;
};

QString cliPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kenby-cli");
}

Result cli(const QString& dir, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    p.start(cliPath(), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!QFile::exists(cliPath()))
            QSKIP("kenby-cli is not built");
    }

    // The command writes the bytes the export run of the windows writes, and reads them back
    // into the same people.
    void exportAndImportAsTheWindows()
    {
        QTemporaryDir dir;
        {
            auto db = Database::open(dir.filePath(QStringLiteral("Kenby.tps"))).db;
            for (int i = 0; i < 40; ++i) {
                People p;
                p.LastName = QStringLiteral("Last \"%1\"").arg(i);
                p.FirstName = QStringLiteral("First, %1").arg(i);
                p.Birthday = Dates::fromMdy(3, 1 + i % 28, 1970 + i);
                p.Notes = QStringLiteral("one\r\ntwo");
                p.CustomerNumber = i + 1;
                QVERIFY(db->insert(p));
            }
            ExportFieldList fields;
            for (const char* t : {"Last Name", "First Name", "Birthday", "Personal Notes"}) {
                const auto* f = TransferFields::byTitle(QString::fromLatin1(t));
                fields.append({f->title, f->picture, false});
            }
            fields[2].FieldPicture = QStringLiteral("@d4");
            ExportRun run(*db, {}, fields, true);
            QVERIFY(run.create(dir.filePath(QStringLiteral("window.csv"))));
            QVERIFY(run.writeHeader());
            while (run.step(25)) {
            }
            QVERIFY(run.close());
            db->close();
        }
        const Result r =
            cli(dir.path(),
                {QStringLiteral("export"), QStringLiteral("--header"), QStringLiteral("--fields"),
                 QStringLiteral("Last Name,First Name,Birthday,Personal Notes"),
                 QStringLiteral("--picture"), QStringLiteral("Birthday=@d4"),
                 QStringLiteral("cli.csv")});
        QCOMPARE(r.code, 0);
        QCOMPARE(read(dir.filePath(QStringLiteral("cli.csv"))),
                 read(dir.filePath(QStringLiteral("window.csv"))));

        QTemporaryDir other;
        const Result in = cli(
            other.path(),
            {QStringLiteral("import"), QStringLiteral("--strip-header"), QStringLiteral("--assign"),
             QStringLiteral("Field_1=PEO:LastName,Field_2=PEO:"
                            "FirstName,Field_3=PEO:Birthday"),
             QStringLiteral("--assign=Field_4=PEO:Notes"), QStringLiteral("--picture"),
             QStringLiteral("Field_3=@d4"), dir.filePath(QStringLiteral("cli.csv"))});
        QCOMPARE(in.code, 0);
        QCOMPARE(in.out.trimmed(), QStringLiteral("40 people added."));
        auto db = Database::open(other.filePath(QStringLiteral("Kenby.tps"))).db;
        const auto people = db->select<People>();
        QCOMPARE(people.size(), 40);
        QCOMPARE(people[7].LastName.str(), QStringLiteral("Last \"7\""));
        QCOMPARE(people[7].FirstName.str(), QStringLiteral("First, 7"));
        QCOMPARE(people[7].Birthday, Dates::fromMdy(3, 8, 1977));
        QCOMPARE(people[7].Notes.str(), QStringLiteral("one|two"));
        QCOMPARE(people[7].CustomerNumber, 8);
    }

    void lists()
    {
        QTemporaryDir dir;
        {
            auto db = Database::open(dir.filePath(QStringLiteral("Kenby.tps"))).db;
            People p;
            p.LastName = QStringLiteral("Brown");
            p.CompanyName = QStringLiteral("Acme");
            p.CustomerNumber = 7;
            QVERIFY(db->insert(p));
            db->close();
        }
        QCOMPARE(cli(dir.path(),
                     {QStringLiteral("list"), QStringLiteral("create"), QStringLiteral("Club"),
                      QStringLiteral("--description"), QStringLiteral("Friends of the club")})
                     .code,
                 0);
        QCOMPARE(cli(dir.path(), {QStringLiteral("list"), QStringLiteral("add"),
                                  QStringLiteral("club"), QStringLiteral("7")})
                     .code,
                 0);
        // Once per list; and a bad number adds nobody of the same call.
        Result r = cli(dir.path(), {QStringLiteral("list"), QStringLiteral("add"),
                                    QStringLiteral("Club"), QStringLiteral("7")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Duplicate Key Error")), qPrintable(r.err));
        r = cli(dir.path(), {QStringLiteral("list"), QStringLiteral("add"), QStringLiteral("Nope"),
                             QStringLiteral("7")});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(QStringLiteral("There is no mailing list named \"Nope\".")));
        r = cli(dir.path(),
                {QStringLiteral("list"), QStringLiteral("create"), QStringLiteral("CLUB")});
        QCOMPARE(r.code, 1);

        auto db = Database::open(dir.filePath(QStringLiteral("Kenby.tps"))).db;
        const auto members = db->select<Members>();
        QCOMPARE(members.size(), 1);
        QCOMPARE(members[0].ListName.str(), QStringLiteral("Club"));
        QCOMPARE(members[0].LastName.str(), QStringLiteral("Brown"));
        QCOMPARE(members[0].CompanyName.str(), QStringLiteral("Acme"));
        QVERIFY(members[0].DateAdded > 0);
        QCOMPARE(db->select<List>()[0].Description.str(), QStringLiteral("Friends of the club"));
    }

    void errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const auto l = [](std::initializer_list<const char*> items) {
            QStringList out;
            for (const char* i : items)
                out << QString::fromUtf8(i);
            return out;
        };
        QTest::newRow("no command") << l({}) << 2 << "Usage: kenby-cli";
        QTest::newRow("unknown command") << l({"frobnicate"}) << 2 << "Unknown command";
        QTest::newRow("no fields")
            << l({"export", "x.csv"}) << 2 << "You must select one or more fields to export.";
        QTest::newRow("unknown field") << l({"export", "--fields", "Shoe Size", "x.csv"}) << 2
                                       << "\"Shoe Size\" is not one of the fields";
        QTest::newRow("bad picture")
            << l({"export", "--fields", "Birthday", "--picture", "Birthday=d4", "x.csv"}) << 2
            << "Pictures must begin with \"@\"";
        QTest::newRow("bad date") << l({"export", "--updated-after", "13/45/x", "--fields",
                                        "Last Name", "x.csv"})
                                  << 2 << "is not a date";
        QTest::newRow("cannot create")
            << l({"export", "--fields", "Last Name", "no/such/dir/x.csv"}) << 1
            << "Cannot CREATE no/such/dir/x.csv: Error #2 - No such file or directory";
        QTest::newRow("cannot open")
            << l({"import", "--assign", "Field_1=PEO:LastName", "missing.csv"}) << 1
            << "Cannot OPEN missing.csv: Error #2 - ";
        QTest::newRow("empty file")
            << l({"import", "--assign", "Field_1=PEO:LastName", "empty.csv"}) << 1
            << "That file is empty!  Please pick another file.";
        QTest::newRow("no assignment")
            << l({"import", "one.csv"}) << 2 << "You must select one or more fields to import.";
        QTest::newRow("unknown target") << l({"import", "--assign", "Field_1=PEO:Shoe", "one.csv"})
                                        << 2 << "\"PEO:Shoe\" is not one of the fields";
        QTest::newRow("unknown option")
            << l({"import", "--frob", "one.csv"}) << 2 << "import does not take --frob";
        QTest::newRow("binary file")
            << l({"import", "--assign", "Field_1=PEO:LastName", "binary.csv"}) << 1
            << "not a text file";
    }
    void errors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QFile(dir.filePath(QStringLiteral("empty.csv"))).open(QIODevice::WriteOnly);
        QFile one(dir.filePath(QStringLiteral("one.csv")));
        one.open(QIODevice::WriteOnly);
        one.write("a,b\r\n");
        one.close();
        QFile bin(dir.filePath(QStringLiteral("binary.csv")));
        bin.open(QIODevice::WriteOnly);
        bin.write(QByteArray("\x7F"
                             "ELF\0\1\2",
                             7));
        bin.close();
        const Result r = cli(dir.path(), args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.csv"))));
    }

    void help()
    {
        QTemporaryDir dir;
        Result r = cli(dir.path(), {QStringLiteral("--help")});
        QCOMPARE(r.code, 0);
        for (const char* c : {"export", "import", "list create", "list add"})
            QVERIFY2(r.out.contains(QLatin1String(c)), c);
        r = cli(dir.path(), {QStringLiteral("import"), QStringLiteral("--help")});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains(QStringLiteral("--strip-header")));
        // Help opens no data file.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Kenby.tps"))));
    }
};

QTEST_MAIN(TestCli)
#include "tst_cli.moc"
