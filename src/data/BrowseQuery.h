#pragma once

#include "data/Database.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace kenby {

// What a list reads: one table in a key's order, narrowed by a filter and a range. The table is
// known as "t" in every condition; joined tables serve the extra columns only. This is the whole
// configuration of a list's rows; the list window adds the column format, the row filler, icons
// and the per-row colour hook.
//
//   BrowseView v(&Members::table(), Schema::key("MEM:KeyListLastName"));
//   v.range = {listName};                        // the key's leading components equal these
//   v.filter = "t.DateAdded >= ?";               // bound values only, never spliced text
//   v.filterValues = {since};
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

// The rows of a view, read the way a list shows them: a count, and the rows at a position, read
// a few at a time. Over a key, rows are found from the nearest rows already read by their key
// values (keyset paging over the key's index), so a list of a million people reads only what it
// shows.
//
// A substring search in the field the list is sorted by (the key's first component after the
// range) looks through the field's distinct values instead of its rows: read once with their
// counts, in list order, they give the matches as runs of rows, their count and their order, and
// are kept while the data file is unchanged. A search in any other field keeps the matching ids
// in list order with their folded text, so that a longer text narrows them in memory.
class BrowseQuery {
public:
    explicit BrowseQuery(Database& db);

    Database& database() const { return m_db; }
    const BrowseView& view() const { return m_view; }
    // Takes effect at the next reload().
    void setView(const BrowseView& view);

    // The substring search: only rows whose field contains text, ignoring case for every letter.
    // An empty text lifts it. Applies at once.
    void setSearch(const QString& field, const QString& text);
    const QString& searchField() const { return m_searchField; }
    const QString& searchText() const { return m_searchText; }
    // Whether a longer text of the same search looks through memory rather than the file.
    bool searchInMemory() const
    {
        return !m_searchText.isEmpty() && (m_matchesFolded || m_groupsFor >= 0);
    }

    // Counts the rows again and forgets every position read so far.
    void reload();
    qint64 count() const { return m_count; }

    // Up to n rows from position first, in list order; each record's values in record order, the
    // fields the view leaves out empty, then the extra columns.
    QList<Row> rows(qint64 first, int n);
    // The position of a record in the list; -1 when it is not listed.
    qint64 rowOf(qint64 id);
    // The first row, in list order, whose field sorts at or after text ignoring case; -1 when
    // none does.
    qint64 locate(const QString& field, const QString& text);
    // The stored value of one of the table's fields for a record.
    QVariant value(qint64 id, const QString& field);

private:
    struct Anchor {
        qint64 id = 0;
        QVariantList key; // the key components' values of the record
    };
    struct Match {
        qint64 id;
        QString folded;
    };
    // A distinct value of the sorted field and the rows that hold it.
    struct Group {
        QVariant value;
        QString folded;
        qint64 count;
    };

    bool keyed() const { return m_view.table && m_view.key; }
    // The view's conditions (filter, range, optional key) with their values.
    QString where(QVariantList* values, const QStringList& extra = {}) const;
    // The key's order over "t", reversed when reading backwards.
    QString orderBy(bool reverse) const;
    QString keyColumns() const;
    // The condition that admits the rows after (or before) an anchor in list order.
    QString keysetCondition(const Anchor& anchor, bool after, QVariantList* values) const;
    // Ids (and key values) in list order from an anchor (or the start or end of the list).
    QList<Anchor> readIds(const Anchor* from, bool forward, qint64 skip, int n);
    QList<Row> readRows(const QList<qint64>& ids);
    void remember(qint64 row, const Anchor& anchor);
    QString quotedField(const QString& field) const;
    // The statement that reads the ids of the search's matches with their folded text.
    QString searchSql(QVariantList* values) const;
    void runSearch();
    // The key component the search can look through by its distinct values; -1 when none.
    int groupComponent() const;
    bool grouped() const { return !m_searchText.isEmpty() && m_groupsFor >= 0; }
    bool readGroups();
    void matchGroups(bool narrows);
    QList<Anchor> readGroupIds(qint64 first, int n);
    quint64 dataStamp() const;
    // Keyless views list few rows: their ids are read whole.
    void readAllIds();

    Database& m_db;
    BrowseView m_view;
    qint64 m_count = 0;
    QHash<QString, qint64> m_counts; // views' counts by their conditions, while nothing changed
    quint64 m_countsStamp = 0;
    QMap<qint64, Anchor> m_anchors; // by position: records whose place is known
    QList<qint64> m_ids;            // a keyless view's rows
    QString m_searchField;
    QString m_searchText;
    QList<Match> m_matches; // the search's rows in list order
    bool m_matchesFolded = false;
    QList<Group> m_groups;      // the sorted field's values in list order
    int m_groupsFor = -1;       // the key component they are of; -1: none read
    quint64 m_groupsStamp = 0;  // the data file's state they were read in
    QList<int> m_found;         // the groups that match, in order
    QList<qint64> m_foundStart; // the first row of each
};

} // namespace kenby
