/*
 * Runs the command line program's duplicates command on a small database and compares its exit
 * code, output and error text. initTestCase() writes the database once into a temporary directory,
 * and the later tests pass that directory to runCli(), so they depend on its five people and their
 * numbers.
 */
#include "CliTesting.h"
#include "TestSupport.h"

#include "data/Records.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

using namespace kenby;

namespace {

People person(qint32 number, const char* last, const char* first, const char* email = "")
{
    People p;
    p.CustomerNumber = number;
    p.LastName = QString::fromUtf8(last);
    p.FirstName = QString::fromUtf8(first);
    p.EmailAddress = QString::fromUtf8(email);
    return p;
}

} // namespace

class TestDuplicatesCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole class, so a build without the program does not
        // count as a failure.
        if (!QFile::exists(test::cliPath()))
            QSKIP("kenby-cli is not built");
        {
            auto db = Database::open(m_dir.filePath(QStringLiteral("Kenby.tps"))).db;
            // Persons 1 and 3 share name and address apart from case and accent, 4 has only an
            // initial, and 2 and 5 match nobody.
            for (People p : {person(1, "Smith", "John", "js@x.org"), person(2, "Lee", "Ann"),
                             person(3, "smith", "Jöhn", "JS@X.ORG"), person(4, "Smith", "J."),
                             person(5, "Kim", "Bo")})
                QVERIFY(db->insert(p));
            // Closed before the tests start the program on the same file.
            db->close();
        }
    }

    void lists_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        // One line per pair, tab-separated: score, then number and name of each person, then the
        // reasons. Person 4 matches both 1 and 3, which makes three pairs; the text also fixes the
        // order of the two that tie at 40.
        QTest::newRow("all") << QStringList{}
                             << QStringLiteral(
                                    "100\t1\tJohn Smith\t3\tJöhn smith\tname, e-mail\n"
                                    "40\t1\tJohn Smith\t4\tJ. Smith\tname with initials\n"
                                    "40\t3\tJöhn smith\t4\tJ. Smith\tname with initials\n");
        // 50 lies between the scores 100 and 40, so one pair is left.
        QTest::newRow("min score")
            << QStringList{QStringLiteral("--min-score"), QStringLiteral("50")}
            << QStringLiteral("100\t1\tJohn Smith\t3\tJöhn smith\tname, e-mail\n");
        // The limit cuts the list after sorting, so the best pairs remain. This row also uses the
        // form with "=", the one above the form with a separate value.
        QTest::newRow("limit") << QStringList{QStringLiteral("--limit=2")}
                               << QStringLiteral(
                                      "100\t1\tJohn Smith\t3\tJöhn smith\tname, e-mail\n"
                                      "40\t1\tJohn Smith\t4\tJ. Smith\tname with initials\n");
    }
    void lists()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        const test::CliResult r =
            test::runCli(m_dir.path(), QStringList{QStringLiteral("duplicates")} + args);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, out);
    }

    void errorsAndHelp()
    {
        // A value that is no number and a stray argument both end with code 2; asking for help is
        // no error and ends with 0.
        test::CliResult r =
            test::runCli(m_dir.path(), {QStringLiteral("duplicates"), QStringLiteral("--limit"),
                                        QStringLiteral("many")});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("--limit needs a whole number")), qPrintable(r.err));
        r = test::runCli(m_dir.path(), {QStringLiteral("duplicates"), QStringLiteral("extra")});
        QCOMPARE(r.code, 2);
        r = test::runCli(m_dir.path(), {QStringLiteral("duplicates"), QStringLiteral("--help")});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains(QStringLiteral("--min-score")));
        r = test::runCli(m_dir.path(), {QStringLiteral("--help")});
        QVERIFY(r.out.contains(QStringLiteral("duplicates")));
    }

private:
    // A member, so the directory outlives the single tests and is removed with the test object.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestDuplicatesCli)
#include "tst_duplicates_cli.moc"
