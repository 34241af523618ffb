/*
 * Shows a slice of the source's rows by adding m_first to each row asked for and passing the
 * question on. The source's changes arrive as before and after signals: the first half opens the
 * matching model change and notes it in m_pending, and the second updates m_first and m_rows and
 * closes what was opened. A change that is not a plain insert or removal at the window's end
 * becomes a reset between aboutToMove() and moved().
 */
#include "widgets/RowWindow.h"

#include <algorithm>

namespace kenby {

RowWindow::RowWindow(QAbstractItemModel* source, QObject* parent)
    : QAbstractTableModel(parent)
    , m_source(source)
{
    m_rows = fit(0, sourceRows());
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        beginResetModel();
        m_pending = Pending::Reset;
    });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        const int rows = sourceRows();
        // The new list may be shorter, so the start is pulled back to keep the window full: with
        // 2000 rows of capacity and 2500 left, a start of 3000 becomes 500.
        m_first = std::clamp(m_first, 0, std::max(0, rows - m_capacity));
        m_rows = fit(m_first, rows);
        m_pending = Pending::None;
        endResetModel();
    });
    // The lists add and remove rows at their end, as a count that follows the first rows
    // settles; rows anywhere else move the window's rows, which it shows as a move.
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex& under, int from, int to) {
                if (under.isValid())
                    return;
                const int before = sourceRows();
                if (from == before) {
                    // The source still has its old count here, so the new one is worked out: 10
                    // rows and an insert of 10..14 give 15. A window already full gets no new row,
                    // and nothing is announced.
                    const int rows = fit(m_first, before + (to - from + 1));
                    if (rows > m_rows) {
                        beginInsertRows({}, m_rows, rows - 1);
                        m_pending = Pending::Insert;
                    }
                } else if (from < m_first + m_rows) {
                    // Rows put in above or inside the window shift what it shows; those put in
                    // below it are ignored.
                    beginMove();
                }
            });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_pending == Pending::Insert) {
            m_rows = fit(m_first, sourceRows());
            m_pending = Pending::None;
            endInsertRows();
        } else if (m_pending == Pending::Move) {
            endMove();
        }
    });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& under, int from, int to) {
                if (under.isValid() || from >= m_first + m_rows)
                    return;
                // A tail removal counts as one only if the window's first row survives it: with
                // rows 3000..4999 shown, losing 4500..4999 removes window rows 1500..1999.
                // Otherwise the window would be left empty, and endMove() has to pull it back.
                if (from > m_first && to == sourceRows() - 1) {
                    beginRemoveRows({}, from - m_first, m_rows - 1);
                    m_pending = Pending::Remove;
                } else {
                    beginMove();
                }
            });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (m_pending == Pending::Remove) {
            m_rows = fit(m_first, sourceRows());
            m_pending = Pending::None;
            endRemoveRows();
        } else if (m_pending == Pending::Move) {
            endMove();
        }
    });
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles) {
                // Only the overlap is passed on, in window rows: a change of 90..120 seen from a
                // window starting at 100 becomes 0..20.
                const int from = std::max(topLeft.row(), m_first);
                const int to = std::min(bottomRight.row(), m_first + m_rows - 1);
                if (from <= to)
                    Q_EMIT dataChanged(index(from - m_first, topLeft.column()),
                                       index(to - m_first, bottomRight.column()), roles);
            });
    connect(source, &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation orientation, int from, int to) {
                if (orientation == Qt::Horizontal)
                    Q_EMIT headerDataChanged(orientation, from, to);
            });
    // Anything else a source may do is rare enough to be shown as a move of the window.
    const auto begin = [this] {
        // A change that is already open is not opened twice; the matching end likewise closes
        // nothing but a move.
        if (m_pending == Pending::None)
            beginMove();
    };
    const auto end = [this] {
        if (m_pending == Pending::Move)
            endMove();
    };
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, begin);
    connect(source, &QAbstractItemModel::layoutChanged, this, end);
    connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, begin);
    connect(source, &QAbstractItemModel::rowsMoved, this, end);
    connect(source, &QAbstractItemModel::columnsAboutToBeInserted, this, begin);
    connect(source, &QAbstractItemModel::columnsInserted, this, end);
    connect(source, &QAbstractItemModel::columnsAboutToBeRemoved, this, begin);
    connect(source, &QAbstractItemModel::columnsRemoved, this, end);
    connect(source, &QAbstractItemModel::columnsAboutToBeMoved, this, begin);
    connect(source, &QAbstractItemModel::columnsMoved, this, end);
}

int RowWindow::fit(qint64 first, int sourceRows) const
{
    // The subtraction is done in 64 bits and may go below zero when `first` lies past the end,
    // which gives an empty window. Row 4500 of 5000 leaves 500.
    return int(std::clamp<qint64>(sourceRows - first, 0, m_capacity));
}

void RowWindow::beginMove()
{
    // Sent before the reset so that listeners can still read the old positions.
    Q_EMIT aboutToMove();
    beginResetModel();
    m_pending = Pending::Move;
}

void RowWindow::endMove()
{
    const int rows = sourceRows();
    m_first = std::clamp(m_first, 0, std::max(0, rows - m_capacity));
    m_rows = fit(m_first, rows);
    m_pending = Pending::None;
    endResetModel();
    Q_EMIT moved();
}

void RowWindow::setCapacity(int rows)
{
    beginMove();
    // The start may have to change with the capacity, so endMove() fits both again.
    m_capacity = std::max(1, rows);
    endMove();
}

bool RowWindow::moveTo(qint64 first)
{
    const int rows = sourceRows();
    const int at = int(std::clamp<qint64>(first, 0, std::max(0, rows - m_capacity)));
    // Compared after clamping, so a request past the end does not reset a window that already
    // stands at the end.
    if (at == m_first && m_rows == fit(at, rows))
        return false;
    beginMove();
    m_first = at;
    endMove();
    return true;
}

int RowWindow::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int RowWindow::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_source->columnCount();
}

QVariant RowWindow::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    return m_source->data(m_source->index(m_first + index.row(), index.column()), role);
}

QVariant RowWindow::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers keep the source's numbering; column sections are the same in both models.
    return m_source->headerData(orientation == Qt::Vertical ? m_first + section : section,
                                orientation, role);
}

Qt::ItemFlags RowWindow::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return m_source->flags(m_source->index(m_first + index.row(), index.column()));
}

} // namespace kenby
