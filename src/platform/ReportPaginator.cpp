/*
 * Lays out a report's records on pages. addRecord() places the group bands that a change of group
 * value calls for, then the detail, through placeBand() or, for cells side by side, directly
 * through placeItem(). m_y and m_column hold the place reached on the open page; openPage() resets
 * both and fills the fixed page header and footer. With a sink, a page is handed on when the next
 * one opens; without one, pages collect until takePages(). finish() must follow the last record,
 * as it places the last group's footer and hands the sink its last page.
 */
#include "platform/ReportPaginator.h"

#include "platform/FontTable.h"
#include "platform/Picture.h"

#include <QFontMetricsF>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kenby {

QFont ReportFont::toQFont() const
{
    QFont f;
    f.setFamilies(FontTable::installedFamilies(family));
    f.setStyleHint(FontTable::styleHint(family));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    // Unhinted glyphs scale exactly, so the text measured here is the text printed at any size.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

namespace {

// Metrics in thousandths of an inch: measured against a device of 1000 dots per inch.
const QFontMetricsF& metrics(const ReportFont& font)
{
    struct Entry {
        ReportFont font;
        QFontMetricsF metrics;
    };
    // A one-pixel image serves only to carry the resolution: 39370 dots per metre is 1000 per
    // inch, so a 10 point font measures about 139 units (10/72 inch).
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_Mono);
        image.setDotsPerMeterX(39370); // 1000 per inch
        image.setDotsPerMeterY(39370);
        return image;
    }();
    // The reference returned points into this vector, and push_back may move its entries. Use it
    // before asking for the metrics of another font.
    static std::vector<Entry> cache;
    for (const Entry& e : cache)
        if (e.font == font)
            return e.metrics;
    cache.push_back({font, QFontMetricsF(font.toQFont(), &device)});
    return cache.back().metrics;
}

QString withoutTrailingSpaces(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    s.truncate(n);
    return s;
}

// The longest start of text that fits in width.
qsizetype fittingLength(const QFontMetricsF& m, const QString& text, double width)
{
    // Binary search in which the first lo characters are known to fit. Rounding mid up is what
    // ends it: with lo 3 and hi 4, mid must be 4, as 3 would set lo to 3 again for ever. The 0.5
    // of tolerance is the same as in fitted() and wrapped(), so text they find too wide is really
    // cut.
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (m.horizontalAdvance(text.left(mid)) <= width + 0.5)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

} // namespace

// One item of a band before its place on a page is known; placeBand() sorts these from top to
// bottom and then decides where the page breaks.
struct ReportPaginator::Placement {
    int localY; // within the band, after growth
    int height;
    PlacedItem item; // rect relative to the band's origin
};

ReportPaginator::ReportPaginator(ReportDefinition definition)
    : m_def(std::move(definition))
{
}

ReportPaginator::~ReportPaginator() = default;

void ReportPaginator::setValue(const QString& name, const QVariant& value)
{
    m_values.insert(name, value);
}

// Text that is too wide is cut at the last character that fits, and blanks left at the cut are
// dropped.
QString ReportPaginator::fitted(const QString& text, const ReportFont& font, double width)
{
    const QFontMetricsF& m = metrics(font);
    if (m.horizontalAdvance(text) <= width + 0.5)
        return text;
    return withoutTrailingSpaces(text.left(fittingLength(m, text, width)));
}

// Fills lines word by word, starting a new one when the next word would pass the width. Runs of
// blanks between words become one. Blank lines inside the text stay as empty strings, so they
// still count toward the memo's height; those at the end are removed.
QStringList ReportPaginator::wrapped(const QString& text, const ReportFont& font, double width)
{
    const QFontMetricsF& m = metrics(font);
    QStringList lines;
    QString source = text;
    // Pairs are replaced first, as otherwise "\r\n" would turn into two line breaks.
    source.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    source.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& paragraph : source.split(QLatin1Char('\n'))) {
        // A paragraph's leading spaces are part of the text (an indented line of a memo); the
        // spaces between words and at the end are where it breaks.
        qsizetype indent = 0;
        while (indent < paragraph.size() && paragraph.at(indent) == QLatin1Char(' '))
            ++indent;
        QString line;
        bool any = false;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString candidate = !any             ? paragraph.left(indent) + word
                                      : line.isEmpty() ? word
                                                       : line + QLatin1Char(' ') + word;
            any = true;
            if (m.horizontalAdvance(candidate) <= width + 0.5) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                lines << line;
            line = word;
            // A word wider than the box is broken where it must be.
            while (line.size() > 1 && m.horizontalAdvance(line) > width + 0.5) {
                // At least one character is taken each time, so the loop ends even when the width
                // holds none. What remains in line is then filled up with the words that follow.
                const qsizetype n = std::max<qsizetype>(1, fittingLength(m, line, width));
                lines << line.left(n);
                line = line.mid(n);
            }
        }
        if (any)
            lines << line;
        else
            lines << QString();
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A record's own field hides a report-wide value of the same name. A name found in neither gives a
// null value, which textOf() turns into empty text.
QVariant ReportPaginator::valueOf(const QString& name, const ReportValues& record) const
{
    const auto it = record.constFind(name);
    if (it != record.constEnd())
        return it.value();
    return m_values.value(name);
}

