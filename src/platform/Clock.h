#pragma once

#include "platform/DateTime.h"

namespace kenby {

// The one source of "now", so that tests can set the day for alarms, backups and stamps.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Date today() const = 0;
    virtual Time now() const = 0;
};

class SystemClock final : public Clock {
public:
    Date today() const override;
    Time now() const override;
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(Date day = 0, Time time = 0)
        : m_day(day)
        , m_time(time)
    {
    }
    Date today() const override { return m_day; }
    Time now() const override { return m_time; }
    void set(Date day, Time time = 0)
    {
        m_day = day;
        m_time = time;
    }

private:
    Date m_day;
    Time m_time;
};

} // namespace kenby
