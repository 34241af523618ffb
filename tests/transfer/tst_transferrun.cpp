/*
 * Checks CSV export and import of People records against real files. Export mostly goes through
 * exportBytes(), which takes an ExportRun from create() to close() and returns the bytes. Import
 * opens a file with ImportRun, assigns sources to targets, then calls begin() and repeats step()
 * while the answer is More. roundTrip() joins the two with separate contexts, and the other tests
 * pin down single rules, from the order of a selection to a write that fails halfway. Both
 * directions share the TransferFields table, whose order gives the column order in roundTrip().
 */
#include "TestSupport.h"

#include "data/Records.h"
#include "transfer/ExportRun.h"
#include "transfer/ImportRun.h"
#include "transfer/TransferFields.h"

#include <QFile>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace kenby;

namespace {

ExportFieldList allFields()
{
    ExportFieldList out;
    for (const auto& f : TransferFields::all())
        out.append({f.title, f.picture, false});
    return out;
}

// Columns come out in the order of the titles given. Each must be a title the table knows, as the
// lookup result is used at once.
ExportFieldList fields(std::initializer_list<const char*> titles)
{
    ExportFieldList out;
    for (const char* t : titles) {
        const auto* f = TransferFields::byTitle(QString::fromLatin1(t));
        out.append({f->title, f->picture, false});
    }
    return out;
}

// Fills every transferable field with a value that depends on the person and the field. For i = 1
// the last name reads: Last Name v1, "q". Its comma and quotes come back intact only if the export
// quotes them properly.
People full(int i)
{
    People p;
    int n = 0;
    for (const auto& f : TransferFields::all()) {
        ++n;
        if (f.isDate())
            f.store(p, qint64(Dates::fromMdy(1 + i % 12, 1 + n, 1950 + i)));
        else
            f.store(p, QStringLiteral("%1 v%2, \"q\"").arg(f.title).arg(i));
    }
    // Set after the loop, which has already given Memo a value. The line break tests its change to
    // a bar, the 4990 letters a long field, and the blanks before "lead" must survive as well.
    p.Memo = QStringLiteral("first\r\nsecond ") + QString(4990, QLatin1Char('m'));
    p.Notes = QStringLiteral("  lead");
    p.CustomerNumber = i;
    return p;
}

// Runs one whole export: create(), the header, step(7) until it returns false, then close().
// writeHeader() is called in either case and goes by the flag given to the run. The word "failed"
// matches no expected output, so a broken run fails the caller's comparison.
QByteArray exportBytes(Database& db, const ExportSelection& sel, const ExportFieldList& list,
                       bool header, const QString& path)
{
    ExportRun run(db, sel, list, header);
    if (!run.create(path) || !run.writeHeader())
        return "failed";
    while (run.step(7)) {
    }
    if (!run.close())
        return "failed";
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

class TestTransferRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Written by the export with every field, read back with every column assigned and the two
    // date columns given "@d2": the 32 fields come back, a line break as its bar.
    void roundTrip()
    {
        test::TestContext t;
        QList<People> originals;
        for (int i = 1; i <= 30; ++i) {
            People p = full(i);
            QVERIFY(t.db().insert(p));
            originals << p;
        }
        const QString path = t.path(QStringLiteral("all.csv"));
        const QByteArray bytes = exportBytes(t.db(), {}, allFields(), true, path);
        QVERIFY(bytes.startsWith("\"Last Name\",\"First Name\",\"Middle Initial\",\"Title\","));
        QVERIFY(bytes.contains(",\"first|second mmm"));
        QVERIFY(bytes.contains("\r\n\"Last Name v1, \"\"q\"\"\",\"First Name v1"));
        // One header and 30 people: the line break inside each memo must not add to the count.
        QCOMPARE(bytes.count("\r\n"), 31);
        QVERIFY(!bytes.contains(" \r\n"));

        // A second context with its own database, so the people counted below can come only from
        // the file.
        test::TestContext u;
        ImportRun in(u.db(), u.clock());
        QCOMPARE(in.open(path), ImportRun::OpenResult::Opened);
        QCOMPARE(in.sources().size(), 32);
        // The header is still the sample, since dropping it is decided later, by begin(true).
        QCOMPARE(in.sources()[0].SampleValue, QStringLiteral("Last Name"));
        QCOMPARE(in.sources()[0].PictureText, QStringLiteral("Alpha-num"));
        for (int i = 0; i < 32; ++i)
            QVERIFY(in.assign(TransferFields::all()[i].target, in.sources()[i].SourceName));
        // Both date columns need a date picture, or their text isn't converted;
        // importColumnsAndNext() shows the 0 that results.
        in.sources()[27].setPicture(QStringLiteral("@d2"));
        in.sources()[29].setPicture(QStringLiteral("@d2"));
        QCOMPARE(in.begin(true), ImportRun::Step::More);
        QCOMPARE(in.step(), ImportRun::Step::More);
        // A step takes up to 25 people, so 30 need a full step and a second one for the remaining
        // five.
        QCOMPARE(in.inserted(), 25);
        QCOMPARE(in.step(), ImportRun::Step::Done);
        QCOMPARE(in.inserted(), 30);
        QCOMPARE(in.percent(), 100);
        const auto back = u.db().select<People>({}, {}, nullptr);
        QCOMPARE(back.size(), 30);
        for (int i = 0; i < 30; ++i) {
            for (const auto& f : TransferFields::all()) {
                QVariant expected = f.value(originals[i]);
                // The import doesn't turn the bar back into a line break, so the memo is expected
                // to differ from its original.
                if (f.target == QLatin1String("PEO:Memo"))
                    expected = QString(expected.toString())
                                   .replace(QStringLiteral("\r\n"), QStringLiteral("|"));
                QCOMPARE(f.value(back[i]).toString(), expected.toString());
            }
            // FullName is put together by the import from first name, middle initial and last
            // name, in the form "A B. C".
            QCOMPARE(back[i].FullName, originals[i].FirstName.str() + QStringLiteral(" ") +
                                           originals[i].MiddleIntial.str() + QStringLiteral(". ") +
                                           originals[i].LastName.str());
            QCOMPARE(back[i].CustomerNumber, i + 1);
            QCOMPARE(back[i].UpdateDate, u.clock().today());
        }
    }

    void selections()
    {
        test::TestContext t;
        const auto add = [&](const char* last, const char* cat, Date updated) {
            People p;
            p.LastName = QString::fromLatin1(last);
            p.Category = QString::fromLatin1(cat);
            p.UpdateDate = updated;
            t.db().insert(p);
        };
        // Inserted out of name order, so a sorted result can be told from an unsorted one. The
        // dates are day numbers, with 0 for none.
        add("Zed", "Friends", 100);
        add("Adams", "Friends", 200);
        add("Mid", "friends", 300);
        add("Blank", "", 0);
        const QString path = t.path(QStringLiteral("s.csv"));
        const auto list = fields({"Last Name"});
        // All keeps the order of insertion here, while the category and update-date selections
        // below come out by last name.
        QCOMPARE(exportBytes(t.db(), {ExportVariant::All, {}, 0}, list, false, path),
                 QByteArray("\"Zed\"\r\n\"Adams\"\r\n\"Mid\"\r\n\"Blank\"\r\n"));
        // "Mid" is missing because its category is "friends" in lower case: the match is
        // case-sensitive.
        QCOMPARE(exportBytes(t.db(), {ExportVariant::ByCategory, QStringLiteral("Friends"), 0},
                             list, false, path),
                 QByteArray("\"Adams\"\r\n\"Zed\"\r\n"));
        QCOMPARE(exportBytes(t.db(), {ExportVariant::ByCategory, QStringLiteral("  "), 0}, list,
                             false, path),
                 QByteArray("\"Blank\"\r\n"));
        // Strictly later than the date; no date selects everyone who has one.
        QCOMPARE(exportBytes(t.db(), {ExportVariant::ByUpdateTime, {}, 200}, list, true, path),
                 QByteArray("\"Last Name\"\r\n\"Mid\"\r\n"));
        QCOMPARE(exportBytes(t.db(), {ExportVariant::ByUpdateTime, {}, 0}, list, false, path),
                 QByteArray("\"Adams\"\r\n\"Mid\"\r\n\"Zed\"\r\n"));
        // An empty selection with the header holds exactly the header line.
        QCOMPARE(exportBytes(t.db(), {ExportVariant::ByCategory, QStringLiteral("None"), 0},
                             fields({"Home Phone", "Last Name"}), true, path),
                 QByteArray("\"Home Phone\",\"Last Name\"\r\n"));
    }

    void byMailingList()
    {
        test::TestContext t;
        People a;
        a.LastName = QStringLiteral("Brown");
        a.CustomerNumber = 1;
        People b;
        b.LastName = QStringLiteral("Adams");
        b.CustomerNumber = 2;
        QVERIFY(t.db().insert(a) && t.db().insert(b));
        // Brown joins first, so Adams coming out first shows that the order is by name, not by
        // entry.
        for (const People* p : {&a, &b}) {
            Members m;
            m.ListName = QStringLiteral("Club");
            m.CustomerNum = p->CustomerNumber;
            m.LastName = p->LastName;
            QVERIFY(t.db().insert(m));
        }
        QCOMPARE(exportBytes(t.db(), {ExportVariant::ByMailingList, QStringLiteral("Club"), 0},
                             fields({"Last Name"}), false, t.path(QStringLiteral("m.csv"))),
                 QByteArray("\"Adams\"\r\n\"Brown\"\r\n"));
        // A list's members come from the list's key index in its order, without a sort.
        if (t.db().isPostgres())
            return;
        // EXPLAIN QUERY PLAN is SQLite's own, hence the return for Postgres above. The list name
        // is bound twice because the statement has two places for it.
        Query plan(t.db(), QStringLiteral("EXPLAIN QUERY PLAN ") +
                               ExportRun::selectSql({ExportVariant::ByMailingList, {}, 0},
                                                    fields({"Last Name"})));
        plan.bind(1, QStringLiteral("Club")).bind(2, QStringLiteral("Club"));
        QString steps;
        // Column 3 of a plan row is its description. SQLite writes "USE TEMP B-TREE FOR ORDER BY"
        // there when it has to sort, so that text must be absent.
        while (plan.next())
            steps += plan.text(3) + QLatin1Char('\n');
        QVERIFY2(steps.contains(QStringLiteral("MEM_KeyListLastName")), qPrintable(steps));
        QVERIFY2(!steps.contains(QStringLiteral("TEMP B-TREE")), qPrintable(steps));
    }

    // A failed run leaves nothing under the name, and an existing file as it was.
    void failedExportLeavesNoFile()
    {
        test::TestContext t;
        People p;
        p.LastName = QStringLiteral("X");
        QVERIFY(t.db().insert(p));
        const QString path = t.path(QStringLiteral("keep.csv"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        {
            // The step handles the one person before discard() drops the output, and the bytes
            // under the name must still be the old ones.
            ExportRun run(t.db(), {}, fields({"Last Name"}), false);
            QVERIFY(run.create(path));
            run.step(10);
            run.discard();
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old"));

        ExportRun bad(t.db(), {}, fields({"Last Name"}), false);
        QVERIFY(!bad.create(t.path(QStringLiteral("no/such/dir/x.csv"))));
        QVERIFY(bad.failure().text.startsWith(QStringLiteral("Error #")));
    }

    // A full disk (a file-size limit stands in for it): the failed write is offered again, and
    // giving it up loses those lines only; the lines before stay whole.
    void fullDisk()
    {
        test::TestContext t;
        // 400 lines of a little over 1000 bytes come to some 400 KB, about four times the limit
        // set below.
        for (int i = 0; i < 400; ++i) {
            People p;
            p.LastName = QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'));
            p.Memo = QString(1000, QLatin1Char('m'));
            QVERIFY(t.db().insert(p));
        }
        const QString path = t.path(QStringLiteral("full.csv"));
        ExportRun run(t.db(), {}, fields({"Last Name", "General Notes"}), true);
        QVERIFY(run.create(path));
        QVERIFY(run.writeHeader());
        int asked = 0;
        QString text;
        // True asks for another try, false gives the lines up. With ++asked == 1 the first failure
        // is retried and each later one is given up.
        run.onWriteFailure = [&](const ExportRun::Failure& f) {
            text = f.text;
            return ++asked == 1; // retry once, then give up
        };
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with EFBIG, number 27 on Linux, which is the number in the expected text.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        // Only the soft limit is lowered; with the hard limit unchanged the old value can be set
        // again.
        rlimit small = old;
        small.rlim_cur = 100 * 1024;
        setrlimit(RLIMIT_FSIZE, &small);
        while (run.step(10)) {
        }
        // Restored before the first check, since a failing QVERIFY returns at once and would leave
        // the limit on the tests after it.
        setrlimit(RLIMIT_FSIZE, &old);
        QVERIFY(asked >= 2);
        QVERIFY2(text.startsWith(QStringLiteral("Error #27 - ")), qPrintable(text));
        QVERIFY(run.linesLost() > 0);
        QVERIFY(run.close());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        // Splitting at '\n' gives the header, the people and an empty piece after the last line
        // end, hence minus 2. Written and lost lines must add up to the 400 people.
        QCOMPARE(lines.size() - 2 + run.linesLost(), 400);
        // Skips the header and the empty last piece. The "\r" stays because the split takes away
        // only the "\n"; a line cut off halfway would not end this way.
        for (int i = 1; i + 1 < lines.size(); ++i)
            QVERIFY(lines[i].endsWith("mmm\"\r"));
    }

    void importRules_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("strip");
        QTest::addColumn<QStringList>("people"); // "Last/First/HomePhone/OfficePhone"
        QTest::newRow("unquoted pair")
            << QByteArray("Smith,John\r\n") << false << QStringList{"Smith/John//"};
        QTest::newRow("header stripped, one line")
            << QByteArray("Smith,John\r\n") << true << QStringList{};
        QTest::newRow("blank line adds an empty person")
            << QByteArray("a,b\r\n\r\nc,d\r\n") << false << QStringList{"a/b//", "///", "c/d//"};
        // Both phones are fed from Field_3, so the 555 shows up twice in the expected text.
        QTest::newRow("short line leaves the rest empty")
            << QByteArray("a,b,555\r\nc\r\n") << false << QStringList{"a/b/555/555", "c///"};
        // The blank after the quote costs a field: Field_2 comes out empty, "cd" moves to Field_3
        // and so into both phones, and "x" ends up beyond the assigned fields.
        QTest::newRow("space after closing quote shifts")
            << QByteArray("\"ab\" ,\"cd\",\"x\"\r\n") << false << QStringList{"ab//cd/cd"};
        QTest::newRow("bar stays")
            << QByteArray("\"a|b\",c\r\n") << false << QStringList{"a|b/c//"};
        // \xFC and \xE9 aren't valid UTF-8 in these places, so the line has to be read as
        // Windows-1252.
        QTest::newRow("Windows-1252 line")
            << QByteArray("M\xFCller,Jos\xE9\r\n") << false << QStringList{"Müller/José//"};
    }
    void importRules()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, strip);
        QFETCH(QStringList, people);
        test::TestContext t;
        const QString path = t.path(QStringLiteral("in.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        ImportRun in(t.db(), t.clock());
        QCOMPARE(in.open(path), ImportRun::OpenResult::Opened);
        // The results aren't checked, as several rows have no third column to assign.
        in.assign(QStringLiteral("PEO:LastName"), QStringLiteral("Field_1"));
        in.assign(QStringLiteral("PEO:FirstName"), QStringLiteral("Field_2"));
        in.assign(QStringLiteral("PEO:HomePhone"), QStringLiteral("Field_3"));
        in.assign(QStringLiteral("PEO:OfficePhone"), QStringLiteral("Field_3"));
        auto step = in.begin(strip);
        while (step == ImportRun::Step::More)
            step = in.step();
        QCOMPARE(step, ImportRun::Step::Done);
        QStringList got;
        for (const People& p : t.db().select<People>())
            got << p.LastName.str() + QLatin1Char('/') + p.FirstName.str() + QLatin1Char('/') +
                       p.HomePhone.str() + QLatin1Char('/') + p.OfficePhone.str();
        QCOMPARE(got, people);
    }

    void importColumnsAndNext()
    {
        test::TestContext t;
        const QString path = t.path(QStringLiteral("in.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\"Name\",\"Age\",\"Born\"\r\n\"Ann\",41,\"1/15/2000\"\r\n\"Bob\"\r\n");
        f.close();
        ImportRun in(t.db(), t.clock());
        QCOMPARE(in.open(path), ImportRun::OpenResult::Opened);
        QCOMPARE(in.sources().size(), 3);
        // The header's "Age" is quoted text, so the numeric picture can only come from the
        // unquoted 41 in the second line: open() looks past the first record.
        QCOMPARE(in.sources()[1].SourcePicture, QStringLiteral("@N30.9"));
        QCOMPARE(in.sources()[1].PictureText, QStringLiteral("Numeric"));
        QCOMPARE(in.sources()[2].SourcePicture, QStringLiteral("@S1000"));
        QCOMPARE(in.sources()[0].SampleValue, QStringLiteral("Name"));
        QVERIFY(in.next());
        QCOMPARE(in.recordNumber(), 2);
        QCOMPARE(in.sources()[2].SampleValue, QStringLiteral("1/15/2000"));
        QVERIFY(in.next());
        QCOMPARE(in.sources()[0].SampleValue, QStringLiteral("Bob"));
        QCOMPARE(in.sources()[2].SampleValue, QStringLiteral("1/15/2000")); // not reached
        QVERIFY(!in.next());
        QCOMPARE(in.recordNumber(), 3);

        // A date column converts only under a date picture.
        in.assign(QStringLiteral("PEO:Birthday"), QStringLiteral("Field_3"));
        in.assign(QStringLiteral("PEO:Anniversary"), QStringLiteral("Field_3"));
        // build() works on the line handed to it, even after next() has run out of records. Under
        // the text picture "@S1000" the birthday stays 0.
        QCOMPARE(in.build(QStringLiteral("\"x\",1,\"1/15/2000\"")).Birthday, 0);
        in.sources()[2].setPicture(QStringLiteral("@D2"));
        const People p = in.build(QStringLiteral("\"x\",1,\"1/15/2000\""));
        QCOMPARE(p.Birthday, Dates::fromMdy(1, 15, 2000));
        QCOMPARE(p.Anniversary, Dates::fromMdy(1, 15, 2000));
        // Month and day of the year are derived from the birthday: January 15 gives 1 and 15.
        QCOMPARE(p.BirthMonth, 1);
        QCOMPARE(p.BDayDayOfYear, 15);
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("open");
        QTest::addColumn<int>("inserted");
        QTest::newRow("empty") << QByteArray() << int(ImportRun::OpenResult::Empty) << 0;
        QTest::newRow("no field") << QByteArray("   \r\nx\r\n")
                                  << int(ImportRun::OpenResult::NoField) << 0;
        // The literal is split because "\x7FE" would be read as one hex escape. The length 7 is
        // given because the text would otherwise end at the first NUL.
        QTest::newRow("binary") << QByteArray("\x7F"
                                              "ELF\0\0\0",
                                              7)
                                << int(ImportRun::OpenResult::NotText) << 0;
        QTest::newRow("NUL on line 3")
            << QByteArray("a\r\nb\r\nc\0\r\nd\r\n", 12) << int(ImportRun::OpenResult::Opened) << 2;
        QTest::newRow("10 MB line") << QByteArray("a\r\nb\r\n") + QByteArray(10 << 20, 'x')
                                    << int(ImportRun::OpenResult::Opened) << 2;
    }
    // Bad input: a clear message, and the people read before it stay.
    void badFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, open);
        QFETCH(int, inserted);
        test::TestContext t;
        const QString path = t.path(QStringLiteral("bad.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        ImportRun in(t.db(), t.clock());
        QCOMPARE(int(in.open(path)), open);
        if (open != int(ImportRun::OpenResult::Opened)) {
            // For Empty and NoField the result code is enough; any other refusal must bring a
            // text.
            QVERIFY(open == int(ImportRun::OpenResult::Empty) ||
                    open == int(ImportRun::OpenResult::NoField) || !in.error().isEmpty());
            return;
        }
        in.assign(QStringLiteral("PEO:LastName"), QStringLiteral("Field_1"));
        auto step = in.begin(false);
        while (step == ImportRun::Step::More)
            step = in.step();
        QCOMPARE(step, ImportRun::Step::Failed);
        QVERIFY(!in.error().isEmpty());
        QCOMPARE(in.inserted(), inserted);
        // Both people and the bad line fall within a single step of 25, so a failure must not undo
        // the people already inserted in its batch.
        QCOMPARE(t.db().count(People::table()), inserted);
    }

    void missingFile()
    {
        test::TestContext t;
        ImportRun in(t.db(), t.clock());
        QCOMPARE(in.open(t.path(QStringLiteral("gone.csv"))), ImportRun::OpenResult::CannotOpen);
        // Number 2 is ENOENT, the system's error for a path that doesn't exist.
        QVERIFY(in.error().startsWith(QStringLiteral("Error #2 - ")));
    }
};

QTEST_MAIN(TestTransferRun)
#include "tst_transferrun.moc"