QString ReportPaginator::textOf(const ReportItem& item, const ReportValues& record) const
{
    if (item.field.isEmpty())
        return item.text;
    const QVariant v = valueOf(item.field, record);
    if (v.isNull())
        return {};
    if (item.picture.isEmpty())
        return withoutTrailingSpaces(v.toString());
    return withoutTrailingSpaces(Picture::format(v, item.picture));
}

// Appends the item at origin plus its own offset, with dy added downwards. Lines and boxes are
// placed as they are; text is first cut to its room, and text that comes out empty adds nothing.
void ReportPaginator::placeItem(const ReportItem& item, const ReportBand& band, QPoint origin,
                                int dy, const ReportValues& record, QList<PlacedItem>& out)
{
    PlacedItem p;
    p.kind = item.kind;
    p.font = item.font;
    p.align = item.align;
    p.fill = item.fill;
    p.outline = item.outline;
    const int x = origin.x() + item.x;
    const int y = origin.y() + item.y + dy;
    if (item.kind != ReportItemKind::Text) {
        p.rect = QRect(x, y, item.width, item.height);
        out.append(p);
        return;
    }
    const int bandWidth = band.width ? band.width : m_def.area.width();
    // Without a width, text may run to the band's right edge. At x 7000 in a band 7500 wide the
    // room is 500, and text measuring 431.2 gets a rectangle 432 wide.
    const double room = item.width > 0 ? item.width : std::max(0, bandWidth - item.x);
    p.text = fitted(textOf(item, record), item.font, room);
    if (p.text.isEmpty())
        return;
    const QFontMetricsF& m = metrics(item.font);
    const int w = item.width > 0 ? item.width
                                 : std::min(int(std::ceil(m.horizontalAdvance(p.text))), int(room));
    const int h = item.height > 0 ? item.height : int(std::ceil(m.height()));
    p.rect = QRect(x, y, w, h);
    out.append(p);
}

// Hands the previous page to the sink before starting the next, so with a sink at most the open
// page stays in memory.
void ReportPaginator::openPage()
{
    if (m_sink && m_pageOpen && !m_pages.isEmpty())
        m_sink(m_pages.takeLast());
    ReportPage page;
    page.number = ++m_pageCount;
    m_pages.append(page);
    m_pageOpen = true;
    m_y = m_def.area.y();
    m_column = 0;
    // Must be set before the fixed bands are placed, or they would show the number of the page
    // before.
    m_values.insert(QLatin1String(ReportValue::kPage), page.number);
    placeFixed(m_def.pageHeader, m_last);
    placeFixed(m_def.pageFooter, m_last);
}

void ReportPaginator::placeFixed(const ReportPageBand& fixed, const ReportValues& record)
{
    for (const ReportItem& item : fixed.band.items)
        placeItem(item, fixed.band, fixed.pos, 0, record, m_pages.last().items);
}

