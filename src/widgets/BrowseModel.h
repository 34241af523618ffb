#pragma once

#include "data/BrowseQuery.h"
#include "platform/ListFormat.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

class QTimer;

namespace kenby {

// Colours of a row's '*' columns; an invalid colour keeps the list's own.
struct RowColours {
    QColor text;
    QColor background;
    QColor selectedText;
    QColor selectedBackground;

    // A colour written 0x00BBGGRR; -1 is the list's default (an invalid QColor).
    static QColor fromBgr(qint64 bgr);
};

// Turns a record (its values in record order, then the extra columns) into the list's row fields,
// which the column format numbers from 1 (field n is element n - 1).
using RowFiller = std::function<QVariantList(const Row&)>;
using IconProvider = std::function<QIcon(int iconNumber)>;
using ColourProvider = std::function<RowColours(const QVariantList& fields)>;

// The rows of a list over a view, as a table model: the column format, the row filler, icons and
// per-row colours over a BrowseQuery, which reads the rows. A (re)load counts the rows; the rows
// themselves are read when shown, a page at a time, and a few pages are kept.
class BrowseModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        IndentRole = Qt::UserRole + 1, // the column's indent in dialog units
        RightBorderRole,
        SelectedTextRole,
        SelectedBackgroundRole,
    };
    static constexpr int kPageSize = 50;

    explicit BrowseModel(Database& db, QObject* parent = nullptr);

    Database& database() const { return m_query.database(); }
    BrowseQuery& query() { return m_query; }
    const BrowseView& view() const { return m_query.view(); }
    // Takes effect at the next reload().
    void setView(const BrowseView& view);
    // The column format string; false (and error set) when it cannot be parsed.
    bool setFormat(const QString& format, QString* error = nullptr);
    const QList<ListColumn>& columns() const { return m_columns; }
    void setRowFiller(RowFiller filler);
    template <class R> void setRecordFiller(std::function<QVariantList(const R&)> fill)
    {
        setRowFiller([fill = std::move(fill)](const Row& row) { return fill(fromRow<R>(row)); });
    }
    void setIcons(IconProvider icons);
    void setColours(ColourProvider colours);

    // The substring search: only rows whose field contains text, ignoring case for every letter.
    // An empty text lifts it. Applies at once; a longer text narrows what the last one found. On
    // a long list the first rows come at once and the rest are added while the list waits:
    // counted() tells when the count is the whole of it (countChanged() follows).
    void setSearch(const QString& field, const QString& text);
    bool counted() const { return m_query.counted() && !m_query.countPending(); }
    // How long a keystroke looks for rows before the list shows those found (6 ms unless set).
    void setSearchBudget(double ms) { m_searchBudgetMs = ms; }
    // On a server: how many rows of the key's index one statement of runs reads (tests).
    void setServerStretch(int rows) { m_query.setServerStretch(rows); }
    // Finds the rest of the search's rows at once.
    void completeCount();
    const QString& searchText() const { return m_query.searchText(); }
    // Whether further keystrokes of the search look through memory rather than the file.
    bool searchInMemory() const { return m_query.searchInMemory(); }

    // Counts the rows of the view again (the search applied) and drops the cached rows. On a
    // server the first rows come first: the rest of the rows join the list, and countChanged()
    // tells the count, once the event loop has shown them (or when count() is asked for).
    void reload();
    // Another view the list may show next: its runs are read too while the list waits.
    void alsoPrepare(const BrowseView& view);
    // The view that shows the rows: while it is shown, what the list reads while it waits starts
    // once the view has painted what changed, so that it never delays that paint (on a busy
    // machine its first slice would otherwise come due before the paint).
    void setViewport(QWidget* viewport);
    // The rows listed; a count that follows the first rows is settled first.
    qint64 count() const;
    // Whether the list has no rows; does not wait for a count that follows.
    bool isEmpty() const { return m_shown == 0; }
    // Applies a count that follows the first rows (rows inserted or removed at the end).
    void settleCount();

    qint64 idAt(int row) const;
    int rowOfId(qint64 id) const; // -1 when the record is not listed
    QVariantList fieldsAt(int row) const;
    // The listed record as it is stored now.
    std::optional<Row> recordAt(int row) const;
    template <class R> std::optional<R> recordAt(int row) const
    {
        auto r = recordAt(row);
        return r ? std::optional<R>(fromRow<R>(*r)) : std::nullopt;
    }

    // The first row, in list order, whose field sorts at or after text ignoring case; -1 when
    // none does.
    int locate(const QString& field, const QString& text) const;
    // The stored value of one of the table's fields for a listed row.
    QVariant value(int row, const QString& field) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void countChanged(qint64 count);

private:
    struct Line {
        qint64 id = 0;
        QVariantList fields;
        mutable QStringList texts; // the columns' texts, once shown
        RowColours colours;
    };
    struct Page {
        QList<Line> lines;
    };

    const Line* line(int row) const;
    Page* loadPage(int page) const;
    Line makeLine(const Row& row) const;
    const QString& text(const Line& line, int column) const;
    void dropPages();
    void prepareLater();
    void startPrepare(int delayMs);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Runs a step of the query's reading and tells the views what it added or changed.
    void follow(const std::function<void()>& step);
    // countChanged() now, or once a count that follows is settled.
    void announceCount();

    mutable BrowseQuery m_query;
    QList<ListColumn> m_columns;
    RowFiller m_filler;
    IconProvider m_icons;
    ColourProvider m_colours;
    mutable QCache<int, Page> m_pages;
    // The pages shown before the last reload, by number, with the view they were read in: a read
    // that fails (a server out of reach) shows them instead of blank rows, until a read succeeds.
    mutable QHash<int, Page> m_kept;
    BrowseView m_keptView;
    qint64 m_shown = 0; // the rows the views know of
    QTimer* m_prepare;  // reads the view's runs a slice at a time while the event loop is idle
    QPointer<QWidget> m_viewport;
    int m_prepareAfterPaint = -1; // the delay m_prepare starts with once painted; -1: not waiting
    QTimer* m_settle;             // settles a count that follows the first rows
    bool m_settling = false;
    double m_searchBudgetMs;
};

} // namespace kenby
