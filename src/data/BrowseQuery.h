#pragma once

#include "data/Database.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <map>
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
// The distinct values of the field the list is sorted by (the key's first component after the
// range) with their counts, in list order, are the list's runs of rows. Read once (a little at a
// time while the list waits, see prepare()) and kept while the data file is unchanged, they place
// a record, a locator's row or a jump into the list by counting only within one run, and they
// answer a substring search in that field: the matching values give the matches as runs of rows,
// their count and their order. A search in any other field keeps the matching ids in list order
// with their folded text, so that a longer text narrows them in memory.
class BrowseQuery {
public:
    explicit BrowseQuery(Database& db);

    Database& database() const { return m_db; }
    const BrowseView& view() const { return m_view; }
    // Takes effect at the next reload().
    void setView(const BrowseView& view);

    // The substring search: only rows whose field contains text, ignoring case for every letter.
    // An empty text lifts it. Applies at once. Given a budget, a search in the sorted field whose
    // runs are not all read yet looks through them for about budgetMs (longer while it has found
    // fewer than enoughRows), answers with the matches found so far and finds the rest while
    // the list waits (prepare()); counted() tells when the count is the whole of it.
    void setSearch(const QString& field, const QString& text, double budgetMs = -1,
                   qint64 enoughRows = 0);
    const QString& searchField() const { return m_searchField; }
    const QString& searchText() const { return m_searchText; }
    // Whether a longer text of the same search looks through memory rather than the file.
    bool searchInMemory() const
    {
        return !m_searchText.isEmpty() && (m_matchesFolded || m_groupsFor >= 0);
    }

    // Counts the rows again and forgets every position read so far.
    void reload();
    // The same for a list about to be shown; on a server it reads the first rows instead, in one
    // statement, and the count may follow them: see countPending().
    void reloadFirstRows();
    // Whether a reload would list what the list holds: the view is the one last reloaded and
    // nothing was written to the data file since.
    bool current() const;
    // The rows listed; while the search is still looking (counted() false), those found so far,
    // which are the first rows of the list: more are only ever added after them.
    qint64 count() const { return m_count; }
    bool counted() const { return !m_searching; }
    // Looks through the rest of the runs at once: the count is then the whole of it.
    void completeSearch();
    // Moves when the rows listed change other than by more found at the end (the search began
    // again because the data file changed while it looked).
    quint64 listEpoch() const { return m_epoch; }
    // Whether count() is only the first rows, more following, until settleCount().
    bool countPending() const { return m_countPending; }
    // The exact count of a pending one (the runs', once read, or the server's), not yet applied.
    qint64 exactCount();
    void settleCount(qint64 count);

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