// Works in three steps: wrap the memos to learn how tall the band becomes, open a page if it does
// not fit, then place its parts from top to bottom. keepWithDetail asks for room for one detail
// band as well, so that a group header does not stand alone at the foot of a page.
void ReportPaginator::placeBand(const ReportBand& band, const ReportValues& record,
                                bool keepWithDetail)
{
    // Leaving here also keeps an open row of cells open, so cells run on across a group break that
    // has no header or footer.
    if (band.isEmpty())
        return;
    // A row of cells left open is closed first: bands other than cells start a row of their own.
    if (m_column > 0) {
        m_y += m_def.detail.height;
        m_column = 0;
    }

    // Memos: their lines, and how much the band grows to hold them.
    struct Growth {
        const ReportItem* item;
        QStringList lines;
        double lineHeight;
        int extra;
    };
    QList<Growth> growths;
    for (const ReportItem& item : band.items) {
        if (!item.grows || item.kind != ReportItemKind::Text)
            continue;
        const double lh = metrics(item.font).lineSpacing();
        const QStringList lines = wrapped(textOf(item, record), item.font, item.width);
        // Four lines of 159.7 need 639. In an item 160 high that is a growth of 479; a memo that
        // needs less than its height never shrinks the band.
        const int need = int(std::ceil(lines.size() * lh));
        growths.append({&item, lines, lh, std::max(0, need - item.height)});
    }
    // Items under a memo move down by its growth.
    auto shiftOf = [&](const ReportItem& item) {
        int shift = 0;
        // Items are told apart by address, so the loops over band.items must take references, not
        // copies. An item moves only if it starts at or below the memo's original bottom edge.
        for (const Growth& g : growths)
            if (&item != g.item && item.y >= g.item->y + g.item->height)
                shift = std::max(shift, g.extra);
        return shift;
    };
    int extra = 0;
    // Memos side by side grow into the same space, so the largest growth counts, not the sum.
    for (const Growth& g : growths)
        extra = std::max(extra, g.extra);
    const int total = band.height + extra;

    const int needed = total + (keepWithDetail ? m_def.detail.height : 0);
    // A band already at the top of the area stays there even if it is too tall: a new page would
    // offer no more room. The loop at the end splits it instead.
    if (!m_pageOpen || (m_y + needed > areaBottom() && m_y > m_def.area.y()))
        openPage();

    const int bandWidth = band.width ? band.width : m_def.area.width();
    // The vertical origin is 0 because the parts are first placed relative to the band's top; base
    // is added once their page is known.
    const QPoint origin(m_def.area.x(), 0);
    QList<Placement> places;
    for (const ReportItem& item : band.items) {
        if (item.grows && item.kind == ReportItemKind::Text)
            continue;
        QList<PlacedItem> one;
        const int shift = shiftOf(item);
        placeItem(item, band, origin, shift, record, one);
        for (const PlacedItem& p : one)
            places.append({p.rect.y(), std::max(0, p.rect.height()), p});
    }
    for (const Growth& g : growths) {
        const int shift = shiftOf(*g.item);
        for (int i = 0; i < g.lines.size(); ++i) {
            if (g.lines[i].isEmpty())
                continue;
            PlacedItem p;
            p.font = g.item->font;
            p.align = g.item->align;
            p.text = g.lines[i];
            const int top = g.item->y + shift + int(std::lround(i * g.lineHeight));
            const int h = std::max(g.item->height, int(std::ceil(g.lineHeight)));
            p.rect = QRect(origin.x() + g.item->x, top, std::min(g.item->width, bandWidth), h);
            places.append({top, int(std::ceil(g.lineHeight)), p});
        }
    }
    // The loop below only moves forward through the pages, so the parts must come in order of
    // height. Parts at the same height keep the order they were added in.
    std::stable_sort(places.begin(), places.end(),
                     [](const Placement& a, const Placement& b) { return a.localY < b.localY; });

    // The band as a strip down the page: where it meets the bottom of the report area, the rest
    // of it goes on to the next page.
    int base = m_y;
    for (Placement& p : places) {
        if (base + p.localY + p.height > areaBottom() && base + p.localY > m_def.area.y()) {
            openPage();
            base = m_def.area.y() - p.localY;
        }
        p.item.rect.translate(0, base);
        m_pages.last().items.append(p.item);
    }
    m_y = base + total;
}

void ReportPaginator::addRecord(const ReportValues& record)
{
    if (!m_def.groupField.isEmpty()) {
        const QString key = valueOf(m_def.groupField, record).toString();
        // The m_inGroup test lets the first record open a group even when its key is empty and so
        // equals the initial m_groupKey.
        if (!m_inGroup || key != m_groupKey) {
            if (m_inGroup)
                placeBand(m_def.groupFooter, m_last, false);
            placeBand(m_def.groupHeader, record, true);
            m_inGroup = true;
            m_groupKey = key;
        }
    }
    // Set only after the group footer is placed, because the footer shows the last record of the
    // group that ended. For keys A, A, B it is filled from the second record, and B's header from
    // the third.
    m_last = record;
    ++m_records;

    if (m_def.across <= 1) {
        placeBand(m_def.detail, record, false);
        return;
    }
    // Cells: left to right, then row under row.
    const ReportBand& band = m_def.detail;
    const int w = band.width ? band.width : m_def.area.width() / m_def.across;
    // Room is checked only at the start of a row, so a row is not split between pages. This must
    // come before origin is computed, as openPage() changes m_y.
    if (m_column == 0 && (!m_pageOpen || m_y + band.height > areaBottom()))
        openPage();
    const QPoint origin(m_def.area.x() + m_column * w, m_y);
    for (const ReportItem& item : band.items)
        placeItem(item, band, origin, 0, record, m_pages.last().items);
    // With three across, cells take columns 0, 1 and 2, and only the third moves m_y down. A row
    // left unfinished is closed by the next placeBand() that has something to place.
    if (++m_column >= m_def.across) {
        m_column = 0;
        m_y += band.height;
    }
}

// The footer goes first, since it may open another page and the sink must get the last page
// complete. A second call does nothing, as both flags it tests are cleared or its pages are gone.
void ReportPaginator::finish()
{
    if (m_inGroup)
        placeBand(m_def.groupFooter, m_last, false);
    m_inGroup = false;
    m_groupKey.clear();
    if (m_sink && m_pageOpen && !m_pages.isEmpty()) {
        m_sink(m_pages.takeLast());
        m_pageOpen = false;
    }
}

QList<ReportPage> ReportPaginator::takePages()
{
    QList<ReportPage> out;
    out.swap(m_pages);
    // Makes the next placeBand() open a page instead of adding to the list that was just emptied.
    m_pageOpen = false;
    return out;
}

} // namespace kenby
