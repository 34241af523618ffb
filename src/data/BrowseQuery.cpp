#include "data/BrowseQuery.h"

#include "data/Collation.h"
#include "data/SearchTable.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cstring>
#include <limits>

namespace kenby {

namespace {

// Positions remembered for keyset reads; more are forgotten (a read then starts further away).
constexpr int kAnchorsKept = 512;
// The rows whose runs a slice of reading reads at least.
constexpr qint64 kSliceRows = 64;
// The rows a server's open reads with it: a list's first page.
constexpr int kFirstRows = 50;

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString marks(qsizetype n)
{
    QString out;
    out.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i)
        out += i ? QStringLiteral(",?") : QStringLiteral("?");
    return out;
}

// A WHERE clause with one more condition.
QString alsoWhere(const QString& where, const QString& condition)
{
    if (condition.isEmpty())
        return where;
    if (where.isEmpty())
        return QStringLiteral(" WHERE ") + condition;
    return where + QStringLiteral(" AND ") + condition;
}

} // namespace

BrowseQuery::BrowseQuery(Database& db)
    : m_db(db)
{
}

void BrowseQuery::setView(const BrowseView& view)
{
    m_view = view;
    m_loaded = false;
    m_firstRows.clear();
    m_countPending = false;
    m_groupsFor = -1;
    m_searching = false;
    m_matchedRuns = 0;
    m_found.clear();
    m_foundStart.clear();
    m_groupKey.clear();
    groupSet(m_view, &m_groupKey);
    m_alsoPrepare.removeAll(m_groupKey);
}

bool BrowseQuery::current() const
{
    return m_loaded && m_loadedStamp == dataStamp();
}

quint64 BrowseQuery::dataStamp() const
{
    return m_db.changeStamp();
}

int BrowseQuery::groupComponent() const
{
    if (!keyed())
        return -1;
    const int lead = int(m_view.range.size());
    if (lead >= m_view.key->components.size() ||
        m_view.key->components[lead].field != m_searchField)
        return -1;
    const FieldInfo* f = m_view.table->field(m_searchField);
    return f && f->isText() ? lead : -1;
}

BrowseQuery::GroupSet* BrowseQuery::groupSet(const BrowseView& view, QString* setKey)
{
    if (!view.table || !view.key)
        return nullptr;
    const int lead = int(view.range.size());
    if (lead >= view.key->components.size())
        return nullptr;
    // The key's own term, so that the walk is over the key's index and the runs are its values.
    const QString term = view.key->term(lead, QStringLiteral("t"));
    const bool down = view.key->components[lead].descending;
    const QString select =
        QStringLiteral("SELECT %1, count(*) FROM %2 AS t").arg(term, quoted(view.table->name));
    const QString tail = QStringLiteral(" GROUP BY ") + term + QStringLiteral(" ORDER BY ") + term +
                         (down ? QStringLiteral(" DESC") : QString());
    QVariantList values;
    const QString sql = select + whereOf(view, &values) + tail;
    QString key = sql;
    for (const QVariant& v : std::as_const(values))
        key += QChar(u'\x1f') + QString::number(v.typeId()) + QLatin1Char(':') + v.toString();
    auto it = m_groupSets.find(key);
    if (it == m_groupSets.end()) {
        // A few views' runs are kept: the orders a window switches between.
        while (m_groupSets.size() >= 8) {
            auto oldest = m_groupSets.end();
            for (auto s = m_groupSets.begin(); s != m_groupSets.end(); ++s)
                if (s->first != m_groupKey &&
                    (oldest == m_groupSets.end() || s->second.used < oldest->second.used))
                    oldest = s;
            if (oldest == m_groupSets.end())
                break;
            m_groupSets.erase(oldest);
        }
        GroupSet set;
        set.sql = sql;
        QVariantList same;
        set.sqlAfter = select +
                       whereOf(view, &same,
                               {term + (down ? QStringLiteral(" < ?") : QStringLiteral(" > ?"))}) +
                       tail;
        if (m_db.isPostgres()) {
            const QString order = QStringLiteral(" ORDER BY ") + term +
                                  (down ? QStringLiteral(" DESC") : QString()) +
                                  QStringLiteral(" LIMIT ?");
            const QString inner =
                QStringLiteral("SELECT v, count(*) FROM (SELECT %1 AS v FROM %2 AS t")
                    .arg(term, quoted(view.table->name));
            const QString outer = QStringLiteral(") AS s GROUP BY v ORDER BY v") +
                                  (down ? QStringLiteral(" DESC") : QString());
            set.stretchSql = inner + whereOf(view, &same) + order + outer;
            set.stretchSqlAfter =
                inner +
                whereOf(view, &same,
                        {term + (down ? QStringLiteral(" < ?") : QStringLiteral(" > ?"))}) +
                order + outer;
            set.runSql =
                QStringLiteral("SELECT count(*) FROM %1 AS t").arg(quoted(view.table->name)) +
                whereOf(view, &same, {term + QStringLiteral(" = ?")});
        }
        set.sqlValues = values;
        set.component = lead;
        it = m_groupSets.emplace(key, std::move(set)).first;
    }
    it->second.used = ++m_uses;
    if (setKey)
        *setKey = key;
    return &it->second;
}

