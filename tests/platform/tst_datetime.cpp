/*
 * Checks the conversions between integer day numbers or times and Qt's QDate and QTime, in both
 * directions where a round trip is possible. Qt Test runs each slot once per row of its matching
 * _data slot, so a new case is normally just a new row. The tests share no state and can run in
 * any order.
 */
#include "platform/DateTime.h"

#include <QDate>
#include <QTest>

#include <limits>

using namespace kenby;

class TestDateTime : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dayNumbers_data();
    void dayNumbers();
    void overflow_data();
    void overflow();
    void weekday();
    void times();
    void extremeDays_data();
    void extremeDays();
    void timesPastTheDay_data();
    void timesPastTheDay();
};

void TestDateTime::dayNumbers_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("number");
    QTest::newRow("1 Jan 1801") << 1 << 1 << 1801 << 4;
    QTest::newRow("1 Jan 2003") << 1 << 1 << 2003 << 73783;
    // Day 0 of the count; 1 Jan 1801 falls four days later, hence 4 above.
    QTest::newRow("28 Dec 1800") << 12 << 28 << 1800 << 0;
}

void TestDateTime::dayNumbers()
{
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, year);
    QFETCH(int, number);
    QCOMPARE(Dates::fromMdy(month, day, year), number);
    // Number 0 stands for no date and converts to a null QDate, so the way back is checked only
    // for positive numbers.
    if (number > 0) {
        QCOMPARE(Dates::month(number), month);
        QCOMPARE(Dates::day(number), day);
        QCOMPARE(Dates::year(number), year);
        QCOMPARE(Dates::toQDate(number), QDate(year, month, day));
        QCOMPARE(Dates::fromQDate(QDate(year, month, day)), number);
    }
}

void TestDateTime::overflow_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("year");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("30 Feb 2003") << 2 << 30 << 2003 << QDate(2003, 3, 2);
    QTest::newRow("29 Feb 2003") << 2 << 29 << 2003 << QDate(2003, 3, 1);
    QTest::newRow("29 Feb 2004") << 2 << 29 << 2004 << QDate(2004, 2, 29);
    QTest::newRow("month 13") << 13 << 1 << 2003 << QDate(2004, 1, 1);
    // Month 0 is the month before January, so the year steps back as well.
    QTest::newRow("month 0") << 0 << 15 << 2003 << QDate(2002, 12, 15);
    // Day 0 is the day before the 1st, here the last of February in a leap year.
    QTest::newRow("day 0") << 3 << 0 << 2004 << QDate(2004, 2, 29);
    QTest::newRow("31 Apr") << 4 << 31 << 2026 << QDate(2026, 5, 1);
}

void TestDateTime::overflow()
{
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, year);
    QFETCH(QDate, expected);
    QCOMPARE(Dates::toQDate(Dates::fromMdy(month, day, year)), expected);
}

void TestDateTime::weekday()
{
    QCOMPARE(Dates::weekday(4), 4);                            // 1 Jan 1801 was a Thursday
    QCOMPARE(Dates::weekday(Dates::fromMdy(12, 20, 2026)), 0); // a Sunday
    QCOMPARE(Dates::toQDate(0), QDate());
    QCOMPARE(Dates::fromQDate(QDate()), 0);
}

void TestDateTime::times()
{
    // Midnight is 1, not 0, which leaves 0 free to mean no time.
    QCOMPARE(Times::fromHms(0, 0), 1);
    // The last argument is in hundredths: 63015 seconds give 6301500, plus 50, plus 1 for
    // midnight, so t is 6301551.
    const Time t = Times::fromHms(17, 30, 15, 50);
    QCOMPARE(Times::hours(t), 17);
    QCOMPARE(Times::minutes(t), 30);
    QCOMPARE(Times::seconds(t), 15);
    QCOMPARE(Times::toQTime(t), QTime(17, 30, 15, 500));
    QCOMPARE(Times::fromQTime(QTime(17, 30, 15, 500)), t);
    QCOMPARE(Times::toQTime(0), QTime());
}

void TestDateTime::extremeDays_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("lowest") << std::numeric_limits<int>::min();
    // QDate has no year 0, yet the number must still survive the trip through it.
    QTest::newRow("year 0") << Dates::fromMdy(6, 1, 0);
    QTest::newRow("year -1") << Dates::fromMdy(12, 31, -1);
    // Days before day 0 count downwards; this one is -302.
    QTest::newRow("1 Mar 1800") << Dates::fromMdy(3, 1, 1800);
    QTest::newRow("day 1") << 1;
    QTest::newRow("highest") << std::numeric_limits<int>::max();
}

// Every day number, stored by anyone, converts both ways without overflow.
void TestDateTime::extremeDays()
{
    QFETCH(int, number);
    QCOMPARE(Dates::fromMdy(Dates::month(number), Dates::day(number), Dates::year(number)), number);
    QCOMPARE(Dates::fromQDate(Dates::toQDate(number)), number);
}

void TestDateTime::timesPastTheDay_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QTime>("expected");
    QTest::newRow("last hundredth of the day") << 8640000 << QTime(23, 59, 59, 990);
    // Whole days are dropped: 8640001 - 1 is exactly one day of hundredths, leaving 0:00.
    QTest::newRow("a day after midnight") << 8640001 << QTime(0, 0);
    // Found by fuzzing the name form's stored update time: (t - 1) * 10 overflowed an int.
    QTest::newRow("last before overflow") << 214748365 << QTime(20, 31, 23, 640);
    // (214748366 - 1) * 10 is 2147483650 milliseconds, just above the int limit of 2147483647; the
    // row above gives 2147483640 and still fits.
    QTest::newRow("first overflow") << 214748366 << QTime(20, 31, 23, 650);
    QTest::newRow("fuzz 1") << 1000000000 << QTime(17, 46, 39, 990);
    QTest::newRow("highest") << std::numeric_limits<int>::max() << QTime(13, 13, 56, 460);
}

void TestDateTime::timesPastTheDay()
{
    QFETCH(int, stored);
    QFETCH(QTime, expected);
    QCOMPARE(Times::toQTime(stored), expected);
}

QTEST_GUILESS_MAIN(TestDateTime)
#include "tst_datetime.moc"
