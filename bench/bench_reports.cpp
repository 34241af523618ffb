#include "Bench.h"
#include "Generator.h"

#include "data/Database.h"
#include "data/Records.h"
#include "platform/DateTime.h"
#include "reports/ReportJob.h"
#include "widgets/ReportRenderer.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>

using namespace kenby;
using namespace kenby::bench;

namespace {

constexpr int kMembers = 10000;

// 10,000 people, every one a member of the list "Bench".
Database& labelFile()
{
    static std::unique_ptr<Database> db = [] {
        const QString path = scratch(QStringLiteral("labels.tps"));
        QFile::remove(path);
        auto opened = Database::open(path);
        CardFileSize size;
        size.people = kMembers;
        size.lists = 0;
        size.phonesEvery = 0;
        size.callsEvery = 0;
        generateCardFile(*opened.db, size);
        Transaction t(*opened.db);
        List list;
        list.ListName = "Bench";
        opened.db->insert(list);
        for (const People& p : opened.db->select<People>()) {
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
        while (q.next()) {
            for (int c = 0; c < 6; ++c)
                sink = q.text(c);
            ++rows;
        }
        if (rows != kMembers)
            std::printf("  (reference read %d rows)\n", rows);
    }
    const double readMs = readWatch.ms();

    Stopwatch pageWatch;
    auto job = ReportJob::create(QStringLiteral("Print5160CoLabels"), db, benchList(), today);
    job->runToEnd();
    const double pageMs = pageWatch.ms();
    const QList<ReportPage> pages = job->takePages();
    int items = 0;
    for (const ReportPage& p : pages)
        items += int(p.items.size());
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
        QPdfWriter writer(refPath);
        writer.setResolution(1200);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        QPainter painter(&writer);
        painter.scale(1.2, 1.2);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSizeF(9 * 1000.0 / writer.logicalDpiY());
        painter.setFont(font);
        for (int n = 0; n < pages.size(); ++n) {
            if (n > 0)
                writer.newPage();
            for (const PlacedItem& i : pages[n].items)
                painter.drawText(QPointF(i.rect.x(), i.rect.y() + 120), i.text);
        }
    }
    const double refMs = refWatch.ms();

    const QString path = scratch(QStringLiteral("labels.pdf"));
    Stopwatch pdfWatch;
    ReportRenderer::writePdf(path, job->definition(), pages);
    const double pdfMs = pdfWatch.ms();
    report(QStringLiteral("render them to PDF (%1 text items, %2 KB)")
               .arg(items)
               .arg(QFile(path).size() / 1024),
           pdfMs, 5000);
    compare(QStringLiteral("  the same, against a bare PDF writer drawing the same texts"), pdfMs,
            refMs, 1.5);
}

KENBY_BENCH(reports_address_cards)
{
    Database& db = sharedCardFile();
    const double before = residentMb();
    Stopwatch w;
    auto job =
        ReportJob::create(QStringLiteral("PrintInfoByLName"), db, {}, Dates::fromMdy(6, 15, 2026));
    job->runToEnd();
    const double ms = w.ms();
    const double grown = residentMb() - before;
    // Reference: the shell reading the same people in the same order.
    const double shell = shellMs(db.path(),
                                 QStringLiteral("SELECT * FROM People ORDER BY LastName, "
                                                "CompanyName, Title, FirstName;\n"),
                                 {QStringLiteral("-batch")});
    compare(QStringLiteral("paginate address cards of %1 people (%2 pages)")
                .arg(job->records())
                .arg(job->pages().size()),
            ms, shell, 40);
    reportMemory(QStringLiteral("  pages of the address cards held for the preview"), grown, 600);
}
