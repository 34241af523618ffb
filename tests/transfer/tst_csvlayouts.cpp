/*
 * Imports contact files as several mail and address programs export them and checks which record
 * field each value reaches. The bytes are first tested against CsvRecordReader and its choice of
 * delimiter. Most other tests use importProposed, which opens a file with ImportRun, lets the
 * header decide the layout, runs the import in steps and returns the people then in the database.
 * Each test makes its own TestContext, so no records carry over between rows. The last test does
 * the same work through ImportWindow, changing one assignment before the import.
 */
#include "TestSupport.h"

#include "data/Records.h"
#include "platform/DateTime.h"
#include "transfer/CsvLayout.h"
#include "transfer/CsvRecordReader.h"
#include "transfer/ImportRun.h"
#include "transfer/ImportWindow.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QTableWidget>
#include <QTest>

using namespace kenby;

namespace {

// Gives a person's value as text, found by the field's name in People::fields(). An unknown name
// gives a visible marker instead of an empty string, which could pass for an empty field in a
// comparison.
QString field(const People& p, const QString& name)
{
    for (const auto& f : People::fields()) {
        if (f.info.name == name) {
            const QVariant v = f.get(p);
            // A set date is spelled month/day/year without leading zeros. A date of 0 is not
            // caught here and comes out as "0", which is why the expected rows have a 0 where a
            // person has no anniversary.
            if (f.info.type == FieldType::DateType && v.toInt() > 0)
                return QStringLiteral("%1/%2/%3")
                    .arg(Dates::month(v.toInt()))
                    .arg(Dates::day(v.toInt()))
                    .arg(Dates::year(v.toInt()));
            return v.toString();
        }
    }
    return QStringLiteral("<no field %1>").arg(name);
}

// Imports a file with the assignments its header proposes, the header skipped.
QList<People> importProposed(test::TestContext& t, const QString& path, QString* program = nullptr)
{
    ImportRun run(t.db(), t.clock());
    // A file that can't be opened gives an empty list and leaves program untouched, so callers
    // check the list or its size before they index it.
    if (run.open(path) != ImportRun::OpenResult::Opened)
        return {};
    // The layout is known once the file is open, before a record is imported.
    if (program)
        *program = run.layout().program();
    auto step = run.begin(true);
    // The work is done in pieces of 25 until the run reports something other than More.
    while (step == ImportRun::Step::More)
        step = run.step(25);
    // This returns the whole table and not just what was imported, so the context should hold no
    // people beforehand.
    return t.db().select<People>();
}

} // namespace

