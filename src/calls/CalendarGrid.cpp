/*
 * Works out a month calendar as plain data: which date stands in which cell, where the marker goes
 * and what a mouse press means. The working date drives everything. A change goes through
 * setWorkingDate(), which rebuilds the cells and text when the month or year differs and otherwise
 * just moves the marker; click() sets the date itself, since a cell holds a date of the shown
 * month. Cells count from 1, and 0 stands for no cell or no date throughout.
 */
#include "calls/CalendarGrid.h"

namespace kenby {

namespace {

// Top-left corners of the columns and rows, two digits each.
constexpr const char* kColumnX = "05172941536577";
constexpr const char* kRowY = "273951637587";

int twoDigits(const char* digits, int index)
{
    // Index 2 of the column string reads characters 4 and 5, "29", and gives 29.
    return (digits[2 * index] - '0') * 10 + (digits[2 * index + 1] - '0');
}

} // namespace

Date CalendarGrid::firstDate()
{
    return Dates::fromMdy(1, 1, 1801);
}

Date CalendarGrid::lastDate()
{
    return Dates::fromMdy(12, 31, 9999);
}

CalendarGrid::CalendarGrid(Date start, Date today)
{
    const auto inRange = [](Date d) { return d >= firstDate() && d <= lastDate(); };
    m_starting = inRange(start) ? start : today;
    // Reached when today was the fallback and is itself out of range.
    if (!inRange(m_starting))
        m_starting = firstDate(); // a clock out of range: show something sane rather than garbage
    m_working = m_starting;
    build();
}

Date CalendarGrid::cellDate(int cell) const
{
    return cell >= 1 && cell <= kCells ? m_cells[cell - 1] : 0;
}

QPoint CalendarGrid::cellPosition(int cell)
{
    if (cell < 1 || cell > kCells)
        return {};
    const int n = cell - 1;
    // Cell 10 gives n = 9: column index 2 and row index 1, so the corner is (29, 39).
    return {twoDigits(kColumnX, n % kColumns), twoDigits(kRowY, n / kColumns)};
}

int CalendarGrid::cellOf(Date date) const
{
    for (int i = 0; i < kCells; ++i) {
        // Without the test for 0, asking for date 0 would find the first empty cell.
        if (m_cells[i] != 0 && m_cells[i] == date)
            return i + 1;
    }
    return 0;
}

QString CalendarGrid::cellText(int cell) const
{
    if (cell < 1 || cell > kCells)
        return {};
    // The text ends with the last day, so later cells get a short or empty piece, which is padded
    // to two blanks.
    return m_monthText.mid(3 * (cell - 1), 2).leftJustified(2, u' ');
}

void CalendarGrid::build()
{
    m_month = Dates::month(m_working);
    m_year = Dates::year(m_working);
    const Date first = Dates::fromMdy(m_month, 1, m_year);
    // The last day is the day before the next month's first. December asks for month 13, so this
    // relies on fromMdy() carrying into the next year.
    m_daysInMonth = Dates::day(Dates::fromMdy(m_month + 1, 1, m_year) - 1);
    m_firstColumn = Dates::weekday(first) + 1;

    m_cells.fill(0);
    QString text;
    for (int d = 1; d <= m_daysInMonth; ++d) {
        // The highest cell used is 7 + 31 - 1 = 37, within the 42.
        const int cell = m_firstColumn + d - 1;
        m_cells[cell - 1] = first + d - 1;
        text += QString::number(d).rightJustified(3, u' ');
        if (m_cells[cell - 1] == m_working)
            m_marker = cellPosition(cell);
    }
    qsizetype lead = 0;
    while (lead < text.size() && text.at(lead) == u' ')
        ++lead;
    // Puts the 1 in the second character of its cell: with the 1st in column 4, ten blanks precede
    // it, and cell 4 covers characters 9 to 11.
    m_monthText = QString(3 * m_firstColumn - 2, u' ') + text.mid(lead);
}

bool CalendarGrid::setWorkingDate(Date date)
{
    if (date < firstDate() || date > lastDate() || date == m_working)
        return false;
    m_working = date;
    // The last click named a cell whose date may no longer be the working one: a click there
    // now is a first click, not the second half of a double-click.
    m_lastClick = {};
    if (Dates::month(date) != m_month || Dates::year(date) != m_year)
        build();
    else
        m_marker = cellPosition(cellOf(date));
    return true;
}

bool CalendarGrid::previousMonth()
{
    const int day = Dates::day(m_working);
    if (m_month == 1)
        return setWorkingDate(Dates::fromMdy(12, day, m_year - 1));
    return setWorkingDate(Dates::fromMdy(m_month - 1, day, m_year));
}

bool CalendarGrid::nextMonth()
{
    return setWorkingDate(Dates::fromMdy(m_month + 1, Dates::day(m_working), m_year));
}

bool CalendarGrid::previousYear()
{
    return setWorkingDate(Dates::fromMdy(m_month, Dates::day(m_working), m_year - 1));
}

bool CalendarGrid::nextYear()
{
    return setWorkingDate(Dates::fromMdy(m_month, Dates::day(m_working), m_year + 1));
}

bool CalendarGrid::moveDays(int days)
{
    return setWorkingDate(m_working + days);
}

CalendarGrid::Click CalendarGrid::click(QPoint units)
{
    // A null point means no click to pair with; (0, 0) lies outside the grid, so no pick can leave
    // it behind. The match is on the exact unit, so another spot in the same cell picks again.
    if (!m_lastClick.isNull() && units == m_lastClick)
        return Click::Close;
    m_lastClick = units;
    const int column = columnAt(units.x());
    const int row = rowAt(units.y());
    const int cell = column && row ? (row - 1) * kColumns + column : 0;
    const Date date = cellDate(cell);
    if (date == 0) {
        m_lastClick = {};
        return Click::Missed;
    }
    // Set directly, because setWorkingDate() would clear the click just remembered and Close could
    // not follow.
    m_working = date;
    m_marker = cellPosition(cell);
    return Click::Picked;
}

int CalendarGrid::columnAt(int x)
{
    if (x < 5 || x >= 90)
        return 0;
    if (x <= 16)
        return 1;
    // x = 89 gives 72 / 12 + 2 = 8, which the limit brings back to column 7.
    return qMin(kColumns, (x - 17) / 12 + 2);
}

int CalendarGrid::rowAt(int y)
{
    if (y < 27 || y > 98)
        return 0;
    if (y <= 38)
        return 1;
    return (y - 39) / 12 + 2;
}

} // namespace kenby
