#pragma once

#include <QAbstractTableModel>

namespace kenby {

// A window of a long list's rows, as a model of its own: rows [first(), first() + rowCount()) of
// the source. A table view keeps an entry for every row of its model and builds them all again
// whenever the count changes, which at a million rows costs more than showing them; over the
// window that cost stays that of a few thousand rows however long the list is. The view's owner
// moves the window to where the user looks (moveTo()).
class RowWindow final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kRows = 2000;

    explicit RowWindow(QAbstractItemModel* source, QObject* parent = nullptr);

    QAbstractItemModel* source() const { return m_source; }
    int first() const { return m_first; }
    // The rows the window holds at most (tests use small windows).
    int capacity() const { return m_capacity; }
    void setCapacity(int rows);
    // Whether a source row is in the window.
    bool holds(qint64 sourceRow) const
    {
        return sourceRow >= m_first && sourceRow < m_first + m_rows;
    }
    // Moves the window to start at the given source row (as near as the list allows); false when
    // it is there already. The views see a reset, between aboutToMove() and moved().
    bool moveTo(qint64 first);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // Around a reset of the window that is not a reset of the source: the rows stay what they
    // were, only their places in the window change.
    void aboutToMove();
    void moved();

private:
    enum class Pending { None, Reset, Move, Insert, Remove };

    int sourceRows() const { return m_source->rowCount(); }
    int fit(qint64 first, int sourceRows) const;
    void beginMove();
    void endMove();

    QAbstractItemModel* m_source;
    int m_capacity = kRows;
    int m_first = 0;
    int m_rows = 0;
    Pending m_pending = Pending::None;
};

} // namespace kenby
