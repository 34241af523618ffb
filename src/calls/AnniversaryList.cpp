/*
 * Supplies the anniversary settings for the shared AlarmList window and registers a factory that
 * builds it on request.
 */
#include "calls/AlarmList.h"

#include "context/AppContext.h"
#include "context/ProcedureRegistry.h"

namespace kenby {

namespace {

// This name must equal the design's procedure text, because a closing window starts its
// replacement by that text.
const ProcedureRegistrar registrar("AnniversaryList", [](AppContext& ctx) -> QWidget* {
    return new AlarmList(ctx, anniversaryDesign());
});

} // namespace

const AlarmDesign& anniversaryDesign()
{
    // Static because AlarmList keeps only a reference to it. Values follow AlarmDesign's field
    // order, and swapped strings would still compile. 15333 hundredths become 153330 ms, so ten
    // snoozed ticks last about 26 minutes.
    static const AlarmDesign design{
        "AnniversaryList",
        "Anniversary List",
        "AnnivDayOfYear",
        "Anniversary",
        "51L(1)M~Last Name~@s35@42L(2)|M~First Name~@s20@48C(2)|M*~Anniversary~@d2@"
        "80L(2)|M~Company Name~@s40@",
        QPoint(220, 220),
        15333,
        "Anniversary List",
        "List of Anniversaries that are upcoming (within 5\ndays) and just past (within the last 2 "
        "days)",
        "AnnivCount",
        "Anniversaries listed",
        "Number of Anniversaries listed",
        "Kenby Anniversaries",
        "         New Anniversaries to review...|  |         Please acknowledge or postpone...",
        "         The Anniversary list window can not be closed.|  |         However, it can be "
        "minimized using the minimize button|         here, as well as on the titlebar of the "
        "Alarms window.",
        {&Globals::anniversariesOn, &Globals::GloAnnivSnooze, &Globals::GloAnnivMinimize},
    };
    return design;
}

} // namespace kenby
