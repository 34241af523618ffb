/*
 * Checks the date arithmetic, cell layout and click rules of CalendarGrid without opening a
 * window. steps() and layout() build a new grid for each table row and hitTest() calls static
 * functions, while clicks(), markerFollowsArrows() and startingDate() keep working on one grid, so
 * their calls depend on order: each one starts from the date and last click the one before left.
 * Expected dates are built with mdy() and today is a fixed date, so results do not change with the
 * day of the run. Columns count from Sunday as 1 and rows from 1, with 0 for a point outside.
 */
#include "calls/CalendarGrid.h"

#include <QTest>

using namespace kenby;

namespace {

enum class Step { NextMonth, PreviousMonth, NextYear, PreviousYear, Left, Right, Up, Down, Home };

// Turns a table value into one grid call and passes on its result, which steps() takes as "the
// working date moved". Up and Down are plain steps of seven days because a grid row is one week.
bool apply(CalendarGrid& grid, Step step)
{
    switch (step) {
    case Step::NextMonth:
        return grid.nextMonth();
    case Step::PreviousMonth:
        return grid.previousMonth();
    case Step::NextYear:
        return grid.nextYear();
    case Step::PreviousYear:
        return grid.previousYear();
    case Step::Left:
        return grid.moveDays(-1);
    case Step::Right:
        return grid.moveDays(1);
    case Step::Up:
        return grid.moveDays(-7);
    case Step::Down:
        return grid.moveDays(7);
    case Step::Home:
        return grid.goHome();
    }
    // Reached only for a value outside the enumeration. With no default label, a compiler can warn
    // when a new Step has no case.
    return false;
}

Date mdy(int m, int d, int y)
{
    return Dates::fromMdy(m, d, y);
}

// Handed to the grids as today. No table uses this date, so a grid that wrongly fell back on today
// would fail the comparison.
const Date kToday = mdy(6, 15, 2026);

} // namespace

// Needed to carry Step through the QVariant-based test table. The macro specialises a Qt template,
// so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Step)

class TestCalendarGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void steps_data();
    void steps();
    void layout_data();
    void layout();
    void hitTest_data();
    void hitTest();
    void clicks();
    void markerFollowsArrows();
    void startingDate();
};

void TestCalendarGrid::steps_data()
{
    QTest::addColumn<Date>("start");
    QTest::addColumn<Step>("step");
    QTest::addColumn<Date>("expected");

    // A month step keeps the day number and lets the excess run on instead of stopping at the
    // month's end: 31 February 2026 is three days past the 28th, so 3 March. In a leap year it is
    // two days past the 29th, so 2 March.
    QTest::newRow("31 Jan next month") << mdy(1, 31, 2026) << Step::NextMonth << mdy(3, 3, 2026);
    QTest::newRow("31 Jan next month, leap")
        << mdy(1, 31, 2024) << Step::NextMonth << mdy(3, 2, 2024);
    QTest::newRow("31 Mar previous month")
        << mdy(3, 31, 2026) << Step::PreviousMonth << mdy(3, 3, 2026);
    QTest::newRow("31 Mar previous month, leap")
        << mdy(3, 31, 2024) << Step::PreviousMonth << mdy(3, 2, 2024);
    // Year steps run over in the same way: 29 February 2025 does not exist and becomes 1 March.
    QTest::newRow("29 Feb next year") << mdy(2, 29, 2024) << Step::NextYear << mdy(3, 1, 2025);
    QTest::newRow("29 Feb previous year")
        << mdy(2, 29, 2024) << Step::PreviousYear << mdy(3, 1, 2023);
    QTest::newRow("January back to December")
        << mdy(1, 15, 2026) << Step::PreviousMonth << mdy(12, 15, 2025);
    QTest::newRow("December on to January")
        << mdy(12, 15, 2026) << Step::NextMonth << mdy(1, 15, 2027);
    QTest::newRow("right into next month") << mdy(1, 31, 2026) << Step::Right << mdy(2, 1, 2026);
    QTest::newRow("left into last month") << mdy(3, 1, 2026) << Step::Left << mdy(2, 28, 2026);
    QTest::newRow("left into last year") << mdy(1, 1, 2026) << Step::Left << mdy(12, 31, 2025);
    QTest::newRow("up a week") << mdy(3, 3, 2026) << Step::Up << mdy(2, 24, 2026);
    QTest::newRow("down a week") << mdy(1, 28, 2026) << Step::Down << mdy(2, 4, 2026);
    QTest::newRow("right in the month") << mdy(1, 14, 2026) << Step::Right << mdy(1, 15, 2026);
    // The grid cannot show months before 1801 or after 9999: such steps change nothing.
    QTest::newRow("before the first date") << mdy(1, 1, 1801) << Step::Left << mdy(1, 1, 1801);
    QTest::newRow("previous month of January 1801")
        << mdy(1, 15, 1801) << Step::PreviousMonth << mdy(1, 15, 1801);
    QTest::newRow("after the last date")
        << mdy(12, 31, 9999) << Step::NextYear << mdy(12, 31, 9999);
}