bool BrowseQuery::readGroupSlice(GroupSet& set, double budgetMs)
{
    const quint64 stamp = dataStamp();
    if (set.stamp != stamp || set.starts.isEmpty()) {
        // Begun again in another state of the file: after a second time, the runs are read in
        // one statement, so that a file that keeps changing does not keep the list reading.
        if (!set.complete && !set.values.isEmpty())
            ++set.restarts;
        ++set.generation;
        set.stamp = stamp;
        set.values.clear();
        set.starts = {0};
        set.folded.clear();
        set.complete = false;
        set.failed = false;
    }
    if (set.complete || set.failed)
        return set.complete;
    if (set.restarts > 1)
        budgetMs = -1;
    // Within a budget (a keystroke, the list's idle slices) a server reads a stretch of the
    // index a statement; read whole, the runs are one statement there too.
    if (!set.stretchSql.isEmpty() && budgetMs >= 0)
        return readGroupStretches(set, budgetMs);
    QElapsedTimer clock;
    clock.start();
    // Each slice goes on after the last run read, in a statement of its own, so that no read
    // stays open while the list waits.
    const bool after = !set.values.isEmpty();
    QVariantList values = set.sqlValues;
    if (after)
        values << set.values.last();
    // A server reads them whole as a stretch without end: walked in the order of the key's own
    // index, each run is counted as it passes (a third faster than the engine's own choice, which
    // hashes every row's value).
    const bool server = !set.stretchSql.isEmpty();
    if (server)
        values << std::numeric_limits<qint64>::max();
    Query q(m_db, server ? (after ? set.stretchSqlAfter : set.stretchSql)
                         : (after ? set.sqlAfter : set.sql));
    q.bindAll(values);
    const qint64 from = set.starts.last();
    while (q.next()) {
        set.values.append(q.value(0));
        set.starts.append(set.starts.last() + q.integer(1));
        // A slice reads some dozens of rows' runs whatever the clock says, so that a short list
        // is read in one go however busy the machine.
        if (budgetMs >= 0 && set.starts.last() - from >= kSliceRows &&
            double(clock.nsecsElapsed()) / 1e6 >= budgetMs)
            return false;
    }
    if (!q.ok()) {
        groupsFailed(set, q.error());
        return false;
    }
    set.complete = true;
    set.restarts = 0;
    return true;
}

void BrowseQuery::groupsFailed(GroupSet& set, const QString& error)
{
    qWarning() << "runs of" << m_view.table->name << "could not be read:" << error;
    set.values.clear();
    set.starts = {0};
    set.failed = true;
}

bool BrowseQuery::readGroupStretches(GroupSet& set, double budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 stretch = m_stretch;
    do {
        QVariantList values = set.sqlValues;
        if (!set.values.isEmpty())
            values << set.values.last();
        values << stretch;
        Query q(m_db, set.values.isEmpty() ? set.stretchSql : set.stretchSqlAfter);
        q.bindAll(values);
        QVariantList runs;
        QList<qint64> sizes;
        qint64 rows = 0;
        while (q.next()) {
            runs.append(q.value(0));
            sizes.append(q.integer(1));
            rows += sizes.last();
        }
        if (!q.ok()) {
            groupsFailed(set, q.error());
            return false;
        }
        const bool end = rows < stretch;
        if (!end && !runs.isEmpty()) {
            // The stretch ended inside its last run: that run is read with the next one, or
            // counted whole when it is all the stretch held.
            if (runs.size() > 1) {
                runs.removeLast();
                sizes.removeLast();
            } else {
                Query c(m_db, set.runSql);
                c.bindAll(QVariantList(set.sqlValues) << runs.first());
                if (!c.next()) {
                    groupsFailed(set, c.error());
                    return false;
                }
                sizes.first() = c.integer(0);
            }
        }
        for (qsizetype i = 0; i < runs.size(); ++i) {
            set.values.append(runs[i]);
            set.starts.append(set.starts.last() + sizes[i]);
        }
        if (end) {
            set.complete = true;
            set.restarts = 0;
            return true;
        }
    } while (double(clock.nsecsElapsed()) / 1e6 < budgetMs);
    return false;
}

BrowseQuery::GroupSet* BrowseQuery::readyGroups(std::optional<quint64> stamp)
{
    if (m_groupKey.isEmpty())
        return nullptr;
    auto it = m_groupSets.find(m_groupKey);
    if (it == m_groupSets.end() || !it->second.complete ||
        it->second.stamp != (stamp ? *stamp : dataStamp()))
        return nullptr;
    return &it->second;
}

bool BrowseQuery::prepared()
{
    return readyGroups() != nullptr;
}

bool BrowseQuery::prepare(double budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    QStringList keys = m_alsoPrepare;
    if (!m_groupKey.isEmpty())
        keys.prepend(m_groupKey);
    bool read = false; // each call reads something, however short its budget
    for (const QString& key : std::as_const(keys)) {
        auto it = m_groupSets.find(key);
        if (it == m_groupSets.end())
            continue;
        GroupSet& set = it->second;
        const double left = budgetMs - double(clock.nsecsElapsed()) / 1e6;
        if (grouped() && key == m_groupKey) {
            // A search still looking goes on through the runs after those it has looked at.
            // Otherwise the runs a search was matched against stay as they are until the
            // search reads them again (at its next keystroke or reload), so that its rows keep
            // their places.
            if (!m_searching)
                continue;
            if (left <= 0 && read)
                return true;
            read = true;
            readGroupSlice(set, qMax(left, 0.0));
            if (set.failed) {
                searchRows();
                ++m_epoch;
                continue;
            }
            matchNewRuns();
            m_searching = !set.complete;
            if (m_searching)
                return true;
            continue;
        }
        // Each set is read once after the list was (re)loaded.
        if (set.complete || set.failed)
            continue;
        if (left <= 0 && read)
            return true;
        read = true;
        if (!readGroupSlice(set, qMax(left, 0.0)) && !set.failed)
            return true;
    }
    return false;
}

void BrowseQuery::alsoPrepare(const BrowseView& view)
{
    QString key;
    const QString current = m_groupKey;
    if (!groupSet(view, &key) || key == current || m_alsoPrepare.contains(key))
        return;
    m_alsoPrepare.append(key);
    while (m_alsoPrepare.size() > 4)
        m_alsoPrepare.removeFirst();
}

