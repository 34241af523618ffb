/*
 * Checks Picture in both directions: format turns a value into the text a picture shows, and parse
 * turns typed text back into a value or refuses it. The round trip joins the two, and smaller
 * tests cover the kind letter of a picture and the short date format of a locale. Rows come from
 * the data slots, with small helpers supplying a date, a time and 64-bit numbers. The hand-written
 * main sets the locale before the application object exists, because some expected texts depend on
 * it.
 */
#include "platform/DateTime.h"
#include "platform/Picture.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QTest>

using namespace kenby;

namespace {

// Functions rather than constants: day numbers are not to be computed during static start-up.
Date jan15()
{
    return Dates::fromMdy(1, 15, 2000);
}
// 17:30 is 63,000 seconds after midnight, so as hundredths plus one the value is 6,300,001.
Time halfPastFive()
{
    return Times::fromHms(17, 30);
}

// Fixes the stored type to qint64, where a plain literal such as 5 would be stored as int. The
// parse test compares type ids, so the difference matters there.
QVariant i64(qint64 v)
{
    return QVariant(v);
}

} // namespace

// Each test slot here has a _data partner. The names and types in QFETCH must match the columns
// that partner adds, or the run stops.
class TstPicture : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void format_data()
    {
        // The column is a QVariant so that one table can mix text, numbers, dates and a null
        // value. The cells are wrapped by hand because QtTest checks their type against the
        // column's.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("expected");

        // Text.
        QTest::newRow("s cut") << QVariant("Abcdefghijklmnopqrstuvwxyz0123") << "@s25"
                               << "Abcdefghijklmnopqrstuvwxy";
        // The number is an upper limit for text, not a width to fill: nothing is padded.
        QTest::newRow("s shorter stays") << QVariant("abc") << "@s25"
                                         << "abc";
        // The capital letter in the picture does not change the case of the text; it is cut at 3
        // just the same.
        QTest::newRow("S upper case") << QVariant("abcdef") << "@S3"
                                      << "abc";

        // Numbers: right-aligned, grouped, "#" over the width when they do not fit.
        QTest::newRow("n-7 grouped") << QVariant(1234) << "@n-7"
                                     << "  1,234";
        QTest::newRow("n-7 negative") << QVariant(-1234) << "@n-7"
                                      << " -1,234";
        QTest::newRow("n-7 zero") << QVariant(0) << "@n-7"
                                  << "      0";
        // The sign and the comma count towards the width: "-12,345" is exactly 7 characters.
        QTest::newRow("n-7 exactly full") << QVariant(-12345) << "@n-7"
                                          << "-12,345";
        // Grouped, the number is "12,345,678", which is 10 characters for 7 places, so 7 marks
        // replace it and no digits are cut off.
        QTest::newRow("n-7 too wide") << QVariant(12345678) << "@n-7"
                                      << "#######";
        // A picture without "-" still shows the sign: hiding it would show a wrong number.
        QTest::newRow("n7 negative keeps sign") << QVariant(-5) << "@n7"
                                                << "     -5";
        QTest::newRow("n-14") << QVariant(1234567) << "@n-14"
                              << "     1,234,567";
        QTest::newRow("n12") << QVariant(100000) << "@n12"
                             << "     100,000";
        // Halves round away from zero: 2.5 gives 3, where rounding to even would give 2, and -2.5
        // in the next row gives -3.
        QTest::newRow("n12 real rounds") << QVariant(2.5) << "@n12"
                                         << "           3";
        QTest::newRow("n12 negative real rounds") << QVariant(-2.5) << "@n12"
                                                  << "          -3";
        QTest::newRow("n14 long") << i64(12345678901) << "@n14"
                                  << "12,345,678,901";
        // With its commas the number takes 15 characters, one more than the row above, which just
        // fits 14.
        QTest::newRow("n14 too wide") << i64(123456789012) << "@n14"
                                      << "##############";
        // The smallest qint64, built by subtraction because its digits alone do not fit the type.
        // Its positive counterpart does not exist, so a formatter that simply negates the value
        // would overflow. Without a width there is neither padding nor limit.
        QTest::newRow("n no width") << i64(Q_INT64_C(-9223372036854775807) - 1) << "@n"
                                    << "-9,223,372,036,854,775,808";
        QTest::newRow("n digit text") << QVariant("1234") << "@n-7"
                                      << "  1,234";
        // The text counts as a number as a whole or not at all; the leading 12 is not picked out.
        QTest::newRow("n non-number text is 0") << QVariant("12abc") << "@n-7"
                                                << "      0";
        QTest::newRow("n null is 0") << QVariant() << "@n-7"
                                     << "      0";
        // The underscore turns grouping off, while the 12 still sets the width: five blanks and
        // seven digits.
        QTest::newRow("N_12B grouping off") << QVariant(1234567) << "@N_12B"
                                            << "     1234567";
        // The B gives an empty text for zero, not twelve blanks.
        QTest::newRow("N_12B zero blank") << QVariant(0) << "@N_12B"
                                          << "";
        // Empty text counts as zero first, and the B then blanks it.
        QTest::newRow("N_12B zero text blank") << QVariant("") << "@N_12B"
                                               << "";
        QTest::newRow("N_20B") << i64(98765432109) << "@N_20B"
                               << "         98765432109";
        // 30 is the whole width and 9 the decimals: "1,234.500000000" takes 15 characters, which
        // leaves 15 blanks.
        QTest::newRow("N30.9") << QVariant(1234.5) << "@N30.9"
                               << "               1,234.500000000";
        QTest::newRow("N30.9 integer") << QVariant(-7) << "@N30.9"
                                       << "                  -7.000000000";
        // The sign is decided after rounding. At nine places the value is zero, and "-0.000000000"
        // would be misleading.
        QTest::newRow("N30.9 tiny negative is zero") << QVariant(-1e-12) << "@N30.9"
                                                     << "                   0.000000000";
        QTest::newRow("n infinite") << QVariant(qInf()) << "@n-7"
                                    << "#######";

        // Dates (day numbers); no date is blank under every date picture.
        QTest::newRow("d2") << QVariant(jan15()) << "@d2"
                            << "01/15/2000";
        QTest::newRow("D2") << QVariant(jan15()) << "@D2"
                            << "01/15/2000";
        // Pins the start of the day count: 4 is 1 January 1801.
        QTest::newRow("d2 day 4") << QVariant(4) << "@d2"
                                  << "01/01/1801";
        // 73,779 days after the row above: 202 years of 365 days plus 49 leap days, as 1900 had
        // none.
        QTest::newRow("d2 day 73783") << QVariant(73783) << "@d2"
                                      << "01/01/2003";
        QTest::newRow("d2 zero") << QVariant(0) << "@d2"
                                 << "";
        // A QDate is taken as well as a day number.
        QTest::newRow("d2 from QDate") << QVariant(QDate(2003, 12, 31)) << "@d2"
                                       << "12/31/2003";
        QTest::newRow("d4") << QVariant(jan15()) << "@d4"
                            << "January 15, 2000";
        QTest::newRow("d4 one-digit day") << QVariant(Dates::fromMdy(7, 4, 1976)) << "@d4"
                                          << "July 4, 1976";
        QTest::newRow("d4 zero") << QVariant(0) << "@d4"
                                 << "";
        // This picture follows the system's short date, so month and day lose their leading zeros,
        // but the year has four digits.
        QTest::newRow("d17") << QVariant(jan15()) << "@d17"
                             << "1/15/2000";
        QTest::newRow("D17B") << QVariant(Dates::fromMdy(11, 3, 1999)) << "@D17B"
                              << "11/3/1999";
        QTest::newRow("D17B zero") << QVariant(0) << "@D17B"
                                   << "";
        QTest::newRow("d17 zero") << QVariant(0) << "@d17"
                                  << "";

        // Times (hundredths after midnight plus one).
        QTest::newRow("t3") << QVariant(halfPastFive()) << "@t3"
                            << "5:30PM";
        QTest::newRow("t3 after midnight") << QVariant(Times::fromHms(0, 5)) << "@t3"
                                           << "12:05AM";
        // Midnight is stored as 1, which keeps it apart from 0, the value for no time.
        QTest::newRow("t3 midnight") << QVariant(Times::fromHms(0, 0)) << "@t3"
                                     << "12:00AM";
        QTest::newRow("t3 noon") << QVariant(Times::fromHms(12, 0)) << "@t3"
                                 << "12:00PM";
        // The time is cut to the minute and not rounded; rounding would show 9:08.
        QTest::newRow("t3 seconds dropped") << QVariant(Times::fromHms(9, 7, 59, 99)) << "@t3"
                                            << "9:07AM";
        QTest::newRow("t3 zero") << QVariant(0) << "@t3"
                                 << "";
        QTest::newRow("T3-B") << QVariant(halfPastFive()) << "@T3-B"
                              << "5:30PM";
        QTest::newRow("T3-B zero") << QVariant(0) << "@T3-B"
                                   << "";
        QTest::newRow("t7") << QVariant(halfPastFive()) << "@t7"
                            << "5:30 PM";
        QTest::newRow("t7B zero") << QVariant(0) << "@t7B"
                                  << "";

        // Patterns.
        QTest::newRow("P phone") << i64(5551234567) << "@P(###) ###-####P"
                                 << "(555) 123-4567";
        // As text the value has ten digits, the zero included, and they fill the ten places one
        // for one.
        QTest::newRow("P leading zero string") << QVariant("0123456789") << "@P(###) ###-####P"
                                               << "(012) 345-6789";
        // The same digits as a number are only nine, so the first place is filled with a zero.
        QTest::newRow("P leading zero number") << QVariant(123456789) << "@P(###) ###-####P"
                                               << "(012) 345-6789";
        QTest::newRow("P zip zeros") << QVariant(123) << "@P#####P"
                                     << "00123";
        QTest::newRow("P zero") << QVariant(0) << "@P#####P"
                                << "00000";
        QTest::newRow("P zero blank") << QVariant(0) << "@P#####-####PB"
                                      << "";
        QTest::newRow("P 15 digits") << QVariant("123456789012345") << "@P### ## (###) ###-####P"
                                     << "123 45 (678) 901-2345";
        // 23 digits are more than a qint64 can hold, so digit text has to be placed as text and
        // not go through a number.
        QTest::newRow("P long digit string")
            << QVariant("12345678901234567890123") << "@P###-####################P"
            << "123-45678901234567890123";
        // Nine digits do not fit seven places. The marks cover the full length of the pattern, so
        // the dash is replaced too, giving eight.
        QTest::newRow("P too many digits") << QVariant(123456789) << "@P###-####P"
                                           << "########";
        // Ten digits for seven places, but the three in front are zeros and can be dropped without
        // changing the number.
        QTest::newRow("P extra leading zeros fit") << QVariant("0005551234") << "@P###-####P"
                                                   << "555-1234";
        // The pattern has no place for a sign, so a negative number counts as one that does not
        // fit.
        QTest::newRow("P negative") << QVariant(-5) << "@P###P"
                                    << "###";
        // Text that is not all digits is shown as it stands and is not pressed into the pattern.
        QTest::newRow("P text stands") << QVariant("555-1234") << "@P###-####P"
                                       << "555-1234";
        // A "<" place shows a blank for a leading zero, so 7 leaves three blanks before it.
        QTest::newRow("p page 7") << QVariant(7) << "@pPage <<<#p"
                                  << "Page    7";
        // The 0 inside 105 is shown although it falls on a "<" place, since it is no longer a
        // leading one.
        QTest::newRow("p page 105") << QVariant(105) << "@pPage <<<#p"
                                    << "Page  105";
        QTest::newRow("p page 1234") << QVariant(1234) << "@pPage <<<#p"
                                     << "Page 1234";
        // The last place is "#", which shows its digit even when it is zero.
        QTest::newRow("p page 0") << QVariant(0) << "@pPage <<<#p"
                                  << "Page    0";
        // Five digits for four places: the marks replace the word as well, nine in all for "Page
        // <<<#".
        QTest::newRow("p page too big") << QVariant(12345) << "@pPage <<<#p"
                                        << "#########";

        // Not a picture: the value's text.
        QTest::newRow("unknown kind") << QVariant("abc") << "@x5"
                                      << "abc";
        QTest::newRow("no at sign") << QVariant(12) << "n-7"
                                    << "12";
    }
    void format()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, picture);
        QFETCH(QString, expected);
        // The match is exact, so the blanks in front are part of what a row checks.
        QCOMPARE(Picture::format(value, picture), expected);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariant>("expected");

        // Fills the last column of refused rows. It is not compared there, since the test then
        // asks just for an invalid result.
        const QVariant bad;
        QTest::newRow("s cut") << "abcdef"
                               << "@s3" << true << QVariant("abc");
        QTest::newRow("s blank") << ""
                                 << "@s25" << true << QVariant("");
        // Blanks at either end belong to a text value, whereas the number rows below drop them.
        QTest::newRow("s keeps blanks") << " a "
                                        << "@S25" << true << QVariant(" a ");

        QTest::newRow("n grouped") << "1,234"
                                   << "@n-7" << true << i64(1234);
        QTest::newRow("n blanks and sign") << "  -1,234 "
                                           << "@n-7" << true << i64(-1234);
        QTest::newRow("n trailing sign") << "5-"
                                         << "@n-7" << true << i64(-5);
        QTest::newRow("n plus") << "+5"
                                << "@n12" << true << i64(5);
        // A blank entry is accepted as zero; it is not an error.
        QTest::newRow("n blank") << ""
                                 << "@n-7" << true << i64(0);
        QTest::newRow("n whole with zero fraction") << "12.00"
                                                    << "@n-7" << true << i64(12);
        // Typed fractions are refused under a whole-number picture, although format rounds such
        // values for display. Rounding here would silently change what was entered.
        QTest::newRow("n fraction refused") << "12.5"
                                            << "@n-7" << false << bad;
        QTest::newRow("n junk") << "12abc"
                                << "@n-7" << false << bad;
        // Refused although 1e5 is a whole number: digits, commas, sign and point are the accepted
        // forms.
        QTest::newRow("n exponent") << "1e5"
                                    << "@n-7" << false << bad;
        QTest::newRow("n two signs") << "--5"
                                     << "@n-7" << false << bad;
        // Twenty digits exceed the largest qint64, 9223372036854775807. The entry is refused and
        // not capped.
        QTest::newRow("n overflow") << "99999999999999999999"
                                    << "@n-14" << false << bad;
        QTest::newRow("N_12B blank") << "   "
                                     << "@N_12B" << true << i64(0);
        QTest::newRow("N_20B") << "98765432109"
                               << "@N_20B" << true << i64(98765432109);
        QTest::newRow("N30.9") << "1,234.5"
                               << "@N30.9" << true << QVariant(1234.5);
        // A picture with decimals gives a double even for a blank entry, and the type check holds
        // it to that.
        QTest::newRow("N30.9 blank") << ""
                                     << "@N30.9" << true << QVariant(0.0);
        QTest::newRow("N30.9 junk") << "1.2.3"
                                    << "@N30.9" << false << bad;

        QTest::newRow("d2") << "01/15/2000"
                            << "@d2" << true << QVariant(jan15());
        QTest::newRow("d2 short") << "1/15/2000"
                                  << "@D2" << true << QVariant(jan15());
        QTest::newRow("d2 two-digit 00") << "1/15/00"
                                         << "@d2" << true << QVariant(jan15());
        // Two-digit years split here: 49 becomes 2049, while 50 in the next row becomes 1950.
        QTest::newRow("d2 two-digit 49") << "1/15/49"
                                         << "@d2" << true << QVariant(Dates::fromMdy(1, 15, 2049));
        QTest::newRow("d2 two-digit 50") << "1/15/50"
                                         << "@d2" << true << QVariant(Dates::fromMdy(1, 15, 1950));
        QTest::newRow("d2 dashes") << "1-15-2000"
                                   << "@d2" << true << QVariant(jan15());
        QTest::newRow("d2 leap day") << "2/29/2000"
                                     << "@d2" << true << QVariant(Dates::fromMdy(2, 29, 2000));
        // Blank means no date, day number 0, and still counts as a successful parse.
        QTest::newRow("d2 blank") << " "
                                  << "@d2" << true << QVariant(Date(0));
        QTest::newRow("d2 month 13") << "13/45/2000"
                                     << "@d2" << false << bad;
        QTest::newRow("d2 no leap day") << "2/29/2001"
                                        << "@d2" << false << bad;
        // Three year digits are neither a short nor a full year, so no century is guessed.
        QTest::newRow("d2 three-digit year") << "1/15/200"
                                             << "@d2" << false << bad;
        // A real calendar date, but it lies before the first day of the count and so has no day
        // number.
        QTest::newRow("d2 before day 1") << "1/15/1700"
                                         << "@d2" << false << bad;
        QTest::newRow("d2 junk") << "tomorrow"
                                 << "@d2" << false << bad;
        // A missing year is not filled in from the current date.
        QTest::newRow("d2 two numbers") << "1/15"
                                        << "@d2" << false << bad;
        // Both ways of writing a date are accepted under either picture: names under d2 here,
        // numbers under d4 further down.
        QTest::newRow("d2 month name") << "January 15, 2000"
                                       << "@d2" << true << QVariant(jan15());
        QTest::newRow("d4") << "January 15, 2000"
                            << "@d4" << true << QVariant(jan15());
        // Checks several liberties at once: a short month name in lower case, a full stop, no
        // comma and a two-digit year.
        QTest::newRow("d4 short name") << "jan. 15 00"
                                       << "@d4" << true << QVariant(jan15());
        QTest::newRow("d4 numbers") << "1/15/2000"
                                    << "@d4" << true << QVariant(jan15());
        QTest::newRow("d4 bad name") << "Smarch 15, 2000"
                                     << "@d4" << false << bad;
        QTest::newRow("d4 bad day") << "February 30, 2000"
                                    << "@d4" << false << bad;
        QTest::newRow("d17") << "1/15/2000"
                             << "@d17" << true << QVariant(jan15());
        QTest::newRow("D17B two-digit") << "1/15/00"
                                        << "@D17B" << true << QVariant(jan15());
        QTest::newRow("D17B blank") << ""
                                    << "@D17B" << true << QVariant(Date(0));
        QTest::newRow("d17 bad") << "13/45/2000"
                                 << "@d17" << false << bad;

        QTest::newRow("t3") << "5:30PM"
                            << "@t3" << true << QVariant(halfPastFive());
        QTest::newRow("t3 24-hour") << "17:30"
                                    << "@t3" << true << QVariant(halfPastFive());
        QTest::newRow("t3 spaced lower") << "5:30 pm"
                                         << "@t3" << true << QVariant(halfPastFive());
        // The hour may stand alone when am or pm follows. A bare "5" is refused below, as nothing
        // marks it as a time.
        QTest::newRow("t3 hour only") << "5pm"
                                      << "@T3-B" << true << QVariant(Times::fromHms(17, 0));
        // 12 AM is hour 0, and the result is midnight's value 1 and not the 0 that a blank entry
        // gives.
        QTest::newRow("t3 midnight") << "12:00AM"
                                     << "@t3" << true << QVariant(Times::fromHms(0, 0));
        QTest::newRow("t3 noon") << "12:15PM"
                                 << "@t3" << true << QVariant(Times::fromHms(12, 15));
        // Typed seconds are kept in the value although this picture does not show them.
        QTest::newRow("t3 seconds") << "9:07:30"
                                    << "@t3" << true << QVariant(Times::fromHms(9, 7, 30));
        QTest::newRow("t3 blank") << ""
                                  << "@t3" << true << QVariant(Time(0));
        QTest::newRow("t3 13PM") << "13:00PM"
                                 << "@t3" << false << bad;
        QTest::newRow("t3 25h") << "25:00"
                                << "@t3" << false << bad;
        // Minutes beyond 59 are refused, not carried into the hour.
        QTest::newRow("t3 61 minutes") << "5:61PM"
                                       << "@t3" << false << bad;
        QTest::newRow("t3 bare number") << "5"
                                        << "@t3" << false << bad;
        QTest::newRow("t7") << "5:30 PM"
                            << "@t7" << true << QVariant(halfPastFive());
        QTest::newRow("t7 24-hour") << "17:30"
                                    << "@t7" << true << QVariant(halfPastFive());

        QTest::newRow("P formatted") << "(555) 123-4567"
                                     << "@P(###) ###-####P" << true << i64(5551234567);
        // The literals of the pattern may be left out altogether, leaving just the digits.
        QTest::newRow("P bare digits") << "5551234567"
                                       << "@P(###) ###-####P" << true << i64(5551234567);
        // The value is a number, so the zeros are gone; format puts them back, as the zip row of
        // its table shows.
        QTest::newRow("P leading zeros") << "00123"
                                         << "@P#####P" << true << i64(123);
        QTest::newRow("P blank") << ""
                                 << "@P#####PB" << true << i64(0);
        QTest::newRow("P letter in digit place") << "(555) 123-456X"
                                                 << "@P(###) ###-####P" << false << bad;
        // Neither bare digits nor the pattern as written: without its parentheses the text does
        // not match.
        QTest::newRow("P wrong literal") << "555 123 4567"
                                         << "@P(###) ###-####P" << false << bad;
        QTest::newRow("P too many digits") << "123456"
                                           << "@P#####P" << false << bad;
        QTest::newRow("p page") << "Page    7"
                                << "@pPage <<<#p" << true << i64(7);
        QTest::newRow("p page 1234") << "Page 1234"
                                     << "@pPage <<<#p" << true << i64(1234);

        // Here the two directions differ: format falls back to the value's text, but parse has no
        // rule to read by and refuses.
        QTest::newRow("unknown picture") << "abc"
                                         << "@x" << false << bad;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, picture);
        QFETCH(bool, ok);
        QFETCH(QVariant, expected);
        // Starts as the opposite of the expected outcome, so a parse that never sets the flag
        // fails the row.
        bool parsed = !ok;
        const QVariant result = Picture::parse(text, picture, &parsed);
        QCOMPARE(parsed, ok);
        QCOMPARE(result.isValid(), ok);
        if (ok) {
            // Comparing two QVariants can treat an int and a qint64 of equal value as the same, so
            // the stored type is checked on its own.
            QCOMPARE(result.typeId(), expected.typeId());
            QCOMPARE(result, expected);
        }
    }

    // What a picture shows, typed back, gives the value again.
    void roundTrip_data()
    {
        // Rows must hold values their picture shows in full. Anything cut, rounded or left out in
        // the text could not come back.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("picture");
        QTest::newRow("n-14") << i64(-1234567) << "@n-14";
        // Nine places hold all four decimals, so no digits are lost on the way.
        QTest::newRow("N30.9") << QVariant(-98765.4321) << "@N30.9";
        QTest::newRow("d2") << QVariant(Dates::fromMdy(2, 29, 1804)) << "@d2";
        QTest::newRow("d4") << QVariant(Dates::fromMdy(9, 30, 2031)) << "@d4";
        QTest::newRow("d17") << QVariant(Dates::fromMdy(12, 31, 1999)) << "@d17";
        // A whole minute, since seconds would be dropped from the text.
        QTest::newRow("t3") << QVariant(Times::fromHms(23, 59)) << "@t3";
        QTest::newRow("t7") << QVariant(Times::fromHms(0, 1)) << "@t7";
        // Eight digits for eight places: the text in between is "1 555-1234".
        QTest::newRow("P") << i64(15551234) << "@P# ###-####P";
        QTest::newRow("p") << i64(42) << "@pPage <<<#p";
    }
    void roundTrip()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, picture);
        bool ok = false;
        QCOMPARE(Picture::parse(Picture::format(value, picture), picture, &ok), value);
        QVERIFY(ok);
    }

    void kind_data()
    {
        QTest::addColumn<QString>("picture");
        // The expected letter is lower case whichever case the picture uses, and a null character
        // means the text is not a picture.
        QTest::addColumn<char>("expected");
        QTest::newRow("@s25") << "@s25" << 's';
        QTest::newRow("@S") << "@S" << 's';
        QTest::newRow("@S1000") << "@S1000" << 's';
        QTest::newRow("@n-7") << "@n-7" << 'n';
        QTest::newRow("@N_12B") << "@N_12B" << 'n';
        QTest::newRow("@N30.9") << "@N30.9" << 'n';
        QTest::newRow("@D17B") << "@D17B" << 'd';
        QTest::newRow("@d") << "@d" << 'd';
        QTest::newRow("@T3-B") << "@T3-B" << 't';
        QTest::newRow("@t7B") << "@t7B" << 't';
        QTest::newRow("@P phone") << "@P(###) ###-####P" << 'p';
        QTest::newRow("@p page") << "@pPage <<<#p" << 'p';
        QTest::newRow("@P blank") << "@P#####PB" << 'p';
        QTest::newRow("empty") << "" << '\0';
        QTest::newRow("@") << "@" << '\0';
        QTest::newRow("no at") << "s25" << '\0';
        QTest::newRow("@x") << "@x5" << '\0';
        // The whole picture must be understood: one stray character after the width makes it no
        // picture at all.
        QTest::newRow("@s junk") << "@s2x" << '\0';
        QTest::newRow("@n junk") << "@n7x" << '\0';
        // A point must be followed by the number of decimals.
        QTest::newRow("@n no places") << "@n7." << '\0';
        // A pattern has to end with the letter that opened it, optionally followed by a B as in
        // the row "@P blank".
        QTest::newRow("@P unclosed") << "@P###-####" << '\0';
    }
    void kind()
    {
        QFETCH(QString, picture);
        QFETCH(char, expected);
        QCOMPARE(Picture::kind(picture), expected);
    }

    void shortDateFormatHasFourYearDigits_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // The usual short format for this locale is M/d/yy, so the year has to be widened. Other
        // rows, such as en_GB, keep their own order and separators.
        QTest::newRow("en_US") << "en_US"
                               << "M/d/yyyy";
        QTest::newRow("de_DE") << "de_DE"
                               << "dd.MM.yyyy";
        QTest::newRow("en_GB") << "en_GB"
                               << "dd/MM/yyyy";
        QTest::newRow("ja_JP") << "ja_JP"
                               << "yyyy/MM/dd";
    }
    void shortDateFormatHasFourYearDigits()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(Picture::shortDateFormat(QLocale(locale)), expected);
    }
};

// The system date and time pictures follow the locale: pin one so the expected texts hold.
int main(int argc, char** argv)
{
    // Must come before the application object and any use of the system locale, as Qt takes the
    // locale from the environment. LC_ALL overrides the other LC_ variables, so settings of the
    // machine do not leak in.
    qputenv("LC_ALL", "en_US.UTF-8");
    qputenv("LANG", "en_US.UTF-8");
    QCoreApplication app(argc, argv);
    TstPicture test;
    // Returns the number of failed tests, so the exit code is 0 when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_picture.moc"
