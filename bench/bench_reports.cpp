/*
 * Times reports from card file to laid-out pages, and from pages to PDF or screen, setting the
 * timings beside a cheaper run over the same data: a plain read of the rows, or a bare painter
 * drawing the same texts. A job hands each finished page to a sink, which appends it to a spool;
 * the renderer then takes pages from that spool. The sink has to be set before the job runs, and
 * the card file is fetched before any stopwatch or memory baseline so that preparing it is not
 * charged to the report.
 */
#include "Bench.h"
#include "Generator.h"

#include "data/Database.h"
#include "data/Records.h"
#include "platform/DateTime.h"
#include "platform/ReportPages.h"
#include "reports/ReportJob.h"
#include "widgets/ReportRenderer.h"

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace kenby;
using namespace kenby::bench;

namespace {

// Both the number of people generated and the row count the reference read is checked against.
constexpr int kMembers = 10000;

// 10,000 people, every one a member of the list "Bench".
Database& labelFile()
{
    // Built by the lambda on the first call and held until the program exits, so later calls
    // return the same open database.
    static std::unique_ptr<Database> db = [] {
        const QString path = scratch(QStringLiteral("labels.tps"));
        // Removed first so that nothing from an earlier run is counted among the members.
        QFile::remove(path);
        auto opened = Database::open(path);
        CardFileSize size;
        size.people = kMembers;
        size.lists = 0;
        size.phonesEvery = 0;
        size.callsEvery = 0;
        generateCardFile(*opened.db, size);
        // One transaction spans the list and all its members, so the inserts are not committed one
        // by one.
        Transaction t(*opened.db);
        List list;
        list.ListName = "Bench";
        opened.db->insert(list);
        for (const People& p : opened.db->select<People>()) {
            // The reference query joins on last name, first name and number together, so all three
            // are copied unchanged; a member whose copy differed would drop out of that join.
            Members m;
            m.ListName = "Bench";
            m.CustomerNum = p.CustomerNumber;
            m.LastName = p.LastName;
            m.FirstName = p.FirstName;
            m.CompanyName = p.CompanyName;
            opened.db->insert(m);
        }
        t.commit();
        return std::move(opened.db);
    }();
    return *db;
}

// The name has to match the list that labelFile() stores, or the job would select other members
// than the reference reads.
ReportJob::Selection benchList()
{
    ReportJob::Selection s;
    s.listName = QStringLiteral("Bench");
    return s;
}

} // namespace