    // Reads the runs of the view (and then of the views asked for by alsoPrepare()) for about
    // budgetMs; true while some remain to be read. A list calls it while it waits for the user.
    bool prepare(double budgetMs);
    // Another view the list is likely to show next (another order of the same table).
    void alsoPrepare(const BrowseView& view);
    // Whether the view's runs are read and current.
    bool prepared();
    // How many rows of the key's index a server reads for one statement of runs while the list
    // waits: a server answers a statement whole, so a slice is kept short by what it asks for.
    void setServerStretch(int rows) { m_stretch = qMax(2, rows); }

private:
    struct Anchor {
        qint64 id = 0;
        QVariantList key; // the key components' values of the record
    };
    struct Match {
        qint64 id;
        QString folded;
    };
    // The runs of one view: the sorted field's distinct values in list order and where each
    // run starts.
    struct GroupSet {
        QString sql;      // reads the runs from the start
        QString sqlAfter; // from the run after a value (bound last)
        // On a server: the runs of a stretch of the index from the start, and after a value;
        // the size of one run.
        QString stretchSql;
        QString stretchSqlAfter;
        QString runSql;
        QVariantList sqlValues;
        int component = -1;
        quint64 stamp = 0;    // the data file's state they were read in
        QVariantList values;  // in list order
        QList<qint64> starts; // the first row of each run, then the rows read so far
        QStringList folded;   // the values' folded text, once a search asked for them
        bool complete = false;
        bool failed = false;    // could not be read in this state of the data file
        int restarts = 0;       // slices begun again because the file changed meanwhile
        quint64 generation = 0; // moves each time the runs are begun again
        quint64 used = 0;
    };
    bool keyed() const { return m_view.table && m_view.key; }
    // The view's conditions (filter, range, optional key) with their values.
    QString where(QVariantList* values, const QStringList& extra = {}) const;
    static QString whereOf(const BrowseView& view, QVariantList* values,
                           const QStringList& extra = {});
    // The key's order over "t", reversed when reading backwards.
    QString orderBy(bool reverse) const;
    QString keyColumns() const;
    // The condition that admits the rows after (or before) an anchor in list order; equalLead
    // components after the range are fixed to the anchor's values by another condition.
    QString keysetCondition(const Anchor& anchor, bool after, QVariantList* values,
                            int equalLead = 0) const;
    // What a read of ids in list order selects: the ids and key values (from column keyAt), and
    // with rows also the rows' columns (rowColumns()) before them.
    struct IdColumns {
        bool rows = false;
        QString select; // up to the FROM clause's end
        QString from;
        int keyAt = 1;
        QList<int> wanted;
        QVariantList empty;
        // The statement of n of them in an order from position skip on, under a WHERE clause.
        QString sql(const QString& where, const QString& order, int n, qint64 skip) const;
    };
    IdColumns idColumns(bool rows) const;
    // Whether reads of ids bring their rows along (rows given to the reads below).
    bool rowsWithIds() const;
    // Ids (and key values) in list order from an anchor (or the start or end of the list); with
    // rows, the rows too.
    QList<Anchor> readIds(const Anchor* from, bool forward, qint64 skip, int n,
                          QList<Row>* rows = nullptr);
    QList<Row> readRows(const QList<qint64>& ids);
    void remember(qint64 row, const Anchor& anchor);
    QString quotedField(const QString& field) const;
    // The statement that reads the ids of the search's matches with their folded text.
    QString searchSql(QVariantList* values) const;
    void runSearch();
    // The key component the search can look through by its distinct values; -1 when none.
    int groupComponent() const;
    bool grouped() const { return !m_searchText.isEmpty() && m_groupsFor >= 0; }
    // The runs of a view, made ready to be read (nullptr when the view has none).
    GroupSet* groupSet(const BrowseView& view, QString* setKey = nullptr);
    // Reads more of a set's runs for about budgetMs (all of them when negative); true when the
    // set is complete.
    bool readGroupSlice(GroupSet& set, double budgetMs);
    // The same on a server while the list waits, a stretch of the index at a time.
    bool readGroupStretches(GroupSet& set, double budgetMs);
    void groupsFailed(GroupSet& set, const QString& error);
    // The current view's runs when they are complete and current (in the file's state stamp, the
    // present one when not given); nullptr otherwise.
    GroupSet* readyGroups(std::optional<quint64> stamp = std::nullopt);
    bool readGroups();
    // Matches the search against the runs: those matched before again when it narrows, then
    // the runs read since, reading more for about budgetMs (all of them when negative).
    void searchRuns(bool narrows, double budgetMs, qint64 enoughRows);
    // Matches the runs read since the last match (all of them when the runs were begun again).
    void matchNewRuns();
    // The search answered by its matching rows rather than runs.
    void searchRows();
    // Ids from position first on, run by run: the search's matching runs, or every run; with
    // rows, the rows too.
    QList<Anchor> readGroupIds(qint64 first, int n, bool everyRun, QList<Row>* rows = nullptr);
    // The run of a value of the sorted field; -1 when it is not one of them.
    int groupOf(const GroupSet& set, const QVariant& value) const;
    quint64 dataStamp() const;
    // Keyless views list few rows: their ids are read whole.
    void readAllIds();
    // The columns the rows are read with ("wanted": the record fields among them), and one
    // row read from them, from column first on.
    QString rowColumns(QList<int>* wanted) const;
    Row readRow(const Query& q, const QList<int>& wanted, const QVariantList& empty,
                int first) const;
    QVariantList emptyValues() const;
    // A server's open: the first rows with their keys in one statement, and the count the server
    // keeps when keptCount reads it (Database::keptCountColumns()); false when it did not answer
    // (the list is then counted as usual).
    bool readFirstRows(const QString& countKey, const QString& keptCount = {});

    Database& m_db;
    BrowseView m_view;
    qint64 m_count = 0;
    bool m_loaded = false; // reloaded since the view was set
    quint64 m_loadedStamp = 0;
    QHash<QString, qint64> m_counts; // views' counts by their conditions, while nothing changed
    quint64 m_countsStamp = 0;
    QMap<qint64, Anchor> m_anchors; // by position: records whose place is known
    QList<qint64> m_ids;            // a keyless view's rows
    QList<Row> m_firstRows;         // read with the open, served once
    bool m_countLater = false;
    bool m_countPending = false;
    QString m_pendingKey; // the counts' cache entry of a pending count
    QString m_searchField;
    QString m_searchText;
    QList<Match> m_matches; // the search's rows in list order
    bool m_matchesFolded = false;
    std::map<QString, GroupSet> m_groupSets; // by the views' conditions
    QString m_groupKey;                      // the current view's set; empty: none
    QStringList m_alsoPrepare;               // other views' sets, read after the current one's
    quint64 m_uses = 0;
    int m_stretch = 5000;
    int m_groupsFor = -1;        // the key component the search is answered by runs of; -1: by rows
    QList<int> m_found;          // the groups that match, in order
    QList<qint64> m_foundStart;  // the first row of each
    qsizetype m_matchedRuns = 0; // the runs the search was matched against
    quint64 m_matchedGeneration = 0;
    QString m_needle;         // the folded search text
    bool m_searching = false; // the search has runs left to look through
    quint64 m_epoch = 0;
};

} // namespace kenby
