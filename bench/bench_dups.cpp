#include "Bench.h"
#include "Generator.h"

#include "data/Database.h"
#include "data/Duplicates.h"

#include <QMap>

#include <algorithm>
#include <cstdio>

using namespace kenby;
using namespace kenby::bench;

namespace {

// The same grouping done by plain SQL: folded surname with first initial, each e-mail address,
// the last seven digits of each phone. It folds less (no accents, no word order) and scores
// nothing, so it is the floor of the work.
QString groupingScript()
{
    const QString digits = QStringLiteral(
        "substr(replace(replace(replace(replace(replace(%1,' ',''),'-',''),'(',''),')',''),'+',''),"
        "-7)");
    QString script = QStringLiteral(
        "SELECT lower(LastName)||'|'||lower(substr(FirstName,1,1)) k, count(*) FROM People "
        "GROUP BY k HAVING count(*) > 1;\n");
    for (const char* e : {"EmailAddress", "Email2"})
        script += QStringLiteral("SELECT lower(%1), count(*) FROM People WHERE %1 <> '' GROUP BY 1 "
                                 "HAVING count(*) > 1;\n")
                      .arg(QLatin1String(e));
    for (const char* p : {"OfficePhone", "MobilePhone", "HomePhone"})
        script += QStringLiteral("SELECT %1 k, count(*) FROM People WHERE %2 <> '' GROUP BY k "
                                 "HAVING count(*) > 1;\n")
                      .arg(digits.arg(QLatin1String(p)), QLatin1String(p));
    return script;
}

} // namespace

KENBY_BENCH(duplicates)
{
    Database& db = sharedCardFile(100000);
    QList<double> ours;
    QList<Duplicates::Candidate> found;
    double grown = 0;
    for (int i = 0; i < 3; ++i) {
        found.clear();
        found.squeeze();
        const double before = residentMb();
        Stopwatch w;
        found = Duplicates::find(db);
        ours << w.ms();
        // The first run also fills the engine's page cache: the last one tells what the pairs keep.
        grown = residentMb() - before;
    }
    QMap<QString, int> byReason;
    for (const auto& c : std::as_const(found))
        ++byReason[c.reasonText()];
    for (auto it = byReason.cbegin(); it != byReason.cend(); ++it)
        std::printf("  (%d pairs by %s)\n", it.value(), qPrintable(it.key()));
    std::sort(ours.begin(), ours.end());
    const double shell = shellMs(db.path(), groupingScript());
    std::printf("  (%lld candidate pairs)\n", static_cast<long long>(found.size()));
    compare(QStringLiteral("duplicates of 100,000 people vs sqlite3 grouping"), ours[1], shell,
            2.0);
    report(QStringLiteral("duplicates of 100,000 people"), ours[1], 2000);
    // The pairs found hold ids, not people: what the result keeps, at most.
    reportMemory(QStringLiteral("memory kept by the pairs of 100,000 people"), grown, 100);
}