KENBY_BENCH(reports_labels)
{
    Database& db = labelFile();
    const int today = Dates::fromMdy(6, 15, 2026);

    // Reference for the pagination: reading the same members with their people, nothing laid out.
    Stopwatch readWatch;
    {
        Query q(db, QStringLiteral(
                        "SELECT p.FullName, p.CompanyLine1, p.CompanyLine2, p.CompanyLine3, "
                        "p.CompanyLine4, p.CompanyLine5 FROM Members m JOIN People p ON "
                        "p.LastName = m.LastName COLLATE KENBY AND p.FirstName = m.FirstName "
                        "COLLATE KENBY AND p.CustomerNumber = m.CustomerNum AND p.CustomerNumber "
                        "<> 0 WHERE m.ListName = ? COLLATE KENBY AND (m.ListName <> '' OR "
                        "m.LastName <> '' OR m.FirstName <> '') ORDER BY m.ListName COLLATE KENBY, "
                        "m.LastName COLLATE "
                        "KENBY, m.FirstName COLLATE KENBY, m._id"));
        q.bind(1, QStringLiteral("Bench"));
        int rows = 0;
        QString sink;
        // Every column is fetched as text, so the reference pays for the values and not just for
        // stepping over rows.
        while (q.next()) {
            for (int c = 0; c < 6; ++c)
                sink = q.text(c);
            ++rows;
        }
        // Another count means the join lost or doubled members and readMs no longer covers the
        // same rows. It is only printed; the comparison below still runs.
        if (rows != kMembers)
            std::printf("  (reference read %d rows)\n", rows);
    }
    const double readMs = readWatch.ms();

    Stopwatch pageWatch;
    auto job = ReportJob::create(QStringLiteral("Print5160CoLabels"), db, benchList(), today);
    ReportPages spool = ReportPages::spooled();
    job->setPageSink([&](ReportPage&& p) { spool.append(p); });
    job->runToEnd();
    const double pageMs = pageWatch.ms();
    // Read back after pageMs is taken, so this is not part of the pagination time. Page numbers
    // start at 1, and a page that cannot be read becomes an empty one. Holding the pages in memory
    // also keeps spool reads out of the bare PDF reference.
    QList<ReportPage> pages;
    int items = 0;
    for (int n = 1; n <= spool.count(); ++n) {
        pages << spool.page(n).value_or(ReportPage{});
        items += int(pages.last().items.size());
    }
    report(QStringLiteral("paginate 5160 labels for %1 members (%2 pages)")
               .arg(job->records())
               .arg(pages.size()),
           pageMs, 1000);
    compare(QStringLiteral("  the same, against reading the same rows with their people"), pageMs,
            readMs, 10);

    // Reference for the rendering: a bare PDF writer drawing the same texts at the same places.
    const QString refPath = scratch(QStringLiteral("reference.pdf"));
    Stopwatch refWatch;
    {
        // The inner block ends the painter and then the writer before refMs is read, so finishing
        // the PDF is timed too.
        QPdfWriter writer(refPath);
        writer.setResolution(1200);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        QPainter painter(&writer);
        // Item positions are in thousandths of an inch: 1000 units times 1.2 give 1200 dots, one
        // inch at this resolution.
        painter.scale(1.2, 1.2);
        QFont font(QStringLiteral("Liberation Sans"));
        // Undoes the scale for the font: 9 * 1000 / 1200 is 7.5 points, which the factor 1.2
        // brings back to 9.
        font.setPointSizeF(9 * 1000.0 / writer.logicalDpiY());
        painter.setFont(font);
        for (int n = 0; n < pages.size(); ++n) {
            if (n > 0)
                writer.newPage();
            // drawText places the baseline at the given point, so 120 thousandths of an inch are
            // added to the item's top edge.
            for (const PlacedItem& i : pages[n].items)
                painter.drawText(QPointF(i.rect.x(), i.rect.y() + 120), i.text);
        }
    }
    const double refMs = refWatch.ms();

    const QString path = scratch(QStringLiteral("labels.pdf"));
    Stopwatch pdfWatch;
    // Takes the spool and not the list in memory, so reading the pages back is part of this time.
    ReportRenderer::writePdf(path, job->definition(), spool);
    const double pdfMs = pdfWatch.ms();
    report(QStringLiteral("render them to PDF (%1 text items, %2 KB)")
               .arg(items)
               .arg(QFile(path).size() / 1024),
           pdfMs, 5000);
    compare(QStringLiteral("  the same, against a bare PDF writer drawing the same texts"), pdfMs,
            refMs, 1.5);
}