void TestCalendarGrid::steps()
{
    QFETCH(Date, start);
    QFETCH(Step, step);
    QFETCH(Date, expected);

    CalendarGrid grid(start, kToday);
    // A step must report true exactly when it changed the date. For the rows at the limits,
    // expected equals start, so the step has to return false.
    QCOMPARE(apply(grid, step), expected != start);
    QCOMPARE(grid.workingDate(), expected);
    // The grid always shows the working date's month, with the marker on it.
    QCOMPARE(grid.shownMonth(), Dates::month(expected));
    QCOMPARE(grid.shownYear(), Dates::year(expected));
    // Cells count from 1. Checking this first keeps cellPosition() from being asked about a date
    // the grid does not show.
    const int cell = grid.cellOf(expected);
    QVERIFY(cell > 0);
    QCOMPARE(grid.markerPosition(), CalendarGrid::cellPosition(cell));
}

void TestCalendarGrid::layout_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("firstColumn");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("sixthRow");

    // The 1st falls in column 7, so days 30 and 31 land in cells 36 and 37, the first two of the
    // sixth row. A month that ends sooner leaves the last column of this table blank.
    QTest::newRow("31 days from a Saturday (August 2026)") << 8 << 2026 << 7 << 31 << "30 31";
    QTest::newRow("31 days from a Friday (May 2026)") << 5 << 2026 << 6 << 31 << "31";
    QTest::newRow("leap February (2024)") << 2 << 2024 << 5 << 29 << "";
    QTest::newRow("February from a Sunday (2026)") << 2 << 2026 << 1 << 28 << "";
    // 1900 divides by 100 but not by 400, so February has 28 days; 2000 divides by 400 and has 29.
    QTest::newRow("century not a leap year (1900)") << 2 << 1900 << 5 << 28 << "";
    QTest::newRow("the year 2000 is a leap year") << 2 << 2000 << 3 << 29 << "";
    QTest::newRow("January 1801") << 1 << 1801 << 5 << 31 << "";
}

void TestCalendarGrid::layout()
{
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(int, firstColumn);
    QFETCH(int, days);
    QFETCH(QString, sixthRow);

    const CalendarGrid grid(mdy(month, 1, year), kToday);
    QCOMPARE(grid.firstColumn(), firstColumn);
    QCOMPARE(grid.daysInMonth(), days);
    for (int cell = 1; cell <= CalendarGrid::kCells; ++cell) {
        // Inverse of the layout: with the 1st in column 7, cell 7 gives day 1 and cell 37 day 31,
        // while cell 6 gives 0 and cell 38 gives 32. Those two lie outside the month and must have
        // date 0 and two blanks as text.
        const int d = cell - firstColumn + 1;
        const bool inMonth = d >= 1 && d <= days;
        QCOMPARE(grid.cellDate(cell), inMonth ? mdy(month, d, year) : 0);
        QCOMPARE(grid.cellText(cell),
                 inMonth ? QString::number(d).rightJustified(2, u' ') : QStringLiteral("  "));
    }
    const QString& text = grid.monthText();
    // Each cell takes three characters, a right-justified day and a separator, so cell c starts at
    // 3 * (c - 1) and a one-digit day stands one further on. For column 7 that is index 19. The
    // first '1' in the text is always the 1st.
    QCOMPARE(text.indexOf(u'1'), 3 * firstColumn - 2);
    QVERIFY(text.size() <= 111);
    // Row six begins after 35 cells of three characters, at index 105. Where the text is shorter,
    // mid() yields an empty string.
    QCOMPARE(text.mid(105), sixthRow);
    QCOMPARE(grid.markerPosition(), CalendarGrid::cellPosition(firstColumn));
}

void TestCalendarGrid::hitTest_data()
{
    QTest::addColumn<QPoint>("units");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");

    QTest::newRow("left of the grid") << QPoint(4, 30) << 0 << 1;
    QTest::newRow("first cell, corner") << QPoint(5, 27) << 1 << 1;
    // Columns are 12 units wide from x = 5 and rows 12 high from y = 27. So column 1 covers 5 to
    // 16 and row 1 covers 27 to 38; the next unit belongs to the next column or row.
    QTest::newRow("column 1 ends at 16") << QPoint(16, 38) << 1 << 1;
    QTest::newRow("column 2 starts past 16") << QPoint(17, 39) << 2 << 2;
    QTest::newRow("column 6 ends at 76") << QPoint(76, 86) << 6 << 5;
    QTest::newRow("column 7 from 77") << QPoint(77, 87) << 7 << 6;
    // Column 7 is one unit wider than the rest: it runs from 77 to 89, where 12 units would end at
    // 88.
    QTest::newRow("column 7 below 90") << QPoint(89, 98) << 7 << 6;
    QTest::newRow("right of the grid") << QPoint(90, 99) << 0 << 0;
    QTest::newRow("above the grid") << QPoint(50, 26) << 4 << 0;
}

