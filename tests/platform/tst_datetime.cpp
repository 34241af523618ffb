#include "platform/DateTime.h"

#include <QDate>
#include <QTest>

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
};

void TestDateTime::dayNumbers_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("number");
    QTest::newRow("1 Jan 1801") << 1 << 1 << 1801 << 4;
    QTest::newRow("1 Jan 2003") << 1 << 1 << 2003 << 73783;
    QTest::newRow("28 Dec 1800") << 12 << 28 << 1800 << 0;
}

void TestDateTime::dayNumbers()
{
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, year);
    QFETCH(int, number);
    QCOMPARE(Dates::fromMdy(month, day, year), number);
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
    QTest::newRow("month 0") << 0 << 15 << 2003 << QDate(2002, 12, 15);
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
    QCOMPARE(Times::fromHms(0, 0), 1);
    const Time t = Times::fromHms(17, 30, 15, 50);
    QCOMPARE(Times::hours(t), 17);
    QCOMPARE(Times::minutes(t), 30);
    QCOMPARE(Times::seconds(t), 15);
    QCOMPARE(Times::toQTime(t), QTime(17, 30, 15, 500));
    QCOMPARE(Times::fromQTime(QTime(17, 30, 15, 500)), t);
    QCOMPARE(Times::toQTime(0), QTime());
}

QTEST_GUILESS_MAIN(TestDateTime)
#include "tst_datetime.moc"
