/*
 * Supplies the texts, column format and settings that turn the shared AlarmList window into a
 * birthday window, and registers a factory under the name "BirthdayList". The factory hands
 * birthdayDesign() to a new AlarmList, so what sets this window apart is data here, not a
 * subclass.
 */
#include "calls/AlarmList.h"

#include "context/AppContext.h"
#include "context/ProcedureRegistry.h"

namespace kenby {

namespace {

const ProcedureRegistrar registrar("BirthdayList", [](AppContext& ctx) -> QWidget* {
    return new AlarmList(ctx, birthdayDesign());
});

} // namespace

const AlarmDesign& birthdayDesign()
{
    // Built on the first call and then kept for the life of the program, so the reference returned
    // stays valid for the windows that use it.
    static const AlarmDesign design{
        "BirthdayList",
        "Birthday List",
        "BDayDayOfYear",
        "Birthday",
        "51L(2)M~Last Name~@s35@42L(2)|M~First Name~@s20@50L(2)|*~Birthday~C@d2@"
        "80L(2)|M~Company Name~@s40@",
        QPoint(1, 220),
        13000,
        "Upcoming Birthdays",
        "List of Birthdays that are upcoming (within 5\ndays) and just past (within the last 2 "
        "days)",
        "BDayCount",
        "Birthdays",
        "Number of birthdays listed",
        "Kenby Birthdays",
        "         New Birthdays to review...|  |         Please acknowledge or postpone...",
        "         The Birthday list window can not be closed.|  |         However, it can be "
        "minimized using the minimize button|         here, as well as on the titlebar of the "
        "Alarms window.",
        {&Globals::birthdaysOn, &Globals::GloBDaySnooze, &Globals::GloBDayMinimize},
    };
    return design;
}

} // namespace kenby
