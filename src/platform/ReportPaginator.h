#pragma once

#include "platform/ReportDefinition.h"

#include <QHash>
#include <QVariant>

#include <functional>
#include <memory>

namespace kenby {

// A record's values by the names the report's items give ("PEO:FullName").
using ReportValues = QHash<QString, QVariant>;

// Lays a report's records out on pages: page header and footer on every page, a group header
// before the first record of each group and a group footer after its last, detail bands across
// and down the report area, growing memos that lengthen their band and break across pages.
// Records are fed one at a time, so a run can paginate in batches.
class ReportPaginator {
public:
    // Takes each page once it is finished, instead of the paginator keeping it.
    using PageSink = std::function<void(ReportPage&& page)>;

    explicit ReportPaginator(ReportDefinition definition);
    ~ReportPaginator();
    ReportPaginator(const ReportPaginator&) = delete;
    ReportPaginator& operator=(const ReportPaginator&) = delete;

    // A value for the whole report (today's date, the chosen list), looked up when a record
    // has no value of that name.
    void setValue(const QString& name, const QVariant& value);
    // With a sink, a page goes to it as soon as the next page opens (the last one at finish()),
    // so that no more than the page being laid out is held: a report of a million people fits
    // in the memory of one page.
    void setPageSink(PageSink sink) { m_sink = std::move(sink); }
    void addRecord(const ReportValues& record);
    // Closes the last group (and hands the last page to the sink). Further records start a new
    // run of pages.
    void finish();
    // Pages opened so far.
    int pageCount() const { return m_pageCount; }

    const ReportDefinition& definition() const { return m_def; }
    const QList<ReportPage>& pages() const { return m_pages; }
    QList<ReportPage> takePages();
    int records() const { return m_records; }

    // A text cut to what fits in width (thousandths of an inch) in a font.
    static QString fitted(const QString& text, const ReportFont& font, double width);
    // A text broken into lines of at most width, at spaces where it can.
    static QStringList wrapped(const QString& text, const ReportFont& font, double width);

private:
    struct Placement;
    void placeBand(const ReportBand& band, const ReportValues& record, bool keepWithDetail);
    void placeDetail(const ReportValues& record);
    void openPage();
    void placeFixed(const ReportPageBand& band, const ReportValues& record);
    void placeItem(const ReportItem& item, const ReportBand& band, QPoint origin, int dy,
                   const ReportValues& record, QList<PlacedItem>& out);
    QString textOf(const ReportItem& item, const ReportValues& record) const;
    QVariant valueOf(const QString& name, const ReportValues& record) const;
    int areaBottom() const { return m_def.area.y() + m_def.area.height(); }

    ReportDefinition m_def;
    ReportValues m_values;
    PageSink m_sink;
    QList<ReportPage> m_pages;
    bool m_pageOpen = false;
    int m_y = 0;      // where the next band goes on the open page
    int m_column = 0; // the next detail cell in the current row
    bool m_inGroup = false;
    QString m_groupKey;
    ReportValues m_last; // the previous record, for the group footer
    int m_records = 0;
    int m_pageCount = 0;
};

} // namespace kenby
