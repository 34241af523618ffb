#pragma once

#include "platform/DateTime.h"

#include <QColor>
#include <QString>
#include <QVariantList>

namespace kenby {

class Clock;
struct Globals;
struct RowColours;

// Which days of the year a reminder list admits on a given day: from three days back (never
// before 1 January) to six days ahead, and from 28 to 31 December also 1 to 5 January.
struct AlarmBounds {
    int today = 0; // today's day of the year, 1 January = 1
    int low = 0;
    int high = 0;
    bool yearEnd = false; // 28 to 31 December

    static AlarmBounds on(Date today);
    bool admits(int dayOfYear) const;

    // The list's condition over a People day-of-year column ("t.BDayDayOfYear") and its values.
    static QString condition(const QString& column);
    QVariantList values() const;
};

// Colours of a listed row's date column, by its day of the year against today's.
enum class AlarmUrgency { Due, Tomorrow, Later };
AlarmUrgency alarmUrgency(int dayOfYear, const AlarmBounds& bounds);
RowColours alarmColours(AlarmUrgency urgency);

// The globals one reminder window reads and writes.
struct AlarmSwitches {
    bool (Globals::*active)() const; // the reminder is switched on
    qint32 Globals::*snooze;
    qint32 Globals::*minimize;
};

// The reminder rules of one window, without the window: what to do when it opens, at each timer
// tick and when the reminder is answered. The window reads the list, passes its count in, and
// shows, hides or reminds as told.
class AlarmState {
public:
    enum class Show { Keep, Hide, Show };
    enum class Answer { Ok, Snooze };

    AlarmState(Globals& globals, const Clock& clock, const AlarmSwitches& switches);

    AlarmBounds bounds() const;
    Date alarmDate() const { return m_alarmDate; }
    qint32 snooze() const;

    struct Opening {
        bool minimize = false;
        bool hide = false;
    };
    // The window opens: the reminder may come today.
    Opening open(qint64 count);

    struct Tick {
        Show show = Show::Keep;
        bool remind = false; // the reminder is on screen from now (GloAlarmShowing is "Yes")
    };
    Tick tick(qint64 count);

    // The reminder was answered. Ok: silent until tomorrow (the window is restored and shown);
    // Snooze: back at the eleventh tick (the window is shown).
    void answer(Answer answer);

    static constexpr qint32 kSnoozeTicks = 10;

private:
    Globals& m_globals;
    const Clock& m_clock;
    AlarmSwitches m_switches;
    Date m_alarmDate = 0; // VarAlarmDate: the day on which the reminder may come
};

} // namespace kenby