class TestCsvLayouts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void records_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<char>("delimiter");
        QTest::addColumn<QStringList>("cells");
        // The record goes on past the line end because the quote is still open, and the CR LF
        // inside the cell becomes a single LF. The line "next" shows that reading stops where the
        // record ends.
        QTest::newRow("line break in quotes") << QByteArray("a,\"two\r\nlines\",c\r\nnext\r\n")
                                              << ',' << QStringList{"a", "two\nlines", "c"};
        // Commas at the end do count here: two of them after the first cell give two empty cells,
        // three in all.
        QTest::newRow("doubled quote, empty cells")
            << QByteArray("\"say \"\"hi\"\"\",,\r\n") << ',' << QStringList{"say \"hi\"", "", ""};
        // Two semicolons against one comma: the semicolon must be chosen, and 1,5 stays one cell.
        QTest::newRow("semicolon, comma inside")
            << QByteArray("1,5;x;y\r\n") << ';' << QStringList{"1,5", "x", "y"};
        QTest::newRow("tab kept in quotes")
            << QByteArray("a\t\"b\tc\"\n") << '\t' << QStringList{"a", "b\tc"};
        // A quote counts as a delimiter of text only at the start of a cell; after the 5 it is an
        // ordinary character.
        QTest::newRow("quote inside an unquoted cell")
            << QByteArray("5\" disk,x\n") << ',' << QStringList{"5\" disk", "x"};
        QTest::newRow("Windows-1252")
            << QByteArray("caf\xe9,\x80\n") << ','
            << QStringList{QString::fromUtf8("café"), QString::fromUtf8("€")};
    }

    void records()
    {
        QFETCH(QByteArray, data);
        QFETCH(char, delimiter);
        QFETCH(QStringList, cells);
        // Detection sees the first line alone. In the first row that is a cell, a comma and a
        // quote left open, and the comma must still be found.
        QCOMPARE(CsvRecordReader::detectDelimiter(data.left(data.indexOf('\n'))), delimiter);
        // The buffer works on data itself and not on a copy, so data has to outlive the reader.
        QBuffer buffer(&data);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        CsvRecordReader reader(&buffer, delimiter);
        QStringList got;
        qint64 bytes = 0;
        QCOMPARE(reader.read(got, nullptr, &bytes), CsvRecordReader::Status::Record);
        QCOMPARE(got, cells);
        QVERIFY(bytes > 0);
    }

    // Each program's export, read by its column names: the right fields, the values with no
    // field in the notes under their labels.
    void programs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("notes");
        // The order of these names is the order of the values between bars in the expected
        // strings. They must be spelled as in People::fields(), or field() gives its marker.
        const QString names = QStringLiteral(
            "LastName,FirstName,MiddleIntial,CompanyName,CoDepartment,Title,Category,"
            "CompanyAddress,CompanyAddress2,CompanyCity,CompanyState,CompanyZipCode,Country,"
            "HomeAddress,HomeCity,HomeState,HomeZipCode,HmCountry,OfficePhone,MobilePhone,"
            "OfficeFax,HomePhone,EmailAddress,Email2,Birthday,Anniversary,SpouseName");
        // What has no field of its own, or doesn't fit, is kept in the notes: the initial M is
        // stored and "Middle Name: Maria" is noted, Clients becomes the category and Golf is
        // noted.
        QTest::newRow("Outlook desktop")
            << "outlook-desktop.csv"
            << "Outlook (desktop)" << names
            << "Lovelace|Ada|M|Analytical Engines|R&D|Chief Mathematician|Clients|1 Main St||"
               "Boston|MA|02110|USA|9 Elm|Salem|MA|01970||617-555-0100|617-555-0101|"
               "617-555-0102|978-555-0103|ada@example.org|ada@home.example|12/10/1815|0|William"
            << QStringList{"First line\nsecond line, with a comma",
                           "Title: Dr.",
                           "Middle Name: Maria",
                           "Pager: 555-0199",
                           "Categories: Golf",
                           "E-mail 3 Address: third@example.org",
                           "Web Page: https://ada.example"};
        // Bayern appears in the notes under its label while CompanyState stays empty, so the name
        // is not cut to fit the field.
        QTest::newRow("Outlook web, semicolons")
            << "outlook-web-semicolon.csv"
            << "Outlook (web)" << names
            << QString::fromUtf8("Müller|Jürgen||Beispiel GmbH||||Hauptstraße 1||München||80331|"
                                 "Germany|||||||+49 170 555|||j@example.de||4/5/1970|6/9/2001|")
            << QStringList{"Met in; Berlin", "Nickname: Jo", "Business State: Bayern"};
        // There are two address fields for e-mail, so the third and fourth go to the notes with
        // the kind the file gives them. The same happens to further phones and to the second
        // label.
        QTest::newRow("Google, UTF-16 LE")
            << "google-utf16le.csv"
            << "Google Contacts" << names
            << "Hopper|Grace||Navy||Rear Admiral|Friends|1 Navy Way|Building 7|Arlington|VA|"
               "22202|USA|5 Elm St|Ottawa|ON|K1A 0B1|Canada|555-0100|555-0101|||"
               "grace@navy.example|g@home.example|12/9/1904|6/15/1930|Vincent"
            << QStringList{"Wrote the first compiler",
                           "Nickname: Amazing Grace",
                           "E-mail (work): third@example.org",
                           "E-mail (home): fourth@example.org",
                           "Web page (blog): https://grace.example",
                           "Phone (mobile): 555-0111",
                           "Phone (main): 555-0109",
                           "Labels: Navy"};
        QTest::newRow("Google, older form")
            << "google-older.csv"
            << "Google Contacts (older form)" << names
            << "Turing|Alan|M|University of Manchester||Reader|Colleagues|||||||43 Adlington Rd|"
               "Wilmslow||SK9|UK|||+44 161 555|+44 161 556|alan@example.org||6/23/1912|0|"
            << QStringList{"Quoted \"machine\" notes", "Additional Name: Mathison"};
        QTest::newRow("Thunderbird, tabs")
            << "thunderbird.tsv"
            << "Thunderbird" << names
            << "Torvalds|Linus||Linux Foundation||||1 Kernel Rd||Portland|OR|97201|USA||||||"
               "503-555-0100|503-555-0101|||linus@example.org|https://kernel.example|12/28/1969|0|"
            << QStringList{"tabs\tinside quotes", "Custom 1: penguins"};
        // Five names but six parts between bars: the memo itself holds a bar and reads "one|two".
        // With no notes listed, the memo is checked through this string.
        QTest::newRow("Kenby") << "kenby-export.csv"
                               << "Kenby"
                               << "LastName,FirstName,CompanyName,Birthday,Memo"
                               << "Smith|John|Acme|1/15/2000|one|two" << QStringList{};
    }

    void programs()
    {
        QFETCH(QString, file);
        QFETCH(QString, program);
        QFETCH(QString, fields);
        QFETCH(QString, expected);
        QFETCH(QStringList, notes);
        test::TestContext t;
        QString recognised;
        const auto people =
            importProposed(t, test::fixture(QStringLiteral("transfer/") + file), &recognised);
        // Compared first, since a layout that is not recognised would also spoil the fields below.
        QCOMPARE(recognised, program);
        QVERIFY(!people.isEmpty());
        // The first person of the file is the one compared; further records are not looked at
        // here.
        const People& p = people.first();
        QStringList got;
        for (const QString& name : fields.split(QLatin1Char(',')))
            got.append(field(p, name));
        QCOMPARE(got.join(QLatin1Char('|')), expected);
        // The whole memo is compared, so the order of the notes matters and an extra line fails
        // the test.
        if (!notes.isEmpty())
            QCOMPARE(p.Memo.str(), notes.join(QLatin1Char('\n')));
    }

    // The category a program names joins the Category file once; one there already in another
    // case is taken as it is spelled there.
    void categories_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("file_categories");
        QTest::newRow("Outlook, new") << "outlook-desktop.csv"
                                      << ""
                                      << "Clients" << QStringList{"Clients"};
        // The file says Clients and the database already has CLIENTS: the person gets CLIENTS and
        // no second category is added.
        QTest::newRow("Outlook, other case") << "outlook-desktop.csv"
                                             << "CLIENTS"
                                             << "CLIENTS" << QStringList{"CLIENTS"};
        QTest::newRow("Google group") << "google-older.csv"
                                      << "Friends"
                                      << "Colleagues" << QStringList{"Colleagues", "Friends"};
    }

    void categories()
    {
        QFETCH(QString, file);
        QFETCH(QString, existing);
        QFETCH(QString, category);
        QFETCH(QStringList, file_categories);
        test::TestContext t;
        // An empty name means that the import starts with no categories.
        if (!existing.isEmpty()) {
            Category c;
            c.Category = existing;
            QVERIFY(t.db().insert(c));
        }
        const auto people =
            importProposed(t, test::fixture(QStringLiteral("transfer/") + file), nullptr);
        QVERIFY(!people.isEmpty());
        QCOMPARE(people.first().Category.str(), category);
        QStringList got;
        for (const Category& c : t.db().select<Category>())
            got.append(c.Category.str());
        // Sorting makes the comparison independent of the order in which the database returns the
        // rows.
        got.sort();
        QCOMPARE(got, file_categories);
    }

    // Thunderbird's birth date without a year keeps 29 February in 1904.
    void yearlessBirthday()
    {
        test::TestContext t;
        const auto people =
            importProposed(t, test::fixture(QStringLiteral("transfer/thunderbird.tsv")));
        QCOMPARE(people.size(), 2);
        // 1904 is a leap year, so 29 February is a real day in it; in 1900 it would not be.
        QCOMPARE(people[1].Birthday, Dates::fromMdy(2, 29, 1904));
    }

    // The same file as UTF-16 BE reads the same; a UTF-16 mark on bytes that are not is refused.
    void utf16()
    {
        test::TestContext t;
        QFile le(test::fixture(QStringLiteral("transfer/google-utf16le.csv")));
        QVERIFY(le.open(QIODevice::ReadOnly));
        const QByteArray bytes = le.readAll();
        QByteArray be = bytes;
        // Swapping the two bytes of each pair turns the whole file around, its byte order mark
        // included: FF FE becomes FE FF.
        for (qsizetype i = 0; i + 1 < be.size(); i += 2)
            std::swap(be[i], be[i + 1]);
        const QString path = t.path(QStringLiteral("be.csv"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(be);
        // Closing writes out what QFile still buffers, so that the import finds the complete file.
        out.close();
        ImportRun run(t.db(), t.clock());
        QCOMPARE(run.open(path), ImportRun::OpenResult::Opened);
        QCOMPARE(run.encoding(), QStringLiteral("UTF-16BE"));
        QCOMPARE(run.layout().program(), QStringLiteral("Google Contacts"));
        QVERIFY(run.next());
        QCOMPARE(run.sources()[0].SampleValue, QStringLiteral("Grace"));

        const QString odd = t.path(QStringLiteral("odd.csv"));
        QFile o(odd);
        QVERIFY(o.open(QIODevice::WriteOnly));
        // The length is given because the literal holds zero bytes. After the mark FF FE come 41
        // 00, the letter A, and 00 00, a NUL character.
        o.write(QByteArray("\xFF\xFE\x41\x00\x00\x00", 6)); // a NUL: not text
        o.close();
        ImportRun bad(t.db(), t.clock());
        QCOMPARE(bad.open(odd), ImportRun::OpenResult::NotText);
    }

    // The window proposes the map itself; what the user unassigns goes to the notes instead of
    // being lost, and a note longer than a memo keeps what fits and says so.
    void windowProposes()
    {
        test::TestContext t;
        // One person with six columns. The notes are 5100 characters, 100 more than the memo takes
        // even before anything is added to them.
        QByteArray data =
            "First Name,Last Name,E-mail Address,Business Phone,Mobile Phone,Notes\r\n"
            "Ada,Lovelace,ada@example.org,555-0100,555-0101,\"" +
            QByteArray(5100, 'n') + "\"\r\n";
        const QString path = t.path(QStringLiteral("contacts.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        // The answer has to be in place before the window opens, since open() is given no path.
        t.files().answer(path);
        std::unique_ptr<ImportWindow> w(ImportWindow::open(t.ctx()));
        QVERIFY(w);
        QVERIFY(w->findChild<QCheckBox*>(QStringLiteral("STRIPHEADERRECORD"))->isChecked());
        QTableWidget* targets = w->targetList();
        // Maps each target to the source proposed for it, from columns 0 and 2 of the list;
        // targets without a source are left out.
        QMap<QString, QString> shown;
        for (int i = 0; i < targets->rowCount(); ++i) {
            if (!targets->item(i, 2)->text().isEmpty())
                shown.insert(targets->item(i, 0)->text(), targets->item(i, 2)->text());
        }
        // Field_1 and Field_5 are named by position in the file: First Name is the first column
        // and Mobile Phone the fifth.
        QCOMPARE(shown.value(QStringLiteral("PEO:FirstName")), QStringLiteral("Field_1"));
        QCOMPARE(shown.value(QStringLiteral("PEO:MobilePhone")), QStringLiteral("Field_5"));
        QCOMPARE(shown.value(QStringLiteral("PEO:Memo")), QStringLiteral("Outlook: General Notes"));
        for (int i = 0; i < targets->rowCount(); ++i) {
            // pressUnassign takes no argument and works on the current row, so the row for the
            // mobile phone is made current first.
            if (targets->item(i, 0)->text() == QLatin1String("PEO:MobilePhone"))
                targets->setCurrentCell(i, 0);
        }
        w->pressUnassign();
        w->show();
        w->pressOk();
        const auto people = t.db().select<People>();
        // One person, not two: the header was skipped, as the checked box promised.
        QCOMPARE(people.size(), 1);
        QCOMPARE(people[0].MobilePhone.str(), QString());
        // The memo is filled to exactly its 5000 characters, and the message below counts people
        // whose notes were cut, not characters lost.
        QCOMPARE(people[0].Memo.str().size(), 5000);
        QCOMPARE(t.prompter().lastText(), QStringLiteral("The notes of 1 person(s) were longer "
                                                         "than 5,000 characters and were cut to "
                                                         "what fits."));
    }
};

QTEST_MAIN(TestCsvLayouts)
#include "tst_csvlayouts.moc"