// A report of every person, as the preview prepares it: the pages spooled as they are laid out.
// The memory it takes, and the time per page laid out and per page turned in the preview.
static void listingOfEveryone(const char* procedure, int people, double memoryLimitMb)
{
    Database& db = sharedCardFile(people);
    const double before = residentMb();
    double grownPeak = 0;
    Stopwatch w;
    auto job =
        ReportJob::create(QString::fromLatin1(procedure), db, {}, Dates::fromMdy(6, 15, 2026));
    ReportPages spool = ReportPages::spooled();
    job->setPageSink([&](ReportPage&& p) { spool.append(p); });
    job->start();
    // Memory is sampled after each step and the highest growth kept; a rise that comes and goes
    // within one step is not seen.
    while (!job->done()) {
        job->step(1000);
        grownPeak = std::max(grownPeak, residentMb() - before);
    }
    const double ms = w.ms();
    const int pages = spool.count();
    // Reference: the shell reading the same people in the same order.
    const double shell =
        shellMs(db.path(), QStringLiteral("SELECT * FROM People ORDER BY \"_key_LastName\", "
                                          "\"_key_CompanyName\", \"_key_Title\", "
                                          "\"_key_FirstName\", _id;\n"));
    compare(QStringLiteral("%1: lay out %2 people (%3 pages)")
                .arg(QLatin1String(procedure))
                .arg(job->records())
                .arg(pages),
            ms, shell, 40);
    // Both sides are divided by the same page count, so the ratio equals the one above; max keeps
    // an empty report from dividing by zero.
    compare(QStringLiteral("  the same, per page"), ms / std::max(1, pages),
            shell / std::max(1, pages), 40);
    reportMemory(QStringLiteral("  memory grown while preparing the preview (%1 MB spooled)")
                     .arg(spool.spooledBytes() / (1024 * 1024)),
                 grownPeak, memoryLimitMb);

    // A page turn in the preview: the page read back from the spool and painted at screen size,
    // against a bare painter drawing the same texts at the same places.
    QImage screen(816, 1056, QImage::Format_RGB32);
    const int turns = std::min(pages, 200);
    QList<ReportPage> shown;
    Stopwatch turnWatch;
    // Spreads the turns evenly from first page to last: with 1000 pages and 200 turns, i = 0 gives
    // page 1, i = 1 gives 1 + 999 / 199 = 6, and i = 199 gives page 1000. The product is 64-bit so
    // a long report cannot overflow it.
    for (int i = 0; i < turns; ++i) {
        // Pages from all over the report, as the last-page button and the page keys reach them.
        const int n = 1 + int(qint64(i) * (pages - 1) / std::max(1, turns - 1));
        const std::optional<ReportPage> page = spool.page(n);
        screen.fill(Qt::white);
        QPainter painter(&screen);
        if (page)
            ReportRenderer::paintPage(painter, *page, 96);
        // Twenty pages are enough for the reference, which cycles through them; keeping all 200
        // would hold more in memory.
        if (i < 20 && page)
            shown << *page;
    }
    const double turnMs = turnWatch.ms() / std::max(1, turns);
    Stopwatch refWatch;
    for (int i = 0; i < turns; ++i) {
        const ReportPage& page = shown.at(i % std::max<qsizetype>(1, shown.size()));
        screen.fill(Qt::white);
        QPainter painter(&screen);
        // 1000 units times 0.096 are 96 pixels, matching the 96 passed to paintPage and the 816 by
        // 1056 image, which is Letter at that density.
        painter.scale(0.096, 0.096);
        QFont font(QStringLiteral("Liberation Sans"));
        // At 96 dpi this is 93.75 points, which the scale brings back to 9.
        font.setPointSizeF(9 * 1000.0 / screen.logicalDpiY());
        painter.setFont(font);
        for (const PlacedItem& item : page.items)
            painter.drawText(QPointF(item.rect.x(), item.rect.y() + 120), item.text);
    }
    const double refMs = refWatch.ms() / std::max(1, turns);
    compare(QStringLiteral("  turn to a page in the preview, against painting its texts bare"),
            turnMs, refMs, 3);
}

KENBY_BENCH(reports_listing_everyone)
{
    // 1,000,000 people take minutes to generate: run when asked for.
    const bool large = !qEnvironmentVariableIsEmpty("KENBY_BENCH_LARGE");
    if (!large)
        std::printf("  (set KENBY_BENCH_LARGE=1 for the listing of 1,000,000 people)\n");
    // The memory limit is 100 MB for either size, so memory that grew with the number of people
    // would show up in the larger run.
    listingOfEveryone("PhoneListAll", large ? 1000000 : 100000, 100);
}

KENBY_BENCH(reports_address_cards)
{
    Database& db = sharedCardFile();
    const double before = residentMb();
    Stopwatch w;
    auto job =
        ReportJob::create(QStringLiteral("PrintInfoByLName"), db, {}, Dates::fromMdy(6, 15, 2026));
    ReportPages spool = ReportPages::spooled();
    job->setPageSink([&](ReportPage&& p) { spool.append(p); });
    job->runToEnd();
    const double ms = w.ms();
    // Read once after the run, while the spool still exists: what remains held, not the peak that
    // listingOfEveryone samples.
    const double grown = residentMb() - before;
    // Reference: the shell reading the same people in the same order.
    const double shell = shellMs(db.path(),
                                 QStringLiteral("SELECT * FROM People ORDER BY LastName, "
                                                "CompanyName, Title, FirstName;\n"),
                                 {QStringLiteral("-batch")});
    compare(QStringLiteral("paginate address cards of %1 people (%2 pages)")
                .arg(job->records())
                .arg(spool.count()),
            ms, shell, 40);
    reportMemory(QStringLiteral("  memory grown while spooling them for the preview"), grown, 100);
}
