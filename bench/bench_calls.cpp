#include "Bench.h"
#include "Generator.h"

#include "calls/AlarmList.h"
#include "calls/CallList.h"
#include "context/AppContext.h"
#include "data/Database.h"
#include "platform/Clock.h"
#include "platform/FileChooser.h"
#include "platform/ProfileFile.h"
#include "platform/Prompter.h"

#include <QCoreApplication>

#include <algorithm>

using namespace kenby;
using namespace kenby::bench;

namespace {

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// What the windows receive over the shared card file, on a day the generated calls fall around.
struct Context {
    explicit Context(int people)
        : ctx{sharedCardFile(people), ini, prompter, files, clock, Globals{}}
    {
    }
    ScriptedPrompter prompter;
    ScriptedFileChooser files;
    FixedClock clock{Dates::fromMdy(6, 15, 2026), 0};
    ProfileFile ini{scratch(QStringLiteral("calls.ini"))};
    AppContext ctx;
};

// The first screenful, as the list paints it.
void showFirstRows(const BrowseList* list)
{
    const QAbstractItemModel* m = list->model();
    for (int r = 0; r < std::min(10, m->rowCount()); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            (void)m->data(m->index(r, c));
}

void measure(int people)
{
    Context c(people);
    const QString path = c.ctx.db.path();
    const Date today = c.clock.today();

    // The call list's ten-second reread: the due calls, counted, and the first rows shown.
    CallList calls(c.ctx);
    QList<double> refresh;
    for (int i = 0; i < 5; ++i) {
        Stopwatch w;
        calls.refresh();
        showFirstRows(calls.list());
        refresh << w.ms();
    }
    const QString callSql =
        QStringLiteral("SELECT count(*) FROM People WHERE NextCall <> 0 AND NextCall <= %1;\n"
                       "SELECT _id, FullName, NextCall, CompanyName, OfficePhone, CallPurpose "
                       "FROM People WHERE NextCall <> 0 AND NextCall <= %1 "
                       "ORDER BY NextCall, LastName, _id LIMIT 10;\n")
            .arg(CallList::callEnd(today));
    const double callShell = shellMs(path, callSql.repeated(5)) / 5;
    // The reread runs on the window's timer: it must stay well inside one frame's hitch, whatever
    // the shell takes for its count and first rows (printed for comparison).
    report(QStringLiteral("call list reread, %1 due of %2 people (median; shell %3 ms)")
               .arg(calls.callCount())
               .arg(people)
               .arg(callShell, 0, 'f', 2),
           median(refresh), 50);

    // A reminder window's tick: the bounds, the reread and the count.
    AlarmList birthdays(c.ctx, birthdayDesign());
    c.ctx.globals.GloAlarmShowing = QStringLiteral("Yes"); // no message in a benchmark
    QList<double> ticks;
    for (int i = 0; i < 5; ++i) {
        Stopwatch w;
        birthdays.tick();
        showFirstRows(birthdays.list());
        ticks << w.ms();
    }
    const AlarmBounds b = AlarmBounds::on(today);
    const QString alarmSql =
        QStringLiteral("SELECT count(*) FROM People WHERE BDayDayOfYear BETWEEN %1 AND %2;\n"
                       "SELECT _id, LastName, FirstName, Birthday, CompanyName FROM People "
                       "WHERE BDayDayOfYear BETWEEN %1 AND %2 "
                       "ORDER BY BDayDayOfYear, LastName, _id LIMIT 10;\n")
            .arg(b.low)
            .arg(b.high);
    const double alarmShell = shellMs(path, alarmSql.repeated(5)) / 5;
    report(QStringLiteral("birthday reminder tick, %1 listed of %2 people (median; shell %3 ms)")
               .arg(birthdays.listed())
               .arg(people)
               .arg(alarmShell, 0, 'f', 2),
           median(ticks), 50);
}

} // namespace

KENBY_BENCH(calls)
{
    measure(100000);
}
