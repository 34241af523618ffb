/*
 * Runs the built kenby-cli as a separate process and checks its exit code, its output and what it
 * leaves on the disk. A test usually prepares a temporary folder, passes it to runCli() with the
 * arguments, and afterwards opens Kenby.tps there to look at the records. Each test has folders of
 * its own, so the tests don't depend on their order. The exit codes follow one scheme: 0 for
 * success, 1 when the files or the data stand in the way, 2 when the arguments are wrong.
 */
#include "CliTesting.h"
#include "TestSupport.h"

#include "data/Records.h"
#include "data/Schema.h"
#include "transfer/ExportRun.h"
#include "transfer/TransferFields.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

using namespace kenby;

namespace {

// A file that can't be opened reads as "<missing>", so a failed comparison shows that the file is
// absent and not merely empty.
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
        // A skip in initTestCase() skips all the tests of the class, so a build without the
        // command does not fail here.
        if (!QFile::exists(test::cliPath()))
            QSKIP("kenby-cli is not built");
    }

    // The command writes the bytes the export run of the windows writes, and reads them back
    // into the same people.
    void exportAndImportAsTheWindows()
    {
        QTemporaryDir dir;
        {
            // This block ends the life of the export run and of the connection before the command
            // opens the same data file.
            auto db = Database::open(dir.filePath(QStringLiteral("Kenby.tps"))).db;
            for (int i = 0; i < 40; ++i) {
                People p;
                // The quotes, the comma and the line break in the notes force the CSV writer to
                // quote and escape; plain values would not show a difference there.
                p.LastName = QStringLiteral("Last \"%1\"").arg(i);
                p.FirstName = QStringLiteral("First, %1").arg(i);
                // The remainder keeps the day between 1 and 28. Person 7 gets 8 March 1977, which
                // is checked after the import, and person 30 gets 3 March 2000.
                p.Birthday = Dates::fromMdy(3, 1 + i % 28, 1970 + i);
                p.Notes = QStringLiteral("one\r\ntwo");
                p.CustomerNumber = i + 1;
                QVERIFY(db->insert(p));
            }
            ExportFieldList fields;
            // The titles and their order must match the --fields argument below, or the two files
            // differ.
            for (const char* t : {"Last Name", "First Name", "Birthday", "Personal Notes"}) {
                const auto* f = TransferFields::byTitle(QString::fromLatin1(t));
                fields.append({f->title, f->picture, false});
            }
            // Index 2 is Birthday, with the same picture that the command gets through --picture.
            fields[2].FieldPicture = QStringLiteral("@d4");
            ExportRun run(*db, {}, fields, true);
            QVERIFY(run.create(dir.filePath(QStringLiteral("window.csv"))));
            QVERIFY(run.writeHeader());
            // The work is done in step(), which is called until it returns false. The file is
            // compared only after close() has succeeded.
            while (run.step(25)) {
            }
            QVERIFY(run.close());
            db->close();
        }
        const test::CliResult r = test::runCli(
            dir.path(),
            {QStringLiteral("export"), QStringLiteral("--header"), QStringLiteral("--fields"),
             QStringLiteral("Last Name,First Name,Birthday,Personal Notes"),
             QStringLiteral("--picture"), QStringLiteral("Birthday=@d4"),
             QStringLiteral("cli.csv")});
        QCOMPARE(r.code, 0);
        // Compared byte for byte, so the header, the quoting and the line ends have to agree as
        // well as the values.
        QCOMPARE(read(dir.filePath(QStringLiteral("cli.csv"))),
                 read(dir.filePath(QStringLiteral("window.csv"))));

        // A second folder, so the import starts without any people and the count of 40 is its own.
        QTemporaryDir other;
        // --assign is given twice on purpose of the check: once as a separate argument with three
        // pairs, once in the "--assign=" form with the fourth. Both have to count, since the notes
        // are checked below. The picture goes by the file's field here, Field_3, where the export
        // named it by title.
        const test::CliResult in = test::runCli(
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
        // The line break does not come back as it was: CR LF in the notes has become "|" after the
        // round trip.
        QCOMPARE(people[7].Notes.str(), QStringLiteral("one|two"));
        // The customer number was not among the exported fields, so the import assigned it: the
        // eighth person gets 8.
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
            // The number is the handle by which "list add" finds this person.
            p.CustomerNumber = 7;
            QVERIFY(db->insert(p));
            db->close();
        }
        QCOMPARE(test::runCli(dir.path(), {QStringLiteral("list"), QStringLiteral("create"),
                                           QStringLiteral("Club"), QStringLiteral("--description"),
                                           QStringLiteral("Friends of the club")})
                     .code,
                 0);
        // "club" has to find the list "Club"; the member row checked at the end carries the list's
        // spelling, not the one typed here.
        QCOMPARE(test::runCli(dir.path(), {QStringLiteral("list"), QStringLiteral("add"),
                                           QStringLiteral("club"), QStringLiteral("7")})
                     .code,
                 0);
        // Once per list; and a bad number adds nobody of the same call.
        test::CliResult r = test::runCli(dir.path(), {QStringLiteral("list"), QStringLiteral("add"),
                                                      QStringLiteral("Club"), QStringLiteral("7")});
        // Person 7 is on the list already through "club", so the different spelling does not get
        // round the unique key.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Duplicate Key Error")), qPrintable(r.err));
        r = test::runCli(dir.path(), {QStringLiteral("list"), QStringLiteral("add"),
                                      QStringLiteral("Nope"), QStringLiteral("7")});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(QStringLiteral("There is no mailing list named \"Nope\".")));
        // A name that differs from an existing list only in case counts as taken.
        r = test::runCli(
            dir.path(), {QStringLiteral("list"), QStringLiteral("create"), QStringLiteral("CLUB")});
        QCOMPARE(r.code, 1);

        auto db = Database::open(dir.filePath(QStringLiteral("Kenby.tps"))).db;
        const auto members = db->select<Members>();
        // Of three "list add" calls just the first left a row.
        QCOMPARE(members.size(), 1);
        QCOMPARE(members[0].ListName.str(), QStringLiteral("Club"));
        // The member row holds the person's name and company itself, though the command was given
        // only the number.
        QCOMPARE(members[0].LastName.str(), QStringLiteral("Brown"));
        QCOMPARE(members[0].CompanyName.str(), QStringLiteral("Acme"));
        QVERIFY(members[0].DateAdded > 0);
        QCOMPARE(db->select<List>()[0].Description.str(), QStringLiteral("Friends of the club"));
    }

    // Cards in, one person each, a missing category added; out again by selection and version,
    // and the written file reads back into the same people.
    void vcard()
    {
        QTemporaryDir dir;
        QFile in(dir.filePath(QStringLiteral("in.vcf")));
        QVERIFY(in.open(QIODevice::WriteOnly));
        // The first card breaks its encoded name across two lines: "M=C3=BC=" and "ller" join to
        // "Müller", with C3 BC as the UTF-8 bytes of "ü". Its photo runs over a folded line and a
        // blank line, which must not end the card. The second card has only FN for a name, a
        // birthday without a year, a nickname and a pager number.
        in.write(
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BC=\r\n"
            "ller;Ann\r\nCATEGORIES:Golf\r\nTEL;WORK;VOICE:555-0100\r\n"
            "PHOTO;ENCODING=BASE64;TYPE=JPEG:AAAA\r\n BBBB\r\n\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bo Lee\r\nBDAY:--0704\r\n"
            "NICKNAME:B\r\nTEL;TYPE=PAGER:77\r\nEND:VCARD\r\n");
        // Closed so that the buffered text is on the disk before the command reads it.
        in.close();
        test::CliResult r =
            test::runCli(dir.path(), {QStringLiteral("vcard"), QStringLiteral("import"),
                                      QStringLiteral("in.vcf")});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("2 people added.")), qPrintable(r.out + r.err));
        QList<People> before;
        {
            auto db = Database::open(dir.filePath(QStringLiteral("Kenby.tps"))).db;
            // Read by last name, Lee comes before Müller, so before[0] is the second card of the
            // file and before[1] the first.
            before = db->select<People>({}, {}, Schema::key(QStringLiteral("PEO:KeyLastName")));
            QCOMPARE(before.size(), 2);
            QCOMPARE(before[1].LastName.str(), QString::fromUtf8("Müller"));
            QCOMPARE(before[1].OfficePhone.str(), QStringLiteral("555-0100"));
            QCOMPARE(before[0].FirstName.str(), QStringLiteral("Bo"));
            // A birthday without a year is kept under 1904. The export below has to turn it back
            // into --0704, without a year.
            QCOMPARE(before[0].Birthday, Dates::fromMdy(7, 4, 1904));
            // The nickname ends up as a labelled line in the memo.
            QCOMPARE(before[0].Memo.str(), QStringLiteral("Nickname: B"));
            QVERIFY(before[0].CustomerNumber > 0 && before[1].CustomerNumber > 0);
            // The category Golf did not exist in the new data file; the import added it.
            QCOMPARE(db->select<Category>().size(), 1);
            const auto phones = db->select<Phones>();
            QCOMPARE(phones.size(), 1);
            // The work number went into the person's own OfficePhone, while the pager became a
            // Phones row, tied to the person by the customer number.
            QCOMPARE(phones[0].CustomerNumber, before[0].CustomerNumber);
            QCOMPARE(phones[0].PhoneDescription.str(), QStringLiteral("Pager"));
        }
        r = test::runCli(dir.path(), {QStringLiteral("vcard"), QStringLiteral("export"),
                                      QStringLiteral("--category"), QStringLiteral("Golf"),
                                      QStringLiteral("golf.vcf")});
        QCOMPARE(r.code, 0);
        // Each card starts with one BEGIN line, so the count is the number of cards: only the Golf
        // person was selected.
        QCOMPARE(read(dir.filePath(QStringLiteral("golf.vcf"))).count("BEGIN:VCARD"), 1);
        r = test::runCli(dir.path(), {QStringLiteral("vcard"), QStringLiteral("export"),
                                      QStringLiteral("--version"), QStringLiteral("4.0"),
                                      QStringLiteral("all.vcf")});
        QCOMPARE(r.code, 0);
        const QByteArray all = read(dir.filePath(QStringLiteral("all.vcf")));
        QVERIFY(all.contains("VERSION:4.0\r\n"));
        QVERIFY(all.contains("BDAY:--0704\r\n"));

        // Imported into an empty folder, so that what is found there can only have come from the
        // exported file.
        QTemporaryDir again;
        QVERIFY(QFile::copy(dir.filePath(QStringLiteral("all.vcf")),
                            again.filePath(QStringLiteral("all.vcf"))));
        QCOMPARE(test::runCli(again.path(), {QStringLiteral("vcard"), QStringLiteral("import"),
                                             QStringLiteral("all.vcf")})
                     .code,
                 0);
        auto db = Database::open(again.filePath(QStringLiteral("Kenby.tps"))).db;
        const auto after =
            db->select<People>({}, {}, Schema::key(QStringLiteral("PEO:KeyLastName")));
        QCOMPARE(after.size(), 2);
        // The pager survives as a row of its own and is not merged into the person.
        QCOMPARE(db->select<Phones>().size(), 1);
        QCOMPARE(db->select<Phones>()[0].PhoneNumber.str(), QStringLiteral("77"));
        // Only fields that a card carries are compared; the customer number is not among them.
        // Both lists are in last name order, so the same index means the same person. A name that
        // People::fields() does not hold is passed over, so the spelling here must match it.
        for (int i = 0; i < 2; ++i) {
            for (const char* f : {"LastName", "FirstName", "Category", "OfficePhone", "Birthday",
                                  "Memo", "FullName"}) {
                for (const auto& a : People::fields()) {
                    if (a.info.name == QLatin1String(f))
                        QCOMPARE(a.get(after[i]), a.get(before[i]));
                }
            }
        }
    }

    // The proposed map of a known header, as the window shows it; an unknown header is an error
    // that names what it holds; without --assign a known file imports by the proposal.
    void recognise()
    {
        QTemporaryDir dir;
        // The fixture is copied into the folder the command runs in, so a bare file name is enough
        // and the data file is made there too.
        QVERIFY(QFile::copy(test::fixture(QStringLiteral("transfer/thunderbird.tsv")),
                            dir.filePath(QStringLiteral("tb.tsv"))));
        test::CliResult r =
            test::runCli(dir.path(), {QStringLiteral("import"), QStringLiteral("--recognise"),
                                      QStringLiteral("tb.tsv")});
        QCOMPARE(r.code, 0);
        QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The first line names the recognised format, the others read "target = source". value(0)
        // gives an empty string when there is no output, where an index would go out of range.
        QCOMPARE(lines.value(0), QStringLiteral("Thunderbird (tab-separated, UTF-8)"));
        // Three kinds of source: a plain column of the file, a named conversion with a date
        // picture, and a named conversion without one.
        QVERIFY2(lines.contains(QStringLiteral("PEO:LastName = Field_2 (Last Name)")),
                 qPrintable(r.out));
        QVERIFY2(lines.contains(QStringLiteral("PEO:Birthday = Thunderbird: Birthday @d2")),
                 qPrintable(r.out));
        QVERIFY2(lines.contains(QStringLiteral("PEO:Memo = Thunderbird: General Notes")),
                 qPrintable(r.out));

        // The same file without --recognise and without --assign: the proposed map is used for the
        // import itself.
        r = test::runCli(dir.path(), {QStringLiteral("import"), QStringLiteral("tb.tsv")});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("2 people added.")), qPrintable(r.out + r.err));

        QFile other(dir.filePath(QStringLiteral("other.csv")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        // The header matches no known format, so the command fails and lists the columns it found.
        other.write("Surname,Phone\r\nSmith,1\r\n");
        other.close();
        r = test::runCli(dir.path(), {QStringLiteral("import"), QStringLiteral("--recognise"),
                                      QStringLiteral("other.csv")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("2 column(s): \"Surname\", \"Phone\"")),
                 qPrintable(r.err));
    }

    // One row per mistake: the arguments, the exit code and a part of the error text. A row that
    // writes should name its output x.csv, because errors() checks that no file of that name is
    // left. The inputs empty.csv, one.csv and binary.csv are made by errors(); the missing.* files
    // deliberately don't exist.
    void errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // Turns a braced list of literals into the QStringList that the args column holds; without
        // it each row would need QStringLiteral around every word.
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
        // The folder no/such/dir does not exist, so the system's error 2 has to reach the user
        // together with the path as it was typed.
        QTest::newRow("cannot create")
            << l({"export", "--fields", "Last Name", "no/such/dir/x.csv"}) << 1
            << "Cannot CREATE no/such/dir/x.csv: Error #2 - No such file or directory";
        QTest::newRow("cannot open")
            << l({"import", "--assign", "Field_1=PEO:LastName", "missing.csv"}) << 1
            << "Cannot OPEN missing.csv: Error #2 - ";
        QTest::newRow("empty file")
            << l({"import", "--assign", "Field_1=PEO:LastName", "empty.csv"}) << 1
            << "That file is empty!  Please pick another file.";
        // one.csv exists, but its header "a,b" is no known format and nothing is assigned, which
        // counts as wrong arguments, hence 2.
        QTest::newRow("no assignment")
            << l({"import", "one.csv"}) << 2 << "You must select one or more fields to import.";
        QTest::newRow("unknown target") << l({"import", "--assign", "Field_1=PEO:Shoe", "one.csv"})
                                        << 2 << "\"PEO:Shoe\" is not one of the fields";
        QTest::newRow("unknown option")
            << l({"import", "--frob", "one.csv"}) << 2 << "import does not take --frob";
        QTest::newRow("vcard cannot open")
            << l({"vcard", "import", "missing.vcf"}) << 1 << "Cannot OPEN missing.vcf: Error #2 - ";
        // The file opens and is text but has no card in it, so this is a fault of the data, hence
        // 1.
        QTest::newRow("vcard no card")
            << l({"vcard", "import", "one.csv"}) << 1 << "one.csv holds no card";
        QTest::newRow("vcard cannot create")
            << l({"vcard", "export", "no/such/dir/x.csv"}) << 1
            << "Cannot CREATE no/such/dir/x.csv: Error #2 - No such file or directory";
        QTest::newRow("vcard bad version")
            << l({"vcard", "export", "--version", "2.1", "x.csv"}) << 2 << "3.0 or 4.0";
        // --person and --list are each valid alone; giving both is the mistake.
        QTest::newRow("vcard two selections")
            << l({"vcard", "export", "--person", "1", "--list", "A", "x.csv"}) << 2
            << "Choose one of";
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
        // Opening for writing creates the empty file, and the temporary QFile closes it at the end
        // of the statement.
        QFile(dir.filePath(QStringLiteral("empty.csv"))).open(QIODevice::WriteOnly);
        QFile one(dir.filePath(QStringLiteral("one.csv")));
        one.open(QIODevice::WriteOnly);
        one.write("a,b\r\n");
        one.close();
        QFile bin(dir.filePath(QStringLiteral("binary.csv")));
        bin.open(QIODevice::WriteOnly);
        // The literal is split because a hex escape takes in every hex digit that follows, and the
        // "E" of "ELF" is one. The length is given because the data contains a zero byte: without
        // the 7 the array would end after four bytes.
        bin.write(QByteArray("\x7F"
                             "ELF\0\1\2",
                             7));
        bin.close();
        const test::CliResult r = test::runCli(dir.path(), args);
        QCOMPARE(r.code, code);
        // The text is looked for in the error stream, so a message printed to the normal output
        // does not pass.
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // A command that fails must not leave an output file behind, not even an empty one.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.csv"))));
    }

    void help()
    {
        QTemporaryDir dir;
        // Help that was asked for goes to the normal output with code 0, unlike the usage text for
        // a missing command, which is an error with code 2.
        test::CliResult r = test::runCli(dir.path(), {QStringLiteral("--help")});
        QCOMPARE(r.code, 0);
        for (const char* c : {"export", "import", "list create", "list add"})
            QVERIFY2(r.out.contains(QLatin1String(c)), c);
        // With a command in front, --help has to show that command's own options.
        r = test::runCli(dir.path(), {QStringLiteral("import"), QStringLiteral("--help")});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains(QStringLiteral("--strip-header")));
        // Help opens no data file.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Kenby.tps"))));
    }
};

// The class with Q_OBJECT is declared in this source file, so the generated .moc has to be
// included after it; without it the meta-object that lists the test slots would be missing at link
// time.
QTEST_MAIN(TestCli)
#include "tst_cli.moc"
