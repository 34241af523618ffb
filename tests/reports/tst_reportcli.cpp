/*
 * Runs the built kenby-cli program on a database made for the test and checks its exit code, its
 * output and the files it leaves. The data is stored and the database closed first, then report
 * runs follow one another on the same directory. A written report ends with code 0, a selection
 * without records with 1 and wrong arguments with 2.
 */
#include "CliTesting.h"
#include "TestSupport.h"

#include "data/Derived.h"
#include "data/Records.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

using namespace kenby;

namespace {

} // namespace

class TestReportCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips the tests of the class, as they have no program to run.
        if (!QFile::exists(test::cliPath()))
            QSKIP("kenby-cli is not built");
        // As under root or a service: the runs below print their results and errors only.
        qunsetenv("XDG_RUNTIME_DIR");
    }

    void reportWritesAPdfOrSaysWhyNot()
    {
        QTemporaryDir dir;
        {
            auto db = Database::open(dir.filePath(QStringLiteral("Kenby.tps"))).db;
            List list;
            list.ListName = "Xmas";
            QVERIFY(db->insert(list));
            for (int i = 1; i <= 3; ++i) {
                People p;
                p.LastName = QStringLiteral("Lee%1").arg(i);
                p.FirstName = "Ann";
                p.CustomerNumber = i;
                Derived::names(p);
                QVERIFY(db->insert(p));
                Members m;
                m.ListName = "Xmas";
                m.CustomerNum = i;
                m.LastName = p.LastName;
                m.FirstName = p.FirstName;
                QVERIFY(db->insert(m));
            }
            // The database is closed, and its handle goes at the end of the block, before another
            // process opens the same directory.
            db->close();
        }
        const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
        test::CliResult r =
            test::runCli(dir.path(), {QStringLiteral("report"), QStringLiteral("Print5160CoLabels"),
                                      QStringLiteral("--list"), QStringLiteral("Xmas"),
                                      QStringLiteral("--pdf"), pdf});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(QLatin1String("3 records on 1 pages")));
        QCOMPARE(r.err, QString());
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A PDF file starts with this mark, which tells a real document from an empty or plain
        // text file.
        QCOMPARE(f.read(5), QByteArray("%PDF-"));

        const QString none = dir.filePath(QStringLiteral("none.pdf"));
        r = test::runCli(dir.path(),
                         {QStringLiteral("report"), QStringLiteral("Print5163DefLabels"),
                          QStringLiteral("--list"), QStringLiteral("Nobody"),
                          QStringLiteral("--pdf"), none});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(QLatin1String("No Records: There are no records available to "
                                             "process.")));
        // An empty selection must not leave a file, not even an empty one.
        QVERIFY(!QFile::exists(none));

        r = test::runCli(dir.path(),
                         {QStringLiteral("report"), QStringLiteral("OneNameRept"),
                          QStringLiteral("--person"), QStringLiteral("2"), QStringLiteral("--pdf"),
                          dir.filePath(QStringLiteral("one.pdf"))});
        QCOMPARE(r.code, 0);
        // Three ways to be wrong: an unknown report, a person that is not a number, and a report
        // without --pdf.
        for (const QStringList& wrong :
             {QStringList{QStringLiteral("report"), QStringLiteral("NoSuchReport"),
                          QStringLiteral("--pdf"), none},
              QStringList{QStringLiteral("report"), QStringLiteral("OneNameRept"),
                          QStringLiteral("--person"), QStringLiteral("two"),
                          QStringLiteral("--pdf"), none},
              QStringList{QStringLiteral("report"), QStringLiteral("PhoneListAll")}})
            QCOMPARE(test::runCli(dir.path(), wrong).code, 2);
    }
};

QTEST_MAIN(TestReportCli)
#include "tst_reportcli.moc"
