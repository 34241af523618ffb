/*
 * Serves the pairs to a view as table rows. setPairs swaps in a whole new list, and data turns a
 * row's two ids into text through shown, which fetches a person on first need and stores the name
 * and company in m_shown. The removing and refreshing methods keep the list and that store in step
 * and tell the view through the model's signals. A pointer from pair or a reference from shown
 * holds only until the list or the store next changes.
 */
#include "names/DuplicatePairsModel.h"

#include "data/Database.h"
#include "data/Derived.h"
#include "data/Records.h"

namespace kenby {

namespace {

// What is kept of the people read: enough for a few screens of rows.
constexpr qsizetype kShownKept = 2000;

} // namespace

DuplicatePairsModel::DuplicatePairsModel(Database& db, QObject* parent)
    : QAbstractTableModel(parent)
    , m_db(db)
{
}

void DuplicatePairsModel::setPairs(QList<Duplicates::Candidate> pairs)
{
    beginResetModel();
    m_pairs = std::move(pairs);
    // The stored names go too, so a new list shows people as they now are in the data file.
    m_shown.clear();
    endResetModel();
}

const Duplicates::Candidate* DuplicatePairsModel::pair(int row) const
{
    return row >= 0 && row < m_pairs.size() ? &m_pairs[row] : nullptr;
}

void DuplicatePairsModel::removePair(int row)
{
    if (row < 0 || row >= m_pairs.size())
        return;
    beginRemoveRows({}, row, row);
    m_pairs.removeAt(row);
    endRemoveRows();
}

void DuplicatePairsModel::removePerson(qint64 id)
{
    const auto in = [id](const Duplicates::Candidate& c) {
        return c.firstId == id || c.secondId == id;
    };
    // Rows go in runs, so that a view keeps its place and selection around them.
    for (qsizetype row = m_pairs.size() - 1; row >= 0;) {
        if (!in(m_pairs[row])) {
            --row;
            continue;
        }
        // Working from the bottom up leaves the numbers of the rows still to be looked at
        // unchanged. With matches at rows 2, 3 and 6, row 6 goes first; then first moves back from
        // 3 to 2, both rows go in one call, and the walk goes on at row 1.
        qsizetype first = row;
        while (first > 0 && in(m_pairs[first - 1]))
            --first;
        beginRemoveRows({}, int(first), int(row));
        m_pairs.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }
    m_shown.remove(id);
}

void DuplicatePairsModel::refreshPerson(qint64 id)
{
    m_shown.remove(id);
    // The person may stand in several rows, so the whole table is announced as changed. An empty
    // list has no last row to name, hence the check.
    if (!m_pairs.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_pairs.size()) - 1, columnCount() - 1));
}

int DuplicatePairsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_pairs.size());
}

int DuplicatePairsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ReasonColumn + 1;
}

const DuplicatePairsModel::Shown& DuplicatePairsModel::shown(qint64 id) const
{
    auto it = m_shown.find(id);
    if (it != m_shown.end())
        return *it;
    // The store is emptied as a whole once it holds 2000 people, which ends references given out
    // earlier; data is done with one before it asks for another.
    if (m_shown.size() >= kShownKept)
        m_shown.clear();
    Shown s;
    if (const auto p = m_db.fetch<People>(id)) {
        s.name = Derived::fullName(p->FirstName, p->MiddleIntial, p->LastName).trimmed();
        s.company = p->CompanyName.str();
    } else {
        // A missing person is stored like a found one, so painting the row again does not go back
        // to the database.
        s.name = QStringLiteral("(deleted)");
    }
    return *m_shown.insert(id, s);
}

QVariant DuplicatePairsModel::data(const QModelIndex& index, int role) const
{
    const Duplicates::Candidate* c = pair(index.row());
    if (!c)
        return {};
    if (role == Qt::TextAlignmentRole && index.column() == ScoreColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case ScoreColumn:
        return c->score;
    case FirstName:
        return QStringLiteral("%1 (%2)").arg(shown(c->firstId).name).arg(c->firstNumber);
    case FirstCompany:
        return shown(c->firstId).company;
    case SecondName:
        return QStringLiteral("%1 (%2)").arg(shown(c->secondId).name).arg(c->secondNumber);
    case SecondCompany:
        return shown(c->secondId).company;
    case ReasonColumn:
        return c->reasonText();
    default:
        return {};
    }
}

QVariant DuplicatePairsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ScoreColumn:
        return QStringLiteral("Score");
    case FirstName:
    case SecondName:
        return QStringLiteral("Name (No.)");
    case FirstCompany:
    case SecondCompany:
        return QStringLiteral("Company");
    case ReasonColumn:
        return QStringLiteral("Alike by");
    default:
        return {};
    }
}

} // namespace kenby
