/*
 * Checks how ListFormat::parse turns a list format string into columns, and that it refuses
 * malformed ones. The constants hold whole formats that several tests share. A data slot lists
 * formats with the result expected of them, and the slot it is named after fetches one row per run
 * and compares. Other tests take single columns, often through parseOne, and compare width,
 * alignment, flags, heading, picture and field numbers. The expected values rest on the exact text
 * and column order of the constants, so the two must change together.
 */
#include "platform/ListFormat.h"

#include <QHash>
#include <QTest>

using kenby::ListColumn;
using kenby::ListFormat;

namespace {

// The names browse: one format when it opens and one per tab.
const char* const kNamesFormats[] = {
    "12L(7)|FJ@d2@80L(2)|FM~Name~@s45@97L(2)|FM~Company Name~@s40@97L(2)|M~Title~@s40@67R(2)|"
    "M~Office Phone~C(0)@s25@67R(2)|M~Mobile Phone~C(0)@s25@67R(2)|M~Home Phone~C(0)@s25@49L(2)|"
    "M~Category~@s25@200L(2)|M~Email Address~@s50@",
    "12L(7)|FJ@d2@80L(2)|FM~Name~@s55@#3#97L(2)|FM~Company Name~@s40@97L(2)|M~Title~@s40@67R(2)|"
    "M~Office Phone~C(0)@s25@67R(2)|M~Mobile Phone~C(0)@s25@67R(2)|M~Home Phone~C(0)@s25@49L(2)|"
    "M~Category~@s25@53L(2)|M~Email Address~@s50@",
    "12L(7)|FJ@d2@97L(2)|FM~Company Name~@s40@#4#80L(2)|FM~Name~@s55@#3#97L(2)|M~Title~@s40@#5#"
    "67R(2)|M~Office Phone~C(0)@s25@67R(2)|M~Mobile Phone~C(0)@s25@67R(2)|M~Home Phone~C(0)@s25@"
    "49L(2)|M~Category~@s25@53L(2)|M~Email Address~@s50@",
    "12L(7)|FJ@d2@97L(2)|FM~Title~@s40@#5#80L(2)|FM~Name~@s55@#3#97L(2)|M~Company Name~@s40@#4#"
    "67R(2)|M~Office Phone~C(0)@s25@#6#67R(2)|M~Mobile Phone~C(0)@s25@67R(2)|M~Home Phone~C(0)"
    "@s25@49L(2)|M~Category~@s25@53L(2)|M~Email Address~@s50@",
    "12L(7)|FJ@d2@49L(2)|FM~Category~@s25@#9#80L(2)|FM~Name~@s55@#3#97L(2)|M~Company Name~@s40@"
    "#4#97L(2)|M~Title~@s40@#5#67R(2)|M~Office Phone~C(0)@s25@#6#67R(2)|M~Mobile Phone~C(0)@s25@"
    "#7#67R(2)|M~Home Phone~C(0)@s25@#8#53L(2)|M~Email Address~@s50@#10#",
};

const char* const kPhones =
    "146L(2)|M~Phone Description~L(1)@s35@103R(2)|M~Phone Number~C(0)@s25@40R(2)|M~Extn/PIN~C(0)"
    "@N_12B@";
// The question mark stands after the first column's closing at sign and before the width 50.
// columnDetails reads both neighbours to see which one it is counted to.
const char* const kCallList = "80L(2)|M~Full Name~@s58@?50L(2)|*~Next Call~C@d2@80L(2)|M~Company "
                              "Name~@s40@100L(2)|M~Office Phone~@s25@400L(2)|M~Call Purpose~@s100@";
const char* const kTree =
    "117L(2)|M*IT~List Names & Members~@s55@80L(2)|M*~Company Name~@s40@78R(3)|M*~Office Phone~C("
    "4)@s25@78R(3)|M*~Home Phone~C(4)@s25@200L(2)|M*~Email~@s50@";
// The first column has no bar between its indent and the M, which is how columnDetails gets a
// resizable column without a right border.
const char* const kBirthdays =
    "51L(2)M~Last Name~@s35@42L(2)|M~First Name~@s20@50L(2)|*~Birthday~C@"
    "d2@80L(2)|M~Company Name~@s40@";
const char* const kAnniversaries = "51L(1)M~Last Name~@s35@42L(2)|M~First Name~@s20@48C(2)|M*~"
                                   "Anniversary~@d2@80L(2)|M~Company Name~@s40@";
// S(n) after a heading sets the scroll width. The last column has neither bar nor flag: its
// heading follows the indent directly.
const char* const kImportSource = "42L(1)|M~Import Field~S(75)@s50@40L(1)|M~Picture~S(45)@s30@150L("
                                  "1)~Value~S(300)@s255@";
// The middle column is close to the shortest form a column can take: width, alignment, heading and
// picture, with no indent in parentheses and no flags.
const char* const kImportTarget =
    "65L(1)M~Target Field~S(75)@s50@8C~=~@s1@65L(1)~Import Field~S(75)@s50@";

// Gives one column of a format, counted from 0. A format that does not parse, or has too few
// columns, gives a default ListColumn, so the caller's comparisons report the failure.
ListColumn parseOne(const char* format, int index)
{
    const auto columns = ListFormat::parse(QString::fromUtf8(format));
    // The failed parse must be tested first, because the size is read through the result. Only the
    // upper end of the index is checked, so callers must not pass a negative one.
    if (!columns || index >= columns->size())
        return {};
    return columns->at(index);
}

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data is not a test itself: it runs
// before its namesake and fills the rows for it.
class TstListFormat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every list format the program uses parses, into the columns and row fields it names.
    void everyFormatParses_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QList<int>>("fields");
        // Field 2 is absent because the first column has the J flag: it shows field 1 and takes 2
        // for its icon, so the next column starts at 3.
        const QList<int> names = {1, 3, 4, 5, 6, 7, 8, 9, 10};
        QTest::newRow("names opening") << kNamesFormats[0] << names;
        QTest::newRow("names by name") << kNamesFormats[1] << names;
        // The explicit numbers follow the moved columns: Company Name is set to 4, Name to 3 and
        // Title to 5. Without the 5, Title would count on from Name and get 4. The phones then
        // count on from 6.
        QTest::newRow("names by company")
            << kNamesFormats[2] << QList<int>{1, 4, 3, 5, 6, 7, 8, 9, 10};
        QTest::newRow("names by title")
            << kNamesFormats[3] << QList<int>{1, 5, 3, 4, 6, 7, 8, 9, 10};
        // With Category moved to the front as 9, the last column needs its own number too:
        // counting on from Home Phone, which is 8, would give Email Address 9 instead of 10.
        QTest::newRow("names by category")
            << kNamesFormats[4] << QList<int>{1, 9, 3, 4, 5, 6, 7, 8, 10};
        QTest::newRow("extra phones") << kPhones << QList<int>{1, 2, 3};
        QTest::newRow("call log") << "57C(2)|M~Call Date~@D17B@154L(2)|M~Description~@s75@"
                                  << QList<int>{1, 2};
        QTest::newRow("categories") << "80L(2)|M~Category~L(2)@s25@" << QList<int>{1};
        QTest::newRow("companies")
            << "111L(2)|M~Company Name~@s40@73L(2)|M~Full Name~@s58@80L(2)|M~Title~@s40@"
            << QList<int>{1, 2, 3};
        QTest::newRow("list members")
            << "61L(2)|M~Last Name~@s35@40L(2)|M~First Name~@s20@80L(2)|M~Company Name~@s40@"
            << QList<int>{1, 2, 3};
        QTest::newRow("list names") << "80L(2)|M~List Name~L(2)@s25@80L(2)|M~Description~L(2)@s50@"
                                       "80R(2)|M~Date Added~C(0)@d2@"
                                    << QList<int>{1, 2, 3};
        // The icon takes field 2, while the tree flag takes no field of its own; otherwise Company
        // Name would be 4 and not 3.
        QTest::newRow("mailing-list tree") << kTree << QList<int>{1, 3, 4, 5, 6};
        // The asterisk on Next Call sets the colours flag but uses up no field numbers, so the
        // count runs on without a gap.
        QTest::newRow("call list") << kCallList << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("birthdays") << kBirthdays << QList<int>{1, 2, 3, 4};
        QTest::newRow("anniversaries") << kAnniversaries << QList<int>{1, 2, 3, 4};
        QTest::newRow("import source") << kImportSource << QList<int>{1, 2, 3};
        QTest::newRow("import target") << kImportTarget << QList<int>{1, 2, 3};
        QTest::newRow("all fields") << "200L(1)~All Fields~@s50@" << QList<int>{1};
        QTest::newRow("export fields") << "200L(1)~Export Fields~@s50@" << QList<int>{1};
    }
    void everyFormatParses()
    {
        QFETCH(QString, format);
        QFETCH(QList<int>, fields);
        QString error;
        const auto columns = ListFormat::parse(format, &error);
        // QVERIFY2 leaves the function on failure and prints the parser's own message, so the loop
        // below never reads through an empty result.
        QVERIFY2(columns, qPrintable(error));
        QList<int> parsed;
        for (const ListColumn& c : *columns) {
            parsed.append(c.field);
            QVERIFY(c.picture.startsWith(u'@'));
            QVERIFY(c.width > 0);
        }
        // Comparing the whole list checks the number of columns and their order as well as the
        // field numbers.
        QCOMPARE(parsed, fields);
    }

    // The names browse row: the date 1, its icon number 2, LastFirst 3, then the columns' fields.
    void namesBrowseColumnsShowTheirFields()
    {
        const QHash<QString, int> byHeading = {
            {"Name", 3},         {"Company Name", 4}, {"Title", 5},    {"Office Phone", 6},
            {"Mobile Phone", 7}, {"Home Phone", 8},   {"Category", 9}, {"Email Address", 10}};
        for (const char* format : kNamesFormats) {
            const auto columns = ListFormat::parse(QString::fromUtf8(format));
            QVERIFY(columns);
            // One icon column and the eight headings of the table above. The size is checked
            // before first() and at() are used.
            QCOMPARE(columns->size(), 9);
            const ListColumn& iconColumn = columns->first();
            QVERIFY(iconColumn.icon);
            QCOMPARE(iconColumn.field, 1);
            QCOMPARE(iconColumn.iconField, 2);
            // Starts at 1 because the icon column has no heading to look up and was checked above.
            for (qsizetype i = 1; i < columns->size(); ++i) {
                const ListColumn& c = columns->at(i);
                // QHash::value gives 0 for a missing key, so an unknown heading is caught here by
                // name and not as a puzzling field number below.
                QVERIFY2(byHeading.contains(c.heading), qPrintable(c.heading));
                QCOMPARE(c.field, byHeading.value(c.heading));
                QVERIFY(!c.icon);
                QCOMPARE(c.iconField, 0);
            }
        }
    }

    void columnDetails()
    {
        // Read from "12L(7)|FJ@d2@": width 12, left, indent 7, then the bar for the right border,
        // F for fixed and J for the icon. There is no M, so it cannot be resized.
        const ListColumn icon = parseOne(kNamesFormats[0], 0);
        QCOMPARE(icon.width, 12);
        QCOMPARE(icon.align, QChar(u'L'));
        QCOMPARE(icon.indent, 7);
        QVERIFY(icon.rightBorder && icon.fixed && icon.icon);
        QVERIFY(!icon.resizable && !icon.colours && !icon.tree);
        QCOMPARE(icon.flags, QStringLiteral("|FJ"));
        // With no tildes in the column the heading is empty, and the picture follows the flags at
        // once.
        QCOMPARE(icon.heading, QString());
        QCOMPARE(icon.picture, QStringLiteral("@d2"));

        // Index 4 counts the icon column as 0, then Name, Company Name, Title and Office Phone.
        const ListColumn phone = parseOne(kNamesFormats[0], 4);
        QCOMPARE(phone.width, 67);
        QCOMPARE(phone.align, QChar(u'R'));
        QCOMPARE(phone.indent, 2);
        QVERIFY(phone.rightBorder && phone.resizable && !phone.fixed);
        QCOMPARE(phone.heading, QStringLiteral("Office Phone"));
        QCOMPARE(phone.headingAlign, QChar(u'C'));
        QCOMPARE(phone.headingIndent, 0);
        QCOMPARE(phone.picture, QStringLiteral("@s25"));

        // Without its own alignment the heading follows the column.
        const ListColumn lastName = parseOne(kBirthdays, 0);
        QVERIFY(!lastName.rightBorder && lastName.resizable);
        QCOMPARE(lastName.headingAlign, QChar(u'L'));
        QCOMPARE(lastName.headingIndent, 2);

        const ListColumn description = parseOne(kPhones, 0);
        QCOMPARE(description.heading, QStringLiteral("Phone Description"));
        QCOMPARE(description.headingAlign, QChar(u'L'));
        // The heading's own indent of 1 wins over the column's 2.
        QCOMPARE(description.headingIndent, 1);
        QCOMPARE(parseOne(kPhones, 2).picture, QStringLiteral("@N_12B"));

        // A flag before the width belongs to the column after it.
        const ListColumn nextCall = parseOne(kCallList, 1);
        QCOMPARE(nextCall.width, 50);
        QCOMPARE(nextCall.flags, QStringLiteral("?|*"));
        QVERIFY(nextCall.colours && nextCall.rightBorder && !nextCall.resizable);
        QCOMPARE(nextCall.headingAlign, QChar(u'C'));
        // A heading alignment without parentheses means indent 0. The column's indent of 2 is not
        // taken over once the heading names an alignment.
        QCOMPARE(nextCall.headingIndent, 0);
        QCOMPARE(nextCall.picture, QStringLiteral("@d2"));
        QCOMPARE(parseOne(kCallList, 0).flags, QStringLiteral("|M"));

        const ListColumn anniversary = parseOne(kAnniversaries, 2);
        QCOMPARE(anniversary.align, QChar(u'C'));
        QVERIFY(anniversary.colours && anniversary.resizable);

        const ListColumn tree = parseOne(kTree, 0);
        QVERIFY(tree.tree && tree.icon && tree.colours && tree.resizable && tree.rightBorder);
        QCOMPARE(tree.flags, QStringLiteral("|M*IT"));
        QCOMPARE(tree.heading, QStringLiteral("List Names & Members"));
        // The icon field is the one after the column's own field: 1 for the text, 2 for the icon.
        QCOMPARE(tree.iconField, 2);
        const ListColumn treePhone = parseOne(kTree, 2);
        QCOMPARE(treePhone.indent, 3);
        QCOMPARE(treePhone.headingAlign, QChar(u'C'));
        QCOMPARE(treePhone.headingIndent, 4);

        const ListColumn source = parseOne(kImportSource, 2);
        QCOMPARE(source.width, 150);
        // The scroll width may exceed the column width, here 300 against 150.
        QCOMPARE(source.scrollWidth, 300);
        QVERIFY(!source.rightBorder && !source.resizable);
        QCOMPARE(source.picture, QStringLiteral("@s255"));
        const ListColumn mark = parseOne(kImportTarget, 1);
        QCOMPARE(mark.width, 8);
        QCOMPARE(mark.align, QChar(u'C'));
        QCOMPARE(mark.indent, 0);
        QCOMPARE(mark.heading, QStringLiteral("="));
        QCOMPARE(mark.scrollWidth, 0);
        QCOMPARE(mark.picture, QStringLiteral("@s1"));

        // An explicit field restarts the count for the columns after it.
        const auto jump = ListFormat::parse(QStringLiteral("10L@s1@#7#10L@s1@10LJ@s1@#2#10L@s1@"));
        // The first column is set to 7, so the second gets 8. The third goes back to 2 and its
        // icon takes 3, which leaves 4 for the last.
        QVERIFY(jump);
        QCOMPARE(jump->at(1).field, 8);
        QCOMPARE(jump->at(2).iconField, 3);
        QCOMPARE(jump->at(3).field, 4);
    }

    void malformedFormatsAreRefused_data()
    {
        QTest::addColumn<QString>("format");
        // Part of the expected error text. Columns are counted from 1 in the messages, unlike the
        // index given to parseOne.
        QTest::addColumn<QString>("where");
        QTest::newRow("empty") << ""
                               << "no columns";
        QTest::newRow("no width") << "L(2)~X~@s5@"
                                  << "column 1";
        QTest::newRow("bad alignment") << "80X(2)~X~@s5@"
                                       << "column 1";
        QTest::newRow("unclosed indent") << "80L(2~X~@s5@"
                                         << "column 1";
        QTest::newRow("unclosed heading") << "80L(2)~X@s5@"
                                          << "column 1";
        QTest::newRow("unclosed picture") << "80L(2)~X~@s5"
                                          << "column 1";
        QTest::newRow("no picture") << "80L(2)~X~"
                                    << "column 1";
        QTest::newRow("empty picture") << "80L(2)~X~@@"
                                       << "column 1";
        QTest::newRow("unclosed field") << "80L(2)~X~@s5@#3"
                                        << "column 1";
        // Field numbers start at 1, so an explicit 0 is an error and does not mean "no field".
        QTest::newRow("field 0") << "80L(2)~X~@s5@#0#"
                                 << "column 1";
        QTest::newRow("group") << "[80L(2)~X~@s5@]"
                               << "column 1";
        // The first column is well formed, so the message must point to the second, whose
        // alignment letter is not known.
        QTest::newRow("second column") << "80L(2)~A~@s5@40Q~B~@s5@"
                                       << "column 2";
        // Since flags may come before a width, the last bar opens a second column that never gets
        // one.
        QTest::newRow("trailing flag") << "80L(2)~A~@s5@|"
                                       << "column 2";
    }
    void malformedFormatsAreRefused()
    {
        QFETCH(QString, format);
        QFETCH(QString, where);
        QString error;
        QVERIFY(!ListFormat::parse(format, &error));
        // Looks for a fragment, so the rest of the message can be reworded without breaking the
        // test.
        QVERIFY2(error.contains(where), qPrintable(error));
        QVERIFY(!ListFormat::parse(format)); // no error text asked for
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstListFormat)
#include "tst_listformat.moc"
