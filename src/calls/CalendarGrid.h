#pragma once

#include "platform/DateTime.h"

#include <QPoint>
#include <QString>

#include <array>

namespace kenby {

// The month grid of the date picker, without any window: the working date, the 6 x 7 cells of
// its month, the marker box and the mouse hit-test, all in dialog units.
class CalendarGrid {
public:
    static constexpr int kRows = 6;
    static constexpr int kColumns = 7;
    static constexpr int kCells = kRows * kColumns;
    static constexpr int kCellSize = 12; // the cells and the marker box are 12 x 12 units

    // Dates the grid can show: a month before 1801 would need day numbers below 1.
    static Date firstDate();
    static Date lastDate();

    // `start` is the date to open on; outside the range above (0 included) it opens on `today`.
    CalendarGrid(Date start, Date today);

    Date workingDate() const { return m_working; }
    Date startingDate() const { return m_starting; }
    int shownMonth() const { return m_month; }
    int shownYear() const { return m_year; }
    int firstColumn() const { return m_firstColumn; } // 1 Sunday to 7 Saturday
    int daysInMonth() const { return m_daysInMonth; }

    // Cells are numbered from 1, row by row, Sunday first; an empty cell holds 0.
    Date cellDate(int cell) const;
    static QPoint cellPosition(int cell);
    // The cell holding a date of the shown month, or 0.
    int cellOf(Date date) const;
    // The day numbers as one text, three characters per cell, each number right-aligned in the
    // first two; the 1st stands in the cell of its weekday.
    const QString& monthText() const { return m_monthText; }
    // The two characters of a cell in the month text (blank for an empty cell).
    QString cellText(int cell) const;
    QPoint markerPosition() const { return m_marker; }
    QPoint lastClick() const { return m_lastClick; }

    // Each of these returns whether the working date changed. A step that would leave the range
    // of dates the grid can show changes nothing.
    bool setWorkingDate(Date date);
    bool goToday(Date today) { return setWorkingDate(today); }
    bool goHome() { return setWorkingDate(m_starting); }
    // Month and year steps keep the day of the month; a day past the new month's end carries
    // into the month after (31 January plus one month is 3 March, or 2 March in a leap year).
    bool previousMonth();
    bool nextMonth();
    bool previousYear();
    bool nextYear();
    bool moveDays(int days);

    enum class Click {
        Missed, // no date under the mouse: nothing changes, and the next click starts afresh
        Picked, // the date under the mouse became the working date
        Close,  // a second mouse-down where the last one picked a date: close with it
    };
    // A mouse-down at a position in dialog units.
    Click click(QPoint units);

    // The column (1 to 7) or row (1 to 6) under a position in dialog units, 0 outside the grid.
    static int columnAt(int x);
    static int rowAt(int y);

private:
    void build();

    Date m_starting = 0;
    Date m_working = 0;
    int m_month = 0;
    int m_year = 0;
    int m_firstColumn = 1;
    int m_daysInMonth = 0;
    std::array<Date, kCells> m_cells{};
    QString m_monthText;
    QPoint m_marker;
    QPoint m_lastClick;
};

} // namespace kenby