namespace {

// Orders two stored key values as the engine does: empty first, then numbers, text by its
// bytes, then blobs.
int compareStored(const QVariant& a, const QVariant& b)
{
    auto rank = [](const QVariant& v) {
        if (!v.isValid() || v.isNull())
            return 0;
        switch (v.typeId()) {
        case QMetaType::QString:
            return 2;
        case QMetaType::QByteArray:
            return 3;
        default:
            return 1;
        }
    };
    const int ra = rank(a);
    const int rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 1) {
        if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double) {
            const double x = a.toDouble();
            const double y = b.toDouble();
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        const qint64 x = a.toLongLong();
        const qint64 y = b.toLongLong();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (ra == 0)
        return 0;
    const QByteArray x = ra == 2 ? a.toString().toUtf8() : a.toByteArray();
    const QByteArray y = rb == 2 ? b.toString().toUtf8() : b.toByteArray();
    const int c = std::memcmp(x.constData(), y.constData(), size_t(qMin(x.size(), y.size())));
    if (c != 0)
        return c;
    return x.size() < y.size() ? -1 : (y.size() < x.size() ? 1 : 0);
}

} // namespace

int BrowseQuery::groupOf(const GroupSet& set, const QVariant& value) const
{
    const bool down = m_view.key->components[set.component].descending;
    qsizetype lo = 0;
    qsizetype hi = set.values.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        const int c = compareStored(set.values[mid], value);
        if (c == 0)
            return int(mid);
        if ((c < 0) != down)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

bool BrowseQuery::readGroups()
{
    m_groupsFor = -1;
    const int component = groupComponent();
    if (component < 0 || m_groupKey.isEmpty() || !m_groupSets.count(m_groupKey))
        return false;
    m_groupsFor = component;
    return true;
}

void BrowseQuery::searchRuns(bool narrows, double budgetMs, qint64 enoughRows)
{
    GroupSet& set = m_groupSets.at(m_groupKey);
    m_needle = Collation::fold(m_searchText);
    if (const quint64 now = dataStamp(); set.stamp != now || set.starts.isEmpty()) {
        // Read in another state of the file: begun again from the start.
        ++set.generation;
        set.stamp = now;
        set.values.clear();
        set.starts = {0};
        set.folded.clear();
        set.complete = false;
        set.failed = false;
    }
    if (!narrows || m_matchedGeneration != set.generation) {
        m_found.clear();
        m_matchedRuns = 0;
        m_matchedGeneration = set.generation;
    }
    // A longer text matches a part of what the shorter one did.
    QList<int> found;
    for (int g : std::as_const(m_found))
        if (set.folded[g].contains(m_needle))
            found.append(g);
    m_found = std::move(found);
    m_foundStart.clear();
    m_foundStart.reserve(m_found.size());
    m_count = 0;
    for (int g : std::as_const(m_found)) {
        m_foundStart.append(m_count);
        m_count += set.starts[g + 1] - set.starts[g];
    }
    matchNewRuns();
    // Past the budget, the search goes on a little longer while it has found less than a
    // screenful, then leaves the rest for the list's idle slices.
    QElapsedTimer clock;
    clock.start();
    while (!set.complete && !set.failed) {
        double left = -1;
        if (budgetMs >= 0) {
            const double limit = m_count >= enoughRows ? budgetMs : budgetMs * 2;
            left = limit - double(clock.nsecsElapsed()) / 1e6;
            if (left <= 0)
                break;
        }
        readGroupSlice(set, left);
        matchNewRuns();
    }
    if (set.failed) {
        searchRows();
        return;
    }
    m_searching = !set.complete;
}

void BrowseQuery::matchNewRuns()
{
    GroupSet& set = m_groupSets.at(m_groupKey);
    if (m_matchedGeneration != set.generation) {
        // The file changed while the search looked: it looks again from the start.
        m_found.clear();
        m_foundStart.clear();
        m_count = 0;
        m_matchedRuns = 0;
        m_matchedGeneration = set.generation;
        ++m_epoch;
    }
    set.folded.reserve(set.values.size());
    for (qsizetype g = set.folded.size(); g < set.values.size(); ++g)
        set.folded.append(Collation::foldedOfSortKey(set.values[g].toString().toUtf8()));
    for (qsizetype g = m_matchedRuns; g < set.values.size(); ++g)
        if (set.folded[g].contains(m_needle)) {
            m_foundStart.append(m_count);
            m_found.append(int(g));
            m_count += set.starts[g + 1] - set.starts[g];
        }
    m_matchedRuns = set.values.size();
}

void BrowseQuery::completeSearch()
{
    if (!m_searching)
        return;
    GroupSet& set = m_groupSets.at(m_groupKey);
    readGroupSlice(set, -1);
    if (set.failed) {
        searchRows();
        ++m_epoch;
        return;
    }
    matchNewRuns();
    m_searching = !set.complete;
}

void BrowseQuery::searchRows()
{
    m_groupsFor = -1;
    m_searching = false;
    m_found.clear();
    m_foundStart.clear();
    runSearch();
    m_count = m_matches.size();
}

QList<BrowseQuery::Anchor> BrowseQuery::readGroupIds(qint64 first, int n, bool everyRun,
                                                     QList<Row>* rows)
{
    QList<Anchor> out;
    const IdColumns columns = idColumns(rows != nullptr);
    const GroupSet& set = m_groupSets.at(m_groupKey);
    // Every run starts where the set says; the search's runs follow each other.
    const QList<qint64>& starts = everyRun ? set.starts : m_foundStart;
    const qsizetype runs = everyRun ? set.values.size() : m_found.size();
    auto at = std::upper_bound(starts.begin(), starts.begin() + runs, first);
    qsizetype g = (at - starts.begin()) - 1;
    qint64 pos = first;
    const QString same =
        m_view.key->term(set.component, QStringLiteral("t")) + QStringLiteral(" = ?");
    const int keys = int(m_view.key->components.size());
    while (g >= 0 && g < runs && out.size() < n) {
        const int group = everyRun ? int(g) : m_found[g];
        const qint64 start = starts[g];
        const qint64 size = set.starts[group + 1] - set.starts[group];
        const int want = int(qMin<qint64>(n - out.size(), size - (pos - start)));
        // From a record of the same run whose place is known, or from the run's start.
        QStringList extra{same};
        QVariantList extraValues{set.values[group]};
        qint64 skip = pos - start;
        auto known = m_anchors.lowerBound(pos);
        if (known != m_anchors.begin()) {
            --known;
            if (known.key() >= start) {
                skip = pos - known.key() - 1;
                extra << keysetCondition(known.value(), true, &extraValues, 1);
            }
        }
        QVariantList values;
        const QString sql = columns.sql(where(&values, extra), orderBy(false), want, skip);
        values += extraValues;
        Query q(m_db, sql);
        q.bindAll(values);
        int got = 0;
        while (q.next()) {
            Anchor a;
            a.id = q.integer(0);
            for (int i = 0; i < keys; ++i)
                a.key.append(q.value(columns.keyAt + i));
            out.append(a);
            if (rows)
                rows->append(readRow(q, columns.wanted, columns.empty, 0));
            ++got;
        }
        if (got == 0)
            break; // changed since it was counted: the rest reads empty
        remember(pos, out[out.size() - got]);
        remember(pos + got - 1, out.last());
        pos += got;
        if (got < want)
            break;
        ++g;
    }
    return out;
}

QString BrowseQuery::quotedField(const QString& field) const
{
    if (!m_view.table || m_view.table->fieldIndex(field) < 0)
        return {};
    return QStringLiteral("t.") + quoted(field);
}

QString BrowseQuery::where(QVariantList* values, const QStringList& extra) const
{
    return whereOf(m_view, values, extra);
}

QString BrowseQuery::whereOf(const BrowseView& view, QVariantList* values, const QStringList& extra)
{
    QStringList conditions;
    if (!view.filter.isEmpty()) {
        conditions << QLatin1Char('(') + view.filter + QLatin1Char(')');
        *values += view.filterValues;
    }
    if (view.key && !view.range.isEmpty()) {
        conditions << Database::keyCondition(*view.key, int(view.range.size()));
        *values += view.range;
    }
    if (view.key && view.key->optional)
        conditions << view.key->presentCondition();
    conditions += extra;
    return conditions.isEmpty()
               ? QString()
               : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

QString BrowseQuery::orderBy(bool reverse) const
{
    if (m_view.key)
        return m_view.key->orderBy(reverse);
    return m_view.order.isEmpty() ? QStringLiteral("t._id")
                                  : m_view.order + QStringLiteral(", t._id");
}

QString BrowseQuery::keyColumns() const
{
    QString out;
    for (int i = 0; i < m_view.key->components.size(); ++i)
        out += QStringLiteral(", ") + m_view.key->term(i, QStringLiteral("t"));
    return out;
}

QString BrowseQuery::keysetCondition(const Anchor& anchor, bool after, QVariantList* values,
                                     int equalLead) const
{
    // Built from the last component outwards: "a > ? OR (a = ? AND (…))", the leading component
    // also as "a >= ?" so that the index is entered at the anchor rather than walked from the
    // start. Components fixed by the range compare equal anyway and are left out.
    const QList<KeyComponent>& parts = m_view.key->components;
    const int fixed = int(qMin<qsizetype>(m_view.range.size() + equalLead, parts.size()));
    bool ascending = true;
    for (int i = fixed; i < parts.size(); ++i)
        ascending = ascending && !parts[i].descending;
    if (ascending) {
        // One row value: the engine enters the index right at the anchor and compares no
        // further, where the nested form walks the anchor's whole run of equal leading values.
        QStringList terms;
        for (int i = fixed; i < parts.size(); ++i) {
            terms << m_view.key->term(i, QStringLiteral("t"));
            values->append(anchor.key.value(i));
        }
        terms << QStringLiteral("t._id");
        values->append(anchor.id);
        return QStringLiteral("(%1) %2 (%3)")
            .arg(terms.join(QStringLiteral(", ")),
                 after ? QStringLiteral(">") : QStringLiteral("<"), marks(terms.size()));
    }
    QString inner = after ? QStringLiteral("t._id > ?") : QStringLiteral("t._id < ?");
    QVariantList innerValues{anchor.id};
    QString lead;
    QVariant leadValue;
    for (int i = int(parts.size()) - 1; i >= fixed; --i) {
        // The anchor holds the terms' values as stored (sort keys), bound as they are.
        const QString term = m_view.key->term(i, QStringLiteral("t"));
        const bool up = after != parts[i].descending;
        const QString op = up ? QStringLiteral(" > ?") : QStringLiteral(" < ?");
        const QVariant v = anchor.key.value(i);
        inner = QLatin1Char('(') + term + op + QStringLiteral(" OR (") + term +
                QStringLiteral(" = ? AND ") + inner + QStringLiteral("))");
        innerValues.prepend(v);
        innerValues.prepend(v);
        lead = term + (up ? QStringLiteral(" >= ?") : QStringLiteral(" <= ?"));
        leadValue = v;
    }
    if (!lead.isEmpty()) {
        values->append(leadValue);
        *values += innerValues;
        return lead + QStringLiteral(" AND ") + inner;
    }
    *values += innerValues;
    return inner;
}

void BrowseQuery::remember(qint64 row, const Anchor& anchor)
{
    if (m_anchors.size() >= kAnchorsKept)
        m_anchors.clear();
    m_anchors.insert(row, anchor);
}

bool BrowseQuery::rowsWithIds() const
{
    // A server answers each statement by a round trip: the rows come with their ids, where ids
    // and then their rows would take two. A join may match a record twice, which a statement
    // that counts its rows by LIMIT cannot tell apart.
    return m_db.isPostgres() && m_view.join.isEmpty();
}

BrowseQuery::IdColumns BrowseQuery::idColumns(bool rows) const
{
    IdColumns c;
    c.rows = rows;
    c.from = QStringLiteral(" FROM %1 AS t").arg(quoted(m_view.table->name));
    if (rows) {
        c.select = QStringLiteral("SELECT ") + rowColumns(&c.wanted) + keyColumns() + c.from;
        c.keyAt = 2 + int(c.wanted.size() + m_view.extraColumns.size());
        c.empty = emptyValues();
    } else {
        c.select = QStringLiteral("SELECT t._id") + keyColumns() + c.from;
    }
    return c;
}

QString BrowseQuery::IdColumns::sql(const QString& where, const QString& order, int n,
                                    qint64 skip) const
{
    const QString tail = QStringLiteral(" ORDER BY ") + order;
    const QString limit = QStringLiteral(" LIMIT %1 OFFSET %2").arg(n).arg(skip);
    if (!rows || skip == 0)
        return select + where + tail + limit;
    // The rows skipped are passed over in the key's index alone: the rows themselves, read from
    // the table, are only those wanted.
    return select + QStringLiteral(" WHERE t._id IN (SELECT t._id") + from + where + tail + limit +
           QLatin1Char(')') + tail;
}

QList<BrowseQuery::Anchor> BrowseQuery::readIds(const Anchor* from, bool forward, qint64 skip,
                                                int n, QList<Row>* rows)
{
    const IdColumns columns = idColumns(rows != nullptr);
    QVariantList values;
    QStringList extra;
    const QString base = where(&values);
    if (from) {
        QVariantList keyValues;
        extra << keysetCondition(*from, forward, &keyValues);
        values += keyValues;
    }
    const QString sql = columns.sql(alsoWhere(base, extra.join(QStringLiteral(" AND "))),
                                    orderBy(!forward), n, skip);
    Query q(m_db, sql);
    q.bindAll(values);
    QList<Anchor> out;
    const int keys = int(m_view.key->components.size());
    while (q.next()) {
        Anchor a;
        a.id = q.integer(0);
        a.key.reserve(keys);
        for (int i = 0; i < keys; ++i)
            a.key.append(q.value(columns.keyAt + i));
        out.append(a);
        if (rows)
            rows->append(readRow(q, columns.wanted, columns.empty, 0));
    }
    if (!q.ok())
        qWarning() << "browse of" << m_view.table->name << "could not be read:" << q.error();
    return out;
}

QString BrowseQuery::rowColumns(QList<int>* wanted) const
{
    const TableDef& table = *m_view.table;
    QString columns = QStringLiteral("t._id, t._version");
    for (int i = 0; i < table.fields.size(); ++i) {
        if (!m_view.fields.isEmpty() && !m_view.fields.contains(table.fields[i].name))
            continue;
        wanted->append(i);
        columns += QStringLiteral(", t.") + quoted(table.fields[i].name);
    }
    for (const QString& extra : m_view.extraColumns)
        columns += QStringLiteral(", ") + extra;
    return columns;
}

QVariantList BrowseQuery::emptyValues() const
{
    QVariantList empty;
    for (const FieldInfo& f : m_view.table->fields)
        empty.append(Schema::emptyValue(f));
    for (qsizetype e = 0; e < m_view.extraColumns.size(); ++e)
        empty.append(QString());
    return empty;
}

Row BrowseQuery::readRow(const Query& q, const QList<int>& wanted, const QVariantList& empty,
                         int first) const
{
    Row row;
    row.pos.id = q.integer(first);
    row.pos.version = q.integer(first + 1);
    row.values = empty;
    int c = first + 2;
    for (int field : wanted)
        if (QVariant v = q.value(c++); v.isValid())
            row.values[field] = v;
    const qsizetype fields = m_view.table->fields.size();
    for (qsizetype e = 0; e < m_view.extraColumns.size(); ++e)
        if (QVariant v = q.value(c++); v.isValid())
            row.values[fields + e] = v;
    return row;
}

QList<Row> BrowseQuery::readRows(const QList<qint64>& ids)
{
    const TableDef& table = *m_view.table;
    QList<int> wanted;
    const QString columns = rowColumns(&wanted);
    const QString sql = QStringLiteral("SELECT %1 FROM %2 AS t %3 WHERE t._id IN (%4)")
                            .arg(columns, quoted(table.name), m_view.join, marks(ids.size()));
    Query q(m_db, sql);
    for (int i = 0; i < ids.size(); ++i)
        q.bind(i + 1, ids[i]);
    // One statement for each length of a page: planned once.
    q.keepPrepared();
    const QVariantList empty = emptyValues();
    QHash<qint64, Row> byId;
    while (q.next()) {
        const qint64 id = q.integer(0);
        if (byId.contains(id)) // a join that matched twice: the first match serves
            continue;
        byId.insert(id, readRow(q, wanted, empty, 0));
    }
    if (!q.ok())
        qWarning() << "browse rows of" << table.name << "could not be read:" << q.error();
    QList<Row> out;
    out.reserve(ids.size());
    // A record deleted since its id was read comes back empty (id 0) until the next reload.
    for (qint64 id : ids)
        out.append(byId.value(id));
    return out;
}

QList<Row> BrowseQuery::rows(qint64 first, int n)
{
    if (!m_view.table || first < 0 || first >= m_count || n <= 0)
        return {};
    n = int(qMin<qint64>(n, m_count - first));
    if (!m_firstRows.isEmpty()) {
        // The rows read with the open serve the list's first page, once.
        QList<Row> read = std::move(m_firstRows);
        m_firstRows.clear();
        if (first + n <= read.size())
            return read.mid(first, n);
    }
    QList<qint64> ids;
    ids.reserve(n);
    const bool whole = rowsWithIds();
    QList<Row> read;
    if (grouped()) {
        for (const Anchor& a : readGroupIds(first, n, false, whole ? &read : nullptr))
            ids.append(a.id);
        return whole ? read : readRows(ids);
    }
    if (!m_searchText.isEmpty()) {
        for (qint64 r = first; r < first + n && r < m_matches.size(); ++r)
            ids.append(m_matches[r].id);
        return readRows(ids);
    }
    if (!keyed()) {
        for (qint64 r = first; r < first + n && r < m_ids.size(); ++r)
            ids.append(m_ids[r]);
        return readRows(ids);
    }
    // Start from whatever is nearest: the list's ends or a record whose place is known.
    const Anchor* from = nullptr;
    bool forward = true;
    qint64 skip = first;
    // While the count follows the first rows, the end of the list is not known yet.
    if (const qint64 fromEnd = m_count - (first + n); fromEnd < skip && !m_countPending) {
        forward = false;
        skip = fromEnd;
    }
    auto after = m_anchors.upperBound(first + n - 1); // first anchor past the rows
    if (after != m_anchors.end() && after.key() - (first + n) < skip) {
        from = &after.value();
        forward = false;
        skip = after.key() - (first + n);
    }
    auto before = m_anchors.lowerBound(first); // anchors before the rows precede this
    if (before != m_anchors.begin()) {
        --before;
        if (first - before.key() - 1 < skip) {
            from = &before.value();
            forward = true;
            skip = first - before.key() - 1;
        }
    }
    // Far from anything known, the runs say where to start: only rows of one run are skipped.
    if (const GroupSet* runs = skip > 0 ? readyGroups() : nullptr) {
        auto run = std::upper_bound(runs->starts.cbegin(), runs->starts.cend() - 1, first);
        if (run != runs->starts.cbegin() && first - *(run - 1) < skip) {
            for (const Anchor& a : readGroupIds(first, n, true, whole ? &read : nullptr))
                ids.append(a.id);
            return whole ? read : readRows(ids);
        }
    }
    const Anchor start = from ? *from : Anchor{};
    QList<Anchor> anchors =
        readIds(from ? &start : nullptr, forward, skip, n, whole ? &read : nullptr);
    if (!forward) {
        std::reverse(anchors.begin(), anchors.end());
        std::reverse(read.begin(), read.end());
    }
    if (anchors.isEmpty())
        return {};
    // Read backwards short of the start: the rows are the first ones after all.
    const qint64 at = forward ? first : first + n - anchors.size();
    remember(at, anchors.first());
    remember(at + anchors.size() - 1, anchors.last());
    for (const Anchor& a : anchors)
        ids.append(a.id);
    QList<Row> out = whole ? std::move(read) : readRows(ids);
    if (at > first)
        out = QList<Row>(at - first) + out;
    return out;
}

qint64 BrowseQuery::rowOf(qint64 id)
{
    if (!m_view.table || !id)
        return -1;
    if (!m_searchText.isEmpty() && !grouped()) {
        for (qsizetype r = 0; r < m_matches.size(); ++r)
            if (m_matches[r].id == id)
                return r;
        return -1;
    }
    if (!keyed())
        return m_ids.indexOf(id);
    QVariantList values;
    const QString sql = QStringLiteral("SELECT t._id") + keyColumns() +
                        QStringLiteral(" FROM %1 AS t").arg(quoted(m_view.table->name)) +
                        where(&values, {QStringLiteral("t._id = ?")});
    values << id;
    Anchor a;
    {
        Query q(m_db, sql);
        q.bindAll(values);
        if (!q.next())
            return -1;
        a.id = id;
        for (int i = 0; i < m_view.key->components.size(); ++i)
            a.key.append(q.value(1 + i));
    }
    qint64 first = 0; // where the rows counted before it begin
    QStringList extra;
    QVariantList extraValues;
    // A search's rows are the runs it matched; otherwise only current runs place a record.
    const GroupSet* runs = grouped() ? &m_groupSets.at(m_groupKey)
                           : keyed() && m_view.range.size() < m_view.key->components.size()
                               ? readyGroups()
                               : nullptr;
    const int run = runs ? groupOf(*runs, a.key.value(runs->component)) : -1;
    if (grouped()) {
        // Its run of equal values, if that run matches; then its place within the run.
        if (run < 0)
            return -1;
        auto found = std::lower_bound(m_found.cbegin(), m_found.cend(), run);
        if (found == m_found.cend() || *found != run)
            return -1;
        first = m_foundStart[found - m_found.cbegin()];
        extra << m_view.key->term(m_groupsFor, QStringLiteral("t")) + QStringLiteral(" = ?");
        extraValues << runs->values[run];
    } else if (run >= 0) {
        // The runs before its own are counted already; only its own run is compared.
        first = runs->starts[run];
        extra << m_view.key->term(runs->component, QStringLiteral("t")) + QStringLiteral(" = ?");
        extraValues << runs->values[run];
    } else if (const int lead = int(m_view.range.size()); lead < m_view.key->components.size()) {
        // The rows whose first free component sorts before the record's are counted by a plain
        // range over the index; only those that share it are compared component by component.
        const QString term = m_view.key->term(lead, QStringLiteral("t"));
        QVariantList rangeValues;
        const QString rangeWhere =
            where(&rangeValues,
                  {term + (m_view.key->components[lead].descending ? QStringLiteral(" > ?")
                                                                   : QStringLiteral(" < ?"))});
        rangeValues << a.key.value(lead);
        Query r(m_db,
                QStringLiteral("SELECT count(*) FROM %1 AS t").arg(quoted(m_view.table->name)) +
                    rangeWhere);
        r.bindAll(rangeValues);
        if (!r.next())
            return -1;
        first = r.integer(0);
        extra << term + QStringLiteral(" = ?");
        extraValues << a.key.value(lead);
    }
    // The run's value is fixed by the condition above: the record is compared from the next
    // component on, so that the engine counts only within the run.
    extra << keysetCondition(a, false, &extraValues,
                             m_view.range.size() < m_view.key->components.size() ? 1 : 0);
    QVariantList countValues;
    const QString countWhere = where(&countValues, extra);
    countValues += extraValues;
    Query c(m_db, QStringLiteral("SELECT count(*) FROM %1 AS t").arg(quoted(m_view.table->name)) +
                      countWhere);
    c.bindAll(countValues);
    if (!c.next())
        return -1;
    const qint64 row = first + c.integer(0);
    remember(row, a);
    return row;
}

qint64 BrowseQuery::locate(const QString& field, const QString& text)
{
    const QString f = quotedField(field);
    if (f.isEmpty() || m_count == 0)
        return -1;
    const bool isText = m_view.table->field(field)->isText();
    const QString condition = Schema::compareTerm(*m_view.table, field, QStringLiteral("t")) +
                              QStringLiteral(" >= ") +
                              Schema::compareParam(*m_view.table->field(field));
    QVariantList values;
    QStringList extra{condition};
    if (grouped()) {
        extra << QStringLiteral("instr(kenby_fold(%1), ?) > 0").arg(quotedField(m_searchField));
    } else if (!m_searchText.isEmpty()) {
        QStringList ids;
        // The matches are few enough to name; their order is the list's.
        for (const Match& m : std::as_const(m_matches))
            ids << QString::number(m.id);
        extra << QStringLiteral("t._id IN (%1)").arg(ids.join(u','));
    }
    const QString sql =
        QStringLiteral("SELECT t._id FROM %1 AS t").arg(quoted(m_view.table->name)) +
        where(&values, extra) + QStringLiteral(" ORDER BY ") + orderBy(false) +
        QStringLiteral(" LIMIT 1");
    values << (isText ? QVariant(text) : QVariant(text.toLongLong()));
    if (grouped())
        values << Collation::fold(m_searchText);
    qint64 id = 0;
    {
        Query q(m_db, sql);
        q.bindAll(values);
        if (!q.next())
            return -1;
        id = q.integer(0);
    }
    return rowOf(id);
}

QVariant BrowseQuery::value(qint64 id, const QString& field)
{
    const QString f = quotedField(field);
    if (f.isEmpty() || !id)
        return {};
    Query q(m_db, QStringLiteral("SELECT %1 FROM %2 AS t WHERE t._id = ?")
                      .arg(f, quoted(m_view.table->name)));
    q.bind(1, id);
    return q.next() ? q.value(0) : QVariant();
}

void BrowseQuery::readAllIds()
{
    m_ids.clear();
    QVariantList values;
    const QString sql =
        QStringLiteral("SELECT t._id FROM %1 AS t").arg(quoted(m_view.table->name)) +
        where(&values) + QStringLiteral(" ORDER BY ") + orderBy(false);
    Query q(m_db, sql);
    q.bindAll(values);
    while (q.next())
        m_ids.append(q.integer(0));
    if (!q.ok())
        qWarning() << "browse of" << m_view.table->name << "could not be read:" << q.error();
}

QString BrowseQuery::searchSql(QVariantList* values) const
{
    const QString f = quotedField(m_searchField);
    if (f.isEmpty())
        return {};
    QString match;
    if (SearchTable::holds(m_view.table->name, m_searchField))
        match = QStringLiteral("t._id IN (") + SearchTable::matchingIds(m_searchField) +
                QLatin1Char(')');
    else
        match = QStringLiteral("instr(kenby_fold(%1), ?) > 0").arg(f);
    const QString sql = QStringLiteral("SELECT t._id, kenby_fold(%1) FROM %2 AS t")
                            .arg(f, quoted(m_view.table->name)) +
                        where(values, {match}) + QStringLiteral(" ORDER BY ") + orderBy(false);
    values->append(Collation::fold(m_searchText));
    return sql;
}

void BrowseQuery::runSearch()
{
    m_matches.clear();
    m_matchesFolded = false;
    if (!m_view.table)
        return;
    QVariantList values;
    const QString sql = searchSql(&values);
    if (sql.isEmpty()) // a search in a field that is not there finds nothing
        return;
    Query q(m_db, sql);
    q.bindAll(values);
    while (q.next())
        m_matches.append({q.integer(0), q.text(1)});
    if (!q.ok())
        qWarning() << "search in" << m_view.table->name << "failed:" << q.error();
    m_matchesFolded = q.ok();
}

void BrowseQuery::setSearch(const QString& field, const QString& text, double budgetMs,
                            qint64 enoughRows)
{
    if (field == m_searchField && text == m_searchText)
        return;
    const bool longer =
        field == m_searchField && !m_searchText.isEmpty() && text.startsWith(m_searchText);
    const bool narrowsMatches = longer && m_matchesFolded;
    const bool wasGrouped = grouped();
    m_searchField = field;
    m_searchText = text;
    m_anchors.clear();
    m_searching = false;
    m_firstRows.clear();
    m_countPending = false;
    if (m_searchText.isEmpty()) {
        m_matches.clear();
        m_matchesFolded = false;
        m_found.clear();
        m_foundStart.clear();
        reload();
        return;
    }
    if (readGroups()) {
        m_matches.clear();
        m_matchesFolded = false;
        // When the runs cannot be read, the rows are searched instead.
        searchRuns(wasGrouped && longer, budgetMs, enoughRows);
        return;
    }
    m_groupsFor = -1;
    if (narrowsMatches) {
        const QString needle = Collation::fold(m_searchText);
        QList<Match> kept;
        for (Match& m : m_matches)
            if (m.folded.contains(needle))
                kept.append(std::move(m));
        m_matches = std::move(kept);
        m_matchesFolded = true;
    } else {
        runSearch();
    }
    m_count = m_matches.size();
}

void BrowseQuery::reload()
{
    // Runs read in another state of the file are read again while the list waits.
    const quint64 now = dataStamp();
    m_loaded = true;
    m_loadedStamp = now;
    for (auto& [key, set] : m_groupSets)
        if (set.stamp != now) {
            ++set.generation;
            set.values.clear();
            set.starts.clear();
            set.folded.clear();
            set.complete = false;
            set.failed = false;
        }
    m_anchors.clear();
    m_ids.clear();
    m_firstRows.clear();
    m_countPending = false;
    m_count = 0;
    m_searching = false;
    if (!m_view.table)
        return;
    if (!m_searchText.isEmpty()) {
        if (readGroups())
            searchRuns(false, -1, 0);
        else
            searchRows();
    } else if (const GroupSet* runs = readyGroups(now)) {
        m_count = runs->starts.last();
    } else if (keyed()) {
        // Counting a million rows takes a walk over an index: not again while nothing changed,
        // for this view or another with the same conditions (the other orders of one table).
        QVariantList values;
        const QString sql =
            QStringLiteral("SELECT count(*) FROM %1 AS t").arg(quoted(m_view.table->name)) +
            where(&values);
        QString cacheKey = sql;
        for (const QVariant& v : std::as_const(values))
            cacheKey +=
                QChar(u'\x1f') + QString::number(v.typeId()) + QLatin1Char(':') + v.toString();
        if (now != m_countsStamp || m_counts.size() > 64) {
            m_counts.clear();
            m_countsStamp = now;
        }
        if (auto known = m_counts.constFind(cacheKey); known != m_counts.constEnd()) {
            m_count = *known;
            return;
        }
        // A server counts a long list in a walk over its index, several times the first rows'
        // cost: they are read first, and the count follows once they are shown. A count the
        // server keeps comes with them.
        QVariantList none;
        const QString kept =
            whereOf(m_view, &none).isEmpty() ? m_db.keptCountColumns(*m_view.table) : QString();
        if (m_countLater && m_db.isPostgres() && readFirstRows(cacheKey, kept))
            return;
        if (!kept.isEmpty()) {
            m_count = m_db.count(*m_view.table);
            m_counts.insert(cacheKey, m_count);
            return;
        }
        Query q(m_db, sql);
        q.bindAll(values);
        if (q.next()) {
            m_count = q.integer(0);
            m_counts.insert(cacheKey, m_count);
        } else {
            qWarning() << "browse of" << m_view.table->name << "could not be counted:" << q.error();
        }
    } else {
        readAllIds();
        m_count = m_ids.size();
    }
}

void BrowseQuery::reloadFirstRows()
{
    m_countLater = true;
    reload();
    m_countLater = false;
}

bool BrowseQuery::readFirstRows(const QString& countKey, const QString& keptCount)
{
    QList<int> wanted;
    QVariantList values;
    // One more than a page tells whether the page is the whole list.
    const QString sql =
        QStringLiteral("SELECT ") + rowColumns(&wanted) + keyColumns() +
        (keptCount.isEmpty() ? QString() : QStringLiteral(", ") + keptCount) +
        QStringLiteral(" FROM %1 AS t %2").arg(quoted(m_view.table->name), m_view.join) +
        where(&values) + QStringLiteral(" ORDER BY ") + orderBy(false) +
        QStringLiteral(" LIMIT %1").arg(kFirstRows + 1);
    Query q(m_db, sql);
    q.bindAll(values);
    // The same statement at every open of the list: planned once.
    q.keepPrepared();
    const QVariantList empty = emptyValues();
    const int keyAt = 2 + int(wanted.size() + m_view.extraColumns.size());
    const int keys = int(m_view.key->components.size());
    QList<Row> read;
    QList<Anchor> anchors;
    int got = 0;
    qint64 kept = -1;
    qint64 keptEntries = 0;
    while (q.next()) {
        if (!got && !keptCount.isEmpty()) {
            kept = q.integer(keyAt + keys);
            keptEntries = q.integer(keyAt + keys + 1);
        }
        ++got;
        const qint64 id = q.integer(0);
        // A join that matched twice: the first match serves (the order keeps them together).
        if (!read.isEmpty() && read.last().pos.id == id)
            continue;
        read.append(readRow(q, wanted, empty, 0));
        Anchor a;
        a.id = id;
        for (int i = 0; i < keys; ++i)
            a.key.append(q.value(keyAt + i));
        anchors.append(a);
    }
    if (!q.ok())
        return false;
    if (got <= kFirstRows || kept >= 0) {
        while (read.size() > kFirstRows) {
            read.removeLast();
            anchors.removeLast();
        }
        m_count = got <= kFirstRows ? read.size() : kept;
        m_counts.insert(countKey, m_count);
        if (kept >= 0)
            m_db.keptCountRead(keptEntries);
    } else {
        while (read.size() > kFirstRows) {
            read.removeLast();
            anchors.removeLast();
        }
        m_count = read.size();
        m_countPending = true;
        m_pendingKey = countKey;
    }
    if (!anchors.isEmpty()) {
        remember(0, anchors.first());
        remember(anchors.size() - 1, anchors.last());
    }
    m_firstRows = std::move(read);
    return true;
}

qint64 BrowseQuery::exactCount()
{
    if (!m_countPending)
        return m_count;
    if (const GroupSet* runs = readyGroups())
        return runs->starts.last();
    QVariantList values;
    Query q(m_db, QStringLiteral("SELECT count(*) FROM %1 AS t").arg(quoted(m_view.table->name)) +
                      where(&values));
    q.bindAll(values);
    if (!q.next()) {
        qWarning() << "browse of" << m_view.table->name << "could not be counted:" << q.error();
        return m_count; // the rows read stand
    }
    const qint64 n = q.integer(0);
    if (m_countsStamp == dataStamp())
        m_counts.insert(m_pendingKey, n);
    return n;
}

void BrowseQuery::settleCount(qint64 count)
{
    if (count < m_count) // rows went since the first ones were read: those are read again
        m_firstRows.clear();
    m_count = count;
    m_countPending = false;
}

} // namespace kenby
