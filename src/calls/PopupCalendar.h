#pragma once

#include "calls/CalendarGrid.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;

namespace kenby {

class Clock;

// The modal month calendar from which a date is picked with the mouse or the keyboard.
class PopupCalendar : public QDialog {
    Q_OBJECT

public:
    // Opens the picker over `parent` and waits. `start` 0 opens on today. The caption is the title
    // without trailing spaces, "Calendar" when it is blank. Returns the picked date, or nothing
    // when the user cancels ("&Cancel", Esc): callers keep the field as it was then.
    static std::optional<Date> run(const QString& title, Date start, const Clock& clock,
                                   QWidget* parent = nullptr);

    PopupCalendar(const QString& title, Date start, const Clock& clock, QWidget* parent = nullptr);

    const CalendarGrid& grid() const { return m_grid; }
    // What the picker answered when it closed; nothing while it is open or after a cancel.
    std::optional<Date> result() const { return m_result; }

    // Pressing a control the calendar names.
    void pressOk();
    void pressCancel();
    void pressToday();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing the window by other means (its close box) answers the working date.
    void reject() override;

private:
    bool handleKey(QKeyEvent* event);
    void mouseDown(QMouseEvent* event);
    void finish(std::optional<Date> result);
    void refresh();

    const Clock& m_clock;
    CalendarGrid m_grid;
    std::optional<Date> m_result;
    bool m_cancelled = false;
    QLabel* m_workingDate = nullptr;
    QWidget* m_region = nullptr;
    QWidget* m_marker = nullptr;
};

} // namespace kenby
