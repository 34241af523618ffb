#pragma once

#include "data/Database.h"
#include "platform/ListFormat.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

namespace kenby {

// What a list reads: one table in a key's order, narrowed by a filter and a range. The table is
// known as "t" in every condition; joined tables serve the extra columns only.
struct BrowseView {
    BrowseView() = default;
    BrowseView(const TableDef* t, const KeyDef* k)
        : table(t)
        , key(k)
    {
    }

    const TableDef* table = nullptr;
    const KeyDef* key = nullptr; // the order; an optional key also leaves out rows it does not hold
    QString order;               // ORDER BY terms when there is no key; "_id" breaks ties
    QString filter;              // a condition with "?" for each of filterValues
    QVariantList filterValues;
    QVariantList range; // values the key's leading components must equal
    QString join;       // e.g. "LEFT JOIN Category AS c ON c.Category = t.Category COLLATE KENBY"
    QStringList extraColumns; // appended to each record's values, e.g. "c.Category"
    // The table's fields the rows need (the others read as empty); none: every field. A list
    // leaves out the memos it never shows.
    QStringList fields;
};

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

// The rows of a list over a view. A (re)load reads only the ordered ids that the view admits, so
// the row count is known at once; the rows themselves are read when shown, a page at a time, and
// a few pages are kept.
class BrowseModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        IndentRole = Qt::UserRole + 1, // the column's indent in dialog units
        RightBorderRole,
        SelectedTextRole,
        SelectedBackgroundRole,
    };
    static constexpr int kPageSize = 100;

    explicit BrowseModel(Database& db, QObject* parent = nullptr);

    Database& database() const { return m_db; }
    const BrowseView& view() const { return m_view; }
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
    // An empty text lifts it. Applies at once to the rows the last reload() read, so that a
    // keystroke looks through the search field only, not the whole view again.
    void setSearch(const QString& field, const QString& text);
    const QString& searchText() const { return m_searchText; }
    // Whether further keystrokes of the search look through memory rather than the file.
    bool searchInMemory() const
    {
        return !m_searchText.isEmpty() && m_foldedField == m_searchField;
    }

    // Reads the ordered ids of the view again (the search applied) and drops the cached rows.
    void reload();
    qint64 count() const { return m_ids.size(); }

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
        QVariantList fields;
        QStringList texts;
        RowColours colours;
    };
    struct Page {
        QList<Line> lines;
        quint64 used = 0;
    };

    // The view's conditions and their values; the search's too unless left out.
    QString where(QVariantList* values, const QString& extra = {}, bool search = true) const;
    QString searchCondition() const;
    // The rows read by the last reload() that the search admits, in their order.
    // from: the rows to look through (the last matches when the text only grew).
    QList<qint64> matching(const QList<qint64>& from) const;
    // The statement that reads the searched field: its matching ids, or every id with its text.
    QString searchSource(bool withMatch) const;
    void readFolded() const;
    QString orderBy() const;
    const Line* line(int row) const;
    Page loadPage(int page) const;
    Line makeLine(const Row& row) const;
    QString quotedField(const QString& field) const;

    Database& m_db;
    BrowseView m_view;
    QList<ListColumn> m_columns;
    RowFiller m_filler;
    IconProvider m_icons;
    ColourProvider m_colours;
    QString m_searchField;
    QString m_searchText;
    QList<qint64> m_viewIds; // the view's rows, before the search
    qint64 m_maxViewId = 0;
    // The searched field of every listed row, folded, by id: read once per reload and field, so
    // that each further keystroke looks through memory instead of the file.
    mutable QString m_foldedField;
    mutable QString m_foldedText;               // every row's text, one after the other
    mutable std::vector<quint32> m_foldedStart; // by id: where its text starts
    mutable std::vector<quint32> m_foldedLength;
    QList<qint64> m_ids; // the rows listed
    mutable QHash<int, Page> m_pages;
    mutable quint64 m_clock = 0;
};

} // namespace kenby