void TestCalendarGrid::hitTest()
{
    QFETCH(QPoint, units);
    QFETCH(int, column);
    QFETCH(int, row);
    QCOMPARE(CalendarGrid::columnAt(units.x()), column);
    QCOMPARE(CalendarGrid::rowAt(units.y()), row);
}

void TestCalendarGrid::clicks()
{
    // August 2026 begins on a Saturday: the first row's Sunday cell is empty.
    CalendarGrid grid(mdy(8, 20, 2026), kToday);
    const QPoint emptyCell(10, 30);
    QCOMPARE(grid.click(emptyCell), CalendarGrid::Click::Missed);
    QCOMPARE(grid.workingDate(), mdy(8, 20, 2026));
    // A miss is not remembered as the last click. Otherwise the second click on the same empty
    // spot would count as a repeat and close the calendar.
    QCOMPARE(grid.lastClick(), QPoint());
    QCOMPARE(grid.click(emptyCell), CalendarGrid::Click::Missed);

    // 12 August: row 3, Wednesday.
    const QPoint twelfth(45, 55);
    // Here x = 45 is in column 4 and y = 55 in row 3, so cell 18; with the 1st in cell 7 that is
    // day 12.
    QCOMPARE(grid.click(twelfth), CalendarGrid::Click::Picked);
    QCOMPARE(grid.workingDate(), mdy(8, 12, 2026));
    QCOMPARE(grid.markerPosition(), QPoint(41, 51));
    QCOMPARE(grid.click(twelfth), CalendarGrid::Click::Close);
    QCOMPARE(grid.workingDate(), mdy(8, 12, 2026));

    // The same day at another position is a new first click.
    QCOMPARE(grid.click(twelfth + QPoint(1, 0)), CalendarGrid::Click::Picked);
    // What counts is the position of the latest click, not the date: the 12th is already chosen,
    // yet this point differs by one unit from the last.
    QCOMPARE(grid.click(twelfth), CalendarGrid::Click::Picked);

    // After a key moved the working date, a click where the last one was picks that cell again
    // instead of closing with a date the user did not click.
    QVERIFY(grid.moveDays(1));
    QCOMPARE(grid.click(twelfth), CalendarGrid::Click::Picked);
    QCOMPARE(grid.workingDate(), mdy(8, 12, 2026));

    // Below the sixth row, inside the clickable area: no date.
    QCOMPARE(grid.click(QPoint(10, 99)), CalendarGrid::Click::Missed);
    QCOMPARE(grid.click(QPoint(10, 99)), CalendarGrid::Click::Missed);
    QCOMPARE(grid.workingDate(), mdy(8, 12, 2026));
}

void TestCalendarGrid::markerFollowsArrows()
{
    // Friday 14 August 2026: row 3, column 6.
    CalendarGrid grid(mdy(8, 14, 2026), kToday);
    // Column 6 starts at 5 + 5 * 12 = 65 and row 3 at 27 + 2 * 12 = 51. The later positions follow
    // from the same sum.
    QCOMPARE(grid.markerPosition(), QPoint(65, 51));
    grid.moveDays(1);
    QCOMPARE(grid.markerPosition(), QPoint(77, 51));
    grid.moveDays(1); // past Saturday to the next row's Sunday
    QCOMPARE(grid.markerPosition(), QPoint(5, 63));
    grid.moveDays(-1);
    QCOMPARE(grid.markerPosition(), QPoint(77, 51));
    grid.moveDays(-7);
    QCOMPARE(grid.markerPosition(), QPoint(77, 39));
    grid.moveDays(14);
    QCOMPARE(grid.markerPosition(), QPoint(77, 63));
    grid.moveDays(9); // 31 August, Monday of the sixth row
    QCOMPARE(grid.workingDate(), mdy(8, 31, 2026));
    QCOMPARE(grid.markerPosition(), QPoint(17, 87));
}

void TestCalendarGrid::startingDate()
{
    CalendarGrid none(0, kToday);
    QCOMPARE(none.startingDate(), kToday);
    QCOMPARE(none.workingDate(), kToday);
    QCOMPARE(none.shownMonth(), 6);

    CalendarGrid grid(mdy(2, 29, 2024), kToday);
    grid.nextMonth();
    grid.moveDays(40);
    grid.nextYear();
    // Home returns to the date the grid was opened with, however many steps came between.
    QVERIFY(grid.goHome());
    QCOMPARE(grid.workingDate(), mdy(2, 29, 2024));
    QCOMPARE(grid.shownMonth(), 2);
    QVERIFY(grid.goToday(kToday));
    QCOMPARE(grid.workingDate(), kToday);
    // Already on today, so nothing moves and the result is false, as for the steps.
    QVERIFY(!grid.goToday(kToday));

    // A start no grid can show (a corrupt field) opens on today.
    QCOMPARE(CalendarGrid(-5, kToday).workingDate(), kToday);
    QCOMPARE(CalendarGrid(mdy(1, 1, 10000), kToday).workingDate(), kToday);
}

// The grid needs no widgets, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestCalendarGrid)
#include "tst_calendar.moc"
