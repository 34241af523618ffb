#include "widgets/BrowseModel.h"

#include "data/Collation.h"
#include "platform/Picture.h"

#include <QBrush>
#include <QDebug>
#include <QTimer>

#include <vector>

namespace kenby {

namespace {

// The folded texts of a search are read once the user pauses, not while a keystroke is shown.
constexpr int kReadFoldedAfterMs = 100;

// Pages kept in memory; more are read again when scrolled back to.
constexpr int kPagesKept = 40;

// The narrow folded copy of the names a substring search looks through (kept by triggers).
const QStringList kPeopleSearchFields{QStringLiteral("LastName"), QStringLiteral("CompanyName"),
                                      QStringLiteral("Title")};

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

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

QColor RowColours::fromBgr(qint64 bgr)
{
    if (bgr < 0)
        return {};
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

BrowseModel::BrowseModel(Database& db, QObject* parent)
    : QAbstractTableModel(parent)
    , m_db(db)
{
}

void BrowseModel::setView(const BrowseView& view)
{
    m_view = view;
    m_foldedField.clear();
    m_foldedText.clear();
    m_foldedStart.clear();
    m_foldedLength.clear();
}

bool BrowseModel::setFormat(const QString& format, QString* error)
{
    auto columns = ListFormat::parse(format, error);
    if (!columns)
        return false;
    beginResetModel();
    m_columns = *columns;
    m_pages.clear();
    endResetModel();
    return true;
}

void BrowseModel::setRowFiller(RowFiller filler)
{
    m_filler = std::move(filler);
    m_pages.clear();
}

void BrowseModel::setIcons(IconProvider icons)
{
    m_icons = std::move(icons);
}

void BrowseModel::setColours(ColourProvider colours)
{
    m_colours = std::move(colours);
    m_pages.clear();
}

void BrowseModel::setSearch(const QString& field, const QString& text)
{
    if (field == m_searchField && text == m_searchText)
        return;
    const bool narrows = field == m_searchField && !m_searchText.isEmpty() &&
                         text.startsWith(m_searchText) && m_foldedField == field;
    m_searchField = field;
    m_searchText = text;
    beginResetModel();
    m_pages.clear();
    m_ids = m_searchText.isEmpty() ? m_viewIds : matching(narrows ? m_ids : m_viewIds);
    endResetModel();
    Q_EMIT countChanged(m_ids.size());
}

QString BrowseModel::quotedField(const QString& field) const
{
    if (!m_view.table || m_view.table->fieldIndex(field) < 0)
        return {};
    return QStringLiteral("t.") + quoted(field);
}

QString BrowseModel::searchCondition() const
{
    if (m_view.table && m_view.table->name == QLatin1String("People") &&
        kPeopleSearchFields.contains(m_searchField))
        return QStringLiteral("t._id IN (SELECT _id FROM PeopleSearch WHERE instr(%1, ?) > 0)")
            .arg(quoted(m_searchField));
    if (const QString f = quotedField(m_searchField); !f.isEmpty())
        return QStringLiteral("instr(kenby_fold(%1), ?) > 0").arg(f);
    return {};
}

QString BrowseModel::where(QVariantList* values, const QString& extra, bool search) const
{
    QStringList conditions;
    if (!m_view.filter.isEmpty()) {
        conditions << QLatin1Char('(') + m_view.filter + QLatin1Char(')');
        *values += m_view.filterValues;
    }
    if (m_view.key && !m_view.range.isEmpty()) {
        conditions << Database::keyCondition(*m_view.key, int(m_view.range.size()));
        *values += m_view.range;
    }
    if (m_view.key && m_view.key->optional)
        conditions << m_view.key->presentCondition();
    if (search && !m_searchText.isEmpty()) {
        // A search in a field that is not there finds nothing rather than everything.
        const QString condition = searchCondition();
        conditions << (condition.isEmpty() ? QStringLiteral("0") : condition);
        if (!condition.isEmpty())
            *values << Collation::fold(m_searchText);
    }
    if (!extra.isEmpty())
        conditions << extra;
    return conditions.isEmpty()
               ? QString()
               : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

QString BrowseModel::searchSource(bool withMatch) const
{
    if (!m_view.table)
        return {};
    if (m_view.table->name == QLatin1String("People") &&
        kPeopleSearchFields.contains(m_searchField))
        return withMatch
                   ? QStringLiteral("SELECT _id FROM PeopleSearch WHERE instr(%1, ?) > 0")
                         .arg(quoted(m_searchField))
                   : QStringLiteral("SELECT _id, %1 FROM PeopleSearch").arg(quoted(m_searchField));
    const QString f = quotedField(m_searchField);
    if (f.isEmpty())
        return {};
    return withMatch
               ? QStringLiteral("SELECT t._id FROM %1 AS t WHERE instr(kenby_fold(%2), ?) > 0")
                     .arg(quoted(m_view.table->name), f)
               : QStringLiteral("SELECT t._id, kenby_fold(%2) FROM %1 AS t")
                     .arg(quoted(m_view.table->name), f);
}

void BrowseModel::readFolded() const
{
    if (m_foldedField == m_searchField || m_searchText.isEmpty())
        return;
    const QString sql = searchSource(false);
    if (sql.isEmpty())
        return;
    // One text for all rows, so that 100,000 names are kept in one allocation.
    QString text;
    std::vector<quint32> start(size_t(m_maxViewId) + 1, 0);
    std::vector<quint32> length(size_t(m_maxViewId) + 1, 0);
    Query q(m_db, sql);
    while (q.next()) {
        const qint64 id = q.integer(0);
        if (id <= 0 || id > m_maxViewId)
            continue;
        const QString t = q.text(1);
        start[size_t(id)] = quint32(text.size());
        length[size_t(id)] = quint32(t.size());
        text += t;
    }
    if (!q.ok())
        return;
    m_foldedText = std::move(text);
    m_foldedStart = std::move(start);
    m_foldedLength = std::move(length);
    m_foldedField = m_searchField;
}

QList<qint64> BrowseModel::matching(const QList<qint64>& from) const
{
    // The view's order and conditions are kept by walking the ids already read.
    if (!m_view.table || m_viewIds.isEmpty())
        return {};
    const QString needle = Collation::fold(m_searchText);
    QList<qint64> out;
    if (m_foldedField == m_searchField) {
        for (qint64 id : from) {
            if (id <= 0 || id > m_maxViewId)
                continue;
            const QStringView t(m_foldedText.constData() + m_foldedStart[size_t(id)],
                                qsizetype(m_foldedLength[size_t(id)]));
            if (t.contains(needle))
                out.append(id);
        }
        return out;
    }
    // The first keystroke asks the file; the folded texts are read once the keystroke is shown,
    // so the next ones look through memory.
    const QString sql = searchSource(true);
    if (sql.isEmpty())
        return {};
    Query q(m_db, sql);
    q.bind(1, needle);
    std::vector<bool> found(size_t(m_maxViewId) + 1, false);
    while (q.next()) {
        const qint64 id = q.integer(0);
        if (id > 0 && id <= m_maxViewId)
            found[size_t(id)] = true;
    }
    if (!q.ok())
        qWarning() << "search in" << m_view.table->name << "failed:" << q.error();
    for (qint64 id : from)
        if (id > 0 && id <= m_maxViewId && found[size_t(id)])
            out.append(id);
    QTimer::singleShot(kReadFoldedAfterMs, this, [this] { readFolded(); });
    return out;
}

QString BrowseModel::orderBy() const
{
    if (m_view.key)
        return m_view.key->orderBy();
    return m_view.order.isEmpty() ? QStringLiteral("_id") : m_view.order + QStringLiteral(", _id");
}

void BrowseModel::reload()
{
    beginResetModel();
    m_viewIds.clear();
    m_maxViewId = 0;
    m_pages.clear();
    m_foldedField.clear();
    m_foldedText.clear();
    m_foldedStart.clear();
    m_foldedLength.clear();
    if (m_view.table) {
        QVariantList values;
        const QString sql =
            QStringLiteral("SELECT _id FROM %1 AS t").arg(quoted(m_view.table->name)) +
            where(&values, {}, false) + QStringLiteral(" ORDER BY ") + orderBy();
        Query q(m_db, sql);
        q.bindAll(values);
        while (q.next()) {
            const qint64 id = q.integer(0);
            m_viewIds.append(id);
            m_maxViewId = qMax(m_maxViewId, id);
        }
        if (!q.ok())
            qWarning() << "browse of" << m_view.table->name << "could not be read:" << q.error();
    }
    m_ids = m_searchText.isEmpty() ? m_viewIds : matching(m_viewIds);
    endResetModel();
    Q_EMIT countChanged(m_ids.size());
}

qint64 BrowseModel::idAt(int row) const
{
    return row >= 0 && row < m_ids.size() ? m_ids[row] : 0;
}

int BrowseModel::rowOfId(qint64 id) const
{
    return id ? int(m_ids.indexOf(id)) : -1;
}

QVariantList BrowseModel::fieldsAt(int row) const
{
    const Line* l = line(row);
    return l ? l->fields : QVariantList();
}

std::optional<Row> BrowseModel::recordAt(int row) const
{
    const qint64 id = idAt(row);
    if (!id || !m_view.table)
        return std::nullopt;
    return m_db.fetchRow(*m_view.table, id);
}

int BrowseModel::locate(const QString& field, const QString& text) const
{
    const QString f = quotedField(field);
    if (f.isEmpty() || m_ids.isEmpty())
        return -1;
    const bool isText = m_view.table->field(field)->isText();
    QVariantList values;
    const QString condition =
        f + (isText ? QStringLiteral(" >= ? COLLATE ") + QLatin1String(Schema::kCollation)
                    : QStringLiteral(" >= ?"));
    const QString sql = QStringLiteral("SELECT _id FROM %1 AS t").arg(quoted(m_view.table->name)) +
                        where(&values, condition) + QStringLiteral(" ORDER BY ") + orderBy() +
                        QStringLiteral(" LIMIT 1");
    values << (isText ? QVariant(text) : QVariant(text.toLongLong()));
    Query q(m_db, sql);
    q.bindAll(values);
    return q.next() ? rowOfId(q.integer(0)) : -1;
}

QVariant BrowseModel::value(int row, const QString& field) const
{
    const QString f = quotedField(field);
    const qint64 id = idAt(row);
    if (f.isEmpty() || !id)
        return {};
    Query q(m_db, QStringLiteral("SELECT %1 FROM %2 AS t WHERE t._id = ?")
                      .arg(f, quoted(m_view.table->name)));
    q.bind(1, id);
    return q.next() ? q.value(0) : QVariant();
}

const BrowseModel::Line* BrowseModel::line(int row) const
{
    if (row < 0 || row >= m_ids.size())
        return nullptr;
    const int page = row / kPageSize;
    auto it = m_pages.find(page);
    if (it == m_pages.end()) {
        if (m_pages.size() >= kPagesKept) {
            auto oldest = m_pages.begin();
            for (auto p = m_pages.begin(); p != m_pages.end(); ++p)
                if (p->used < oldest->used)
                    oldest = p;
            m_pages.erase(oldest);
        }
        it = m_pages.insert(page, loadPage(page));
    }
    it->used = ++m_clock;
    const int at = row - page * kPageSize;
    return at < it->lines.size() ? &it->lines[at] : nullptr;
}

BrowseModel::Page BrowseModel::loadPage(int page) const
{
    Page out;
    const TableDef& table = *m_view.table;
    const int first = page * kPageSize;
    const int n = int(qMin<qint64>(kPageSize, m_ids.size() - first));
    QStringList marks(n, QStringLiteral("?"));
    // The fields the rows need, each in its place; the others read as empty.
    QList<int> wanted;
    QString columns = QStringLiteral("t._id, t._version");
    for (int i = 0; i < table.fields.size(); ++i) {
        if (!m_view.fields.isEmpty() && !m_view.fields.contains(table.fields[i].name))
            continue;
        wanted.append(i);
        columns += QStringLiteral(", t.") + quoted(table.fields[i].name);
    }
    for (const QString& extra : m_view.extraColumns)
        columns += QStringLiteral(", ") + extra;
    const QString sql = QStringLiteral("SELECT %1 FROM %2 AS t %3 WHERE t._id IN (%4)")
                            .arg(columns, quoted(table.name), m_view.join, marks.join(u','));
    Query q(m_db, sql);
    for (int i = 0; i < n; ++i)
        q.bind(i + 1, m_ids[first + i]);
    QHash<qint64, Row> rows;
    QVariantList empty;
    for (const FieldInfo& f : table.fields)
        empty.append(Schema::emptyValue(f));
    for (qsizetype e = 0; e < m_view.extraColumns.size(); ++e)
        empty.append(QString());
    while (q.next()) {
        const qint64 id = q.integer(0);
        if (rows.contains(id)) // a join that matched twice: the first match serves
            continue;
        Row row;
        row.pos.id = id;
        row.pos.version = q.integer(1);
        row.values = empty;
        int c = 2;
        for (int field : wanted)
            if (QVariant v = q.value(c++); v.isValid())
                row.values[field] = v;
        for (qsizetype e = 0; e < m_view.extraColumns.size(); ++e)
            if (QVariant v = q.value(c++); v.isValid())
                row.values[table.fields.size() + e] = v;
        rows.insert(id, row);
    }
    if (!q.ok())
        qWarning() << "browse page of" << table.name << "could not be read:" << q.error();
    out.lines.reserve(n);
    for (int i = 0; i < n; ++i) {
        auto it = rows.constFind(m_ids[first + i]);
        // A record deleted since the ids were read shows as a blank row until the next reload.
        out.lines.append(it == rows.constEnd() ? Line{} : makeLine(*it));
    }
    return out;
}

BrowseModel::Line BrowseModel::makeLine(const Row& row) const
{
    Line l;
    l.fields = m_filler ? m_filler(row) : row.values;
    l.texts.reserve(m_columns.size());
    for (const ListColumn& c : m_columns) {
        const QVariant v =
            c.field >= 1 && c.field <= l.fields.size() ? l.fields[c.field - 1] : QVariant();
        l.texts.append(c.picture.isEmpty() ? v.toString() : Picture::format(v, c.picture));
    }
    if (m_colours)
        l.colours = m_colours(l.fields);
    return l;
}

int BrowseModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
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
        return index.column() < l->texts.size() ? l->texts[index.column()] : QString();
    case Qt::DecorationRole:
        if (c.icon && m_icons && c.iconField >= 1 && c.iconField <= l->fields.size())
            return m_icons(l->fields[c.iconField - 1].toInt());
        return {};
    case Qt::ForegroundRole:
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
