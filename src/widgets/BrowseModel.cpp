/*
 * Serves a list's rows to Qt views as a table model, reading them through m_query a page at a time
 * and keeping recent pages in m_pages. data() goes through line(), which loads the page a row lies
 * on, and text(), which formats the cells. m_shown is the row count the views have been told of,
 * so it changes only between a begin and an end call of the model. A pending count is settled by a
 * timer, or sooner when count() is asked; further work on the query runs in short timer slices,
 * held back until a visible viewport has painted.
 */
#include "widgets/BrowseModel.h"

#include "platform/Picture.h"

#include <QBrush>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <limits>

namespace kenby {

namespace {

// Pages kept in memory; more are read again when scrolled back to.
constexpr int kPagesKept = 40;
// The longest the list keeps the event loop waiting while it reads its runs.
constexpr double kPrepareSliceMs = 8;
// Delays the first slice only: the timer's interval drops to 0 at its first tick.
constexpr int kPrepareDelayMs = 40;
// How long a keystroke of a search looks for its rows before the list shows those found; the
// rest follow soon after, once the rows found are painted.
constexpr double kSearchBudgetMs = 6;
constexpr int kSearchDelayMs = 5;

Qt::Alignment alignmentOf(QChar align)
{
    switch (align.unicode()) {
    case 'R':
    case 'D':
        return Qt::AlignRight | Qt::AlignVCenter;
    case 'C':
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

// The lowest byte is red: 255 gives pure red and 16711680 (0xFF0000) pure blue. A negative number
// gives an invalid colour, which data() treats as no colour set.
QColor RowColours::fromBgr(qint64 bgr)
{
    if (bgr < 0)
        return {};
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

BrowseModel::BrowseModel(Database& db, QObject* parent)
    : QAbstractTableModel(parent)
    , m_query(db)
    , m_pages(kPagesKept)
    , m_prepare(new QTimer(this))
    , m_settle(new QTimer(this))
    , m_searchBudgetMs(kSearchBudgetMs)
{
    // After the posted paint of the first rows: the count waits for nothing else.
    m_settle->setSingleShot(true);
    m_settle->setInterval(0);
    connect(m_settle, &QTimer::timeout, this, &BrowseModel::settleCount);
    connect(m_prepare, &QTimer::timeout, this, [this] {
        // The timer repeats, so from here on a slice runs at each turn of the event loop until
        // prepare() reports nothing more to do.
        m_prepare->setInterval(0);
        bool more = false;
        follow([this, &more] { more = m_query.prepare(kPrepareSliceMs); });
        if (!more)
            m_prepare->stop();
    });
}

// Runs a step of the query that may change its rows, then tells the views what became of them: a
// reset, an insertion at the end, or just a count that is now final.
void BrowseModel::follow(const std::function<void()>& step)
{
    // Both are taken before the step, which may change them.
    const quint64 epoch = m_query.listEpoch();
    const bool wasCounted = m_query.counted();
    step();
    const qint64 now = m_query.count();
    // Under another epoch the rows are not the old ones with more at the end, so pages and row
    // numbers are void and the views start afresh.
    if (m_query.listEpoch() != epoch) {
        beginResetModel();
        dropPages();
        m_shown = now;
        endResetModel();
    } else if (now > m_shown) {
        // More rows found after those shown: the page that held the last of them is read again.
        m_pages.remove(int(m_shown / kPageSize));
        // With 30 rows shown and 45 found, rows 30 to 44 are inserted.
        beginInsertRows({}, int(m_shown), int(now - 1));
        m_shown = now;
        endInsertRows();
    } else if (wasCounted == m_query.counted()) {
        // No new rows, and the counted state is as before: listeners have nothing to hear. When
        // the step only completed the count, the signal below is still sent, with the same number.
        return;
    }
    Q_EMIT countChanged(m_shown);
}

void BrowseModel::completeCount()
{
    // A pending count comes first; completeSearch() is needed only if the query is still not
    // counted after that.
    settleCount();
    if (!m_query.counted())
        follow([this] { m_query.completeSearch(); });
}

// Leaves a slice that is already running or waiting for a paint as it is, so repeated calls do not
// put it off.
void BrowseModel::prepareLater()
{
    // Once what changed is painted: the first slice waits a moment, the rest follow at once.
    if (!m_prepare->isActive() && m_prepareAfterPaint < 0)
        startPrepare(kPrepareDelayMs);
}

void BrowseModel::startPrepare(int delayMs)
{
    // A visible viewport is expected to paint, so the delay is parked in m_prepareAfterPaint for
    // eventFilter() to use. With none visible no paint may come, and the timer starts at once. A
    // value of -1 means nothing is parked.
    if (m_viewport && m_viewport->isVisible()) {
        m_prepare->stop();
        m_prepareAfterPaint = delayMs;
    } else {
        m_prepareAfterPaint = -1;
        m_prepare->start(delayMs);
    }
}

void BrowseModel::setViewport(QWidget* viewport)
{
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    m_viewport = viewport;
    if (viewport)
        viewport->installEventFilter(this);
}

bool BrowseModel::eventFilter(QObject* watched, QEvent* event)
{
    // Timed from the paint: the slice comes after it, in a later turn of the event loop.
    if (watched == m_viewport && event->type() == QEvent::Paint && m_prepareAfterPaint >= 0) {
        m_prepare->start(m_prepareAfterPaint);
        // Cleared so that later paints do not restart the timer.
        m_prepareAfterPaint = -1;
    }
    return QAbstractTableModel::eventFilter(watched, event);
}

void BrowseModel::alsoPrepare(const BrowseView& view)
{
    m_query.alsoPrepare(view);
    prepareLater();
}

// Pointers got from line(), and texts referred to through them, are dead after this.
void BrowseModel::dropPages()
{
    m_pages.clear();
}

// Sends no signal and reads nothing into the model; reload() is what shows the new view's rows.
void BrowseModel::setView(const BrowseView& view)
{
    m_query.setView(view);
}

bool BrowseModel::setFormat(const QString& format, QString* error)
{
    // Parsed before the reset begins, so a format that fails leaves the columns and the rows as
    // they were.
    auto columns = ListFormat::parse(format, error);
    if (!columns)
        return false;
    beginResetModel();
    m_columns = *columns;
    // The lines hold texts formatted for the old columns.
    dropPages();
    endResetModel();
    return true;
}

void BrowseModel::setRowFiller(RowFiller filler)
{
    m_filler = std::move(filler);
    dropPages();
}

// Lines hold no icons, as data() asks for them each time, so the pages can stay; fillers and
// colours are worked into the lines and drop them.
void BrowseModel::setIcons(IconProvider icons)
{
    m_icons = std::move(icons);
}

void BrowseModel::setColours(ColourProvider colours)
{
    m_colours = std::move(colours);
    dropPages();
}

void BrowseModel::setSearch(const QString& field, const QString& text)
{
    if (field == m_query.searchField() && text == m_query.searchText())
        return;
    beginResetModel();
    dropPages();
    // Kept pages go by page number in the unsearched list, where the same number means other rows.
    m_kept.clear();
    m_query.setSearch(field, text, m_searchBudgetMs, kPageSize);
    m_shown = m_query.count();
    endResetModel();
    Q_EMIT countChanged(m_shown);
    // The search used up its time before finding every row: the rest is looked for shortly after
    // the paint.
    if (!m_query.counted())
        startPrepare(kSearchDelayMs);
    else
        prepareLater();
}

namespace {

// Compares what decides the rows, their order and their values. Only when all of it matches can a
// page kept from one read stand in for the same page of another.
bool sameRows(const BrowseView& a, const BrowseView& b)
{
    return a.table == b.table && a.key == b.key && a.order == b.order && a.filter == b.filter &&
           a.filterValues == b.filterValues && a.range == b.range && a.join == b.join &&
           a.extraColumns == b.extraColumns && a.fields == b.fields;
}

} // namespace

void BrowseModel::reload()
{
    beginResetModel();
    // Read again in the same order, the rows on screen stay there should the read fail.
    if (!sameRows(m_keptView, m_query.view()) || !m_query.searchText().isEmpty())
        m_kept.clear();
    // Set after the comparison above, which needs the view of the previous reload.
    m_keptView = m_query.view();
    // Copied, because dropPages() deletes the originals. loadPage() falls back on these copies.
    if (m_query.searchText().isEmpty())
        for (int page : m_pages.keys())
            m_kept.insert(page, *m_pages.object(page));
    dropPages();
    m_query.reloadFirstRows();
    m_shown = m_query.count();
    endResetModel();
    announceCount();
    prepareLater();
}

void BrowseModel::announceCount()
{
    // The signal then comes from settleCount(), once the number is exact.
    if (m_query.countPending())
        m_settle->start();
    else
        Q_EMIT countChanged(m_shown);
}

qint64 BrowseModel::count() const
{
    // During settleCount() the views may ask for the count in answer to its signals; m_settling
    // makes them get m_shown instead of starting it again.
    if (m_query.countPending() && !m_settling)
        const_cast<BrowseModel*>(this)->settleCount();
    return m_shown;
}

void BrowseModel::settleCount()
{
    if (!m_query.countPending() || m_settling)
        return;
    m_settling = true;
    m_settle->stop();
    const qint64 known = m_shown;
    // Model rows are ints, so a longer list is cut at the largest int.
    const qint64 exact = qMin<qint64>(m_query.exactCount(), std::numeric_limits<int>::max());
    // Pages read up to the end of the known rows (short or past the end) are read again.
    for (int page = int(qMin(known, exact) / kPageSize); page <= int(known / kPageSize); ++page)
        m_pages.remove(page);
    // With 30 rows known, an exact 45 inserts rows 30 to 44, and an exact 20 removes rows 20 to
    // 29. The query and m_shown change between begin and end, as Qt requires of a model.
    if (exact > known) {
        beginInsertRows({}, int(known), int(exact - 1));
        m_query.settleCount(exact);
        m_shown = exact;
        endInsertRows();
    } else if (exact < known) {
        beginRemoveRows({}, int(exact), int(known - 1));
        m_query.settleCount(exact);
        m_shown = exact;
        endRemoveRows();
    } else {
        m_query.settleCount(exact);
    }
    m_settling = false;
    Q_EMIT countChanged(exact);
}

// Gives 0 for a row outside the list and for a blank line; recordAt() takes 0 as no record.
qint64 BrowseModel::idAt(int row) const
{
    const Line* l = line(row);
    return l ? l->id : 0;
}

int BrowseModel::rowOfId(qint64 id) const
{
    const qint64 row = m_query.rowOf(id);
    if (row >= m_shown)
        (void)count(); // a place past the first rows is a row once they are counted
    return int(row);
}

QVariantList BrowseModel::fieldsAt(int row) const
{
    const Line* l = line(row);
    return l ? l->fields : QVariantList();
}

std::optional<Row> BrowseModel::recordAt(int row) const
{
    const qint64 id = idAt(row);
    if (!id || !view().table)
        return std::nullopt;
    // Fetched afresh by id, not built from the line, so it has the values stored now and is empty
    // when the record is gone.
    return database().fetchRow(*view().table, id);
}

int BrowseModel::locate(const QString& field, const QString& text) const
{
    const qint64 row = m_query.locate(field, text);
    // Settled before returning, so that the row is within rowCount() when the caller moves to it.
    // A negative row, for no match, passes straight through.
    if (row >= m_shown)
        (void)count();
    return int(row);
}

QVariant BrowseModel::value(int row, const QString& field) const
{
    return m_query.value(idAt(row), field);
}

// The pointer belongs to a cached page and holds only until that page is dropped or pushed out by
// others: use it at once, and do not keep it across another line() call.
const BrowseModel::Line* BrowseModel::line(int row) const
{
    if (row < 0 || row >= m_shown)
        return nullptr;
    const int page = row / kPageSize;
    Page* p = m_pages.object(page);
    if (!p)
        p = loadPage(page);
    const int at = row - page * kPageSize;
    // A page can hold fewer rows than its place in the list promises; the rows it lacks give null.
    return p && at < p->lines.size() ? &p->lines[at] : nullptr;
}

BrowseModel::Page* BrowseModel::loadPage(int page) const
{
    const QList<Row> rows = m_query.rows(qint64(page) * kPageSize, kPageSize);
    // The last page is shorter: were pages 100 rows long, with 250 rows shown page 2 should have
    // 50.
    const qint64 expected = qMin<qint64>(kPageSize, m_shown - qint64(page) * kPageSize);
    // Fewer rows than expected, in an unsearched list of the same view, is taken as a failed read,
    // and the page kept by reload() is shown if there is one. Otherwise the short page is used as
    // read.
    if (rows.size() < expected && m_query.searchText().isEmpty() &&
        sameRows(m_keptView, m_query.view())) {
        if (const auto kept = m_kept.constFind(page); kept != m_kept.cend()) {
            // A copy, since the cache owns and deletes what it is given, while the kept page may
            // be needed again.
            auto* out = new Page(*kept);
            m_pages.insert(page, out);
            return out;
        }
    } else {
        m_kept.remove(page);
    }
    auto* out = new Page;
    out->lines.reserve(rows.size());
    for (const Row& row : rows)
        // A record deleted since the rows were counted shows as a blank row until the next reload.
        out->lines.append(row.pos.id ? makeLine(row) : Line{});
    m_pages.insert(page, out);
    return out;
}

BrowseModel::Line BrowseModel::makeLine(const Row& row) const
{
    Line l;
    l.id = row.pos.id;
    l.fields = m_filler ? m_filler(row) : row.values;
    // Colours are chosen from the filled fields, not from the row's raw values.
    if (m_colours)
        l.colours = m_colours(l.fields);
    return l;
}

const QString& BrowseModel::text(const Line& l, int column) const
{
    // Formatted when first shown: a page holds more rows than the list shows at once.
    if (l.texts.isEmpty()) {
        l.texts.reserve(m_columns.size());
        // All columns are formatted together, so a line's texts are either empty or complete.
        // Fields are numbered from 1: field 1 is fields[0], and a number out of range gives an
        // empty value.
        for (const ListColumn& c : m_columns) {
            const QVariant v =
                c.field >= 1 && c.field <= l.fields.size() ? l.fields[c.field - 1] : QVariant();
            l.texts.append(c.picture.isEmpty() ? v.toString() : Picture::format(v, c.picture));
        }
    }
    return l.texts[column];
}

int BrowseModel::rowCount(const QModelIndex& parent) const
{
    // Uses m_shown, not the query's own count, which may run ahead of what the views have been
    // told.
    return parent.isValid() ? 0 : int(m_shown);
}

int BrowseModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant BrowseModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    const ListColumn& c = m_columns[index.column()];
    // These roles depend on the column alone and are answered before line() could read a page.
    switch (role) {
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignmentOf(c.align));
    case IndentRole:
        return c.indent;
    case RightBorderRole:
        return c.rightBorder;
    default:
        break;
    }
    const Line* l = line(index.row());
    if (!l)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(*l, index.column());
    case Qt::DecorationRole:
        if (c.icon && m_icons && c.iconField >= 1 && c.iconField <= l->fields.size())
            return m_icons(l->fields[c.iconField - 1].toInt());
        return {};
    case Qt::ForegroundRole:
        // An empty variant leaves the choice of colour to the view.
        return c.colours && l->colours.text.isValid() ? QVariant(QBrush(l->colours.text))
                                                      : QVariant();
    case Qt::BackgroundRole:
        return c.colours && l->colours.background.isValid()
                   ? QVariant(QBrush(l->colours.background))
                   : QVariant();
    case SelectedTextRole:
        return c.colours && l->colours.selectedText.isValid() ? QVariant(l->colours.selectedText)
                                                              : QVariant();
    case SelectedBackgroundRole:
        return c.colours && l->colours.selectedBackground.isValid()
                   ? QVariant(l->colours.selectedBackground)
                   : QVariant();
    default:
        return {};
    }
}

QVariant BrowseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    const ListColumn& c = m_columns[section];
    if (role == Qt::DisplayRole)
        return c.heading;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(alignmentOf(c.headingAlign));
    return {};
}

} // namespace kenby
