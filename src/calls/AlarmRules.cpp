#include "calls/AlarmRules.h"

#include "context/Globals.h"
#include "platform/Clock.h"
#include "widgets/BrowseModel.h"

namespace kenby {

namespace {

constexpr int kDaysBack = 3;
constexpr int kDaysAhead = 6;
constexpr int kYearEndFromDay = 28; // of December
constexpr int kNewYearDays = 5;     // 1 to 5 January

} // namespace

AlarmBounds AlarmBounds::on(Date today)
{
    AlarmBounds b;
    b.today = today - Dates::fromMdy(1, 1, Dates::year(today)) + 1;
    b.low = b.today > kDaysBack ? b.today - kDaysBack : 1;
    b.high = b.today + kDaysAhead;
    b.yearEnd = Dates::month(today) == 12 && Dates::day(today) >= kYearEndFromDay;
    return b;
}

bool AlarmBounds::admits(int dayOfYear) const
{
    if (dayOfYear >= low && dayOfYear <= high)
        return true;
    return yearEnd && dayOfYear != 0 && dayOfYear <= kNewYearDays;
}

QString AlarmBounds::condition(const QString& column)
{
    // The same test as admits(), as two ranges the day's index serves; neither holds 0 (no
    // date), and the second is empty outside the last days of the year. The values come from
    // values().
    return QStringLiteral("%1 BETWEEN ? AND ? OR %1 BETWEEN ? AND ?").arg(column);
}

QVariantList AlarmBounds::values() const
{
    return {low, high, 1, yearEnd ? kNewYearDays : 0};
}

AlarmUrgency alarmUrgency(int dayOfYear, const AlarmBounds& bounds)
{
    // Day numbers only: from 28 December on, the January days listed count as due.
    if (dayOfYear <= bounds.today)
        return AlarmUrgency::Due;
    if (dayOfYear == bounds.today + 1)
        return AlarmUrgency::Tomorrow;
    return AlarmUrgency::Later;
}

RowColours alarmColours(AlarmUrgency urgency)
{
    const QColor blue = RowColours::fromBgr(0xFF0000);
    const QColor red = RowColours::fromBgr(0x0000FF);
    const QColor yellow = RowColours::fromBgr(0x00FFFF);
    const QColor white = RowColours::fromBgr(0xFFFFFF);
    switch (urgency) {
    case AlarmUrgency::Due:
        // Selected, the date stays on red but turns white: blue on red would look unselected and
        // read poorly.
        return {blue, red, white, red};
    case AlarmUrgency::Tomorrow:
        return {blue, yellow, yellow, blue};
    case AlarmUrgency::Later:
        break;
    }
    return {};
}

AlarmState::AlarmState(Globals& globals, const Clock& clock, const AlarmSwitches& switches)
    : m_globals(globals)
    , m_clock(clock)
    , m_switches(switches)
{
}

AlarmBounds AlarmState::bounds() const
{
    return AlarmBounds::on(m_clock.today());
}

qint32 AlarmState::snooze() const
{
    return m_globals.*m_switches.snooze;
}

AlarmState::Opening AlarmState::open(qint64 count)
{
    m_alarmDate = m_clock.today();
    Opening o;
    o.minimize = m_globals.*m_switches.minimize == 1;
    o.hide = !(m_globals.*m_switches.active)() || count == 0;
    return o;
}

AlarmState::Tick AlarmState::tick(qint64 count)
{
    Tick t;
    const bool active = (m_globals.*m_switches.active)();
    qint32& snooze = m_globals.*m_switches.snooze;
    const Date today = m_clock.today();

    // A new day makes the reminder due again, as at start-up; otherwise a program left running
    // past midnight without an answer for the day before would never remind again.
    if (today > m_alarmDate) {
        m_alarmDate = today;
        snooze = 0;
    }

    if (today != m_alarmDate) {
        // Answered for today: the list follows, the reminder waits for tomorrow.
        if (!active || count == 0)
            t.show = Show::Hide;
        snooze = 0;
        return t;
    }
    if (!active) {
        t.show = Show::Hide;
        return t;
    }
    if (count == 0)
        t.show = Show::Hide;
    else if (snooze < 1)
        t.show = Show::Show;

    if (count > 0 && m_globals.GloAlarmShowing == "No" && snooze < 1) {
        m_globals.GloAlarmShowing = QStringLiteral("Yes");
        t.remind = true;
    } else {
        --snooze;
    }
    return t;
}

void AlarmState::answer(Answer answer)
{
    m_globals.GloAlarmShowing = QStringLiteral("No");
    qint32& snooze = m_globals.*m_switches.snooze;
    if (answer == Answer::Ok) {
        m_alarmDate = m_clock.today() + 1;
        snooze = 0;
    } else {
        m_alarmDate = m_clock.today();
        snooze = kSnoozeTicks;
    }
}

} // namespace kenby
