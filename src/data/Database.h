#pragma once

#include "data/Record.h"
#include "data/Schema.h"
#include "data/StoreLocation.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kenby {

class Database;
class PgConnection;
class PgParams;
class StoreWatcher;
struct PgQuery;
struct PgStatus;

// What a failed write tells its caller.
struct DbError {
    QString text;           // the engine's error text ("Creates Duplicate Key" for a duplicate)
    QString table;          // the table concerned
    QString keyDescription; // for a duplicate: the description of the key it would duplicate
    int code = 0;           // the engine's extended result code
    bool duplicate = false;
    bool changedElsewhere = false; // the record was saved elsewhere since it was read
    bool notFound = false;         // the record is no longer in its table
    bool busy = false;             // the file is locked by another program
};

// A record of any table, as its fields' values in record order.
struct Row {
    RecordPosition pos;
    QVariantList values;
};

template <class R> Row toRow(const R& r)
{
    Row row;
    row.pos = r.pos;
    const auto& fields = R::fields();
    row.values.reserve(fields.size());
    for (const auto& f : fields)
        row.values.append(f.get(r));
    return row;
}

template <class R> R fromRow(const Row& row)
{
    R r;
    r.pos = row.pos;
    const auto& fields = R::fields();
    for (qsizetype i = 0; i < fields.size() && i < row.values.size(); ++i)
        fields[i].set(r, row.values[i]);
    return r;
}

// A record's values as the embedded engine binds them, read from the record field by field in
// record order: writing many records makes no row of QVariants for each.
class RecordValues {
public:
    virtual ~RecordValues() = default;
    // The text of a text or memo field; null for a field that holds a number.
    virtual const QString* text(int field) const = 0;
    virtual qint64 number(int field) const = 0;
};

template <class R> class RecordFields final : public RecordValues {
public:
    explicit RecordFields(const R& record)
        : m_record(record)
        , m_fields(R::fields())
    {
    }
    const QString* text(int field) const override
    {
        const auto& f = m_fields[field];
        return f.text ? &f.text(m_record) : nullptr;
    }
    qint64 number(int field) const override { return m_fields[field].number(m_record); }

private:
    const R& m_record;
    const QList<FieldAccess<R>>& m_fields;
};

// A prepared statement on the data file. Values are bound, never spliced into the text.
class Query {
public:
    Query(Database& db, const QString& sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Whether the engine takes the statement (its syntax, its tables and fields); error() says
    // why not. The embedded engine knows on construction; a server is asked once, here.
    bool isValid() const;
    // Binds by position, from 1.
    Query& bind(int index, const QVariant& value);
    Query& bindAll(const QVariantList& values, int first = 1);
    // Text given by its bytes as they are, which need not be UTF-8 (a sort key's).
    Query& bindText(int index, const QByteArray& bytes);
    // For a statement that may read a whole card file: on a server, its rows come a page at a
    // time instead of all at once (call before the first next()). The embedded engine always
    // steps row by row.
    void readInPages();
    // For a statement run again and again with the same text (call before the first next()): it
    // is prepared and planned once per connection instead of every time (an import asks for the
    // next customer number every tick).
    void keepPrepared();
    // Steps to the next row; false at the end or on an error (see ok()).
    bool next();
    // Runs to completion; false on an error.
    bool exec();
    void reset();

    QVariant value(int column) const;
    qint64 integer(int column) const;
    QString text(int column) const;
    // A column's text as the engine holds it (UTF-8), valid until the next step.
    QByteArrayView utf8(int column) const;
    int columnCount() const;
    // The rows the statement inserted, changed or deleted, once it has run.
    qint64 changes() const { return m_changes; }

    bool ok() const { return m_code == 0 || m_code == 100 || m_code == 101; }
    int code() const { return m_code; }
    QString error() const { return m_error; }

private:
    friend class Database;
    Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
    bool m_kept = false;           // keepPrepared(): m_stmt goes back to the connection, not away
    std::unique_ptr<PgQuery> m_pg; // on PostgreSQL instead of m_stmt
    mutable int m_code = 0;
    qint64 m_changes = 0;
    mutable QString m_error;
    bool runPg();
    bool fetchPage();
    void closeCursor();
};

// A transaction, or a savepoint when one is already open (a batch's transaction), so that one
// failing operation inside a batch rolls back alone. Rolls back unless committed.
class Transaction {
public:
    // Immediate takes the embedded file's write lock at once, so that a write inside never finds
    // another station's commit in its way; Deferred takes it only when something is written.
    enum class Lock { Immediate, Deferred };
    explicit Transaction(Database& db, Lock lock = Lock::Immediate);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool isActive() const { return m_active; }
    const QString& error() const { return m_error; }
    bool commit();
    void rollback();

private:
    Database& m_db;
    bool m_active = false;
    int m_depth = 0;
    QString m_error;
};

// The data file: its tables in one SQLite file, their keys as indexes. The one door to the file:
// nothing else opens it or speaks to the engine but through this class and its Query.
class Database {
public:
    struct OpenResult {
        std::unique_ptr<Database> db;
        QString error; // why the file could not be opened
    };
    enum class Access {
        ReadWrite, // creates a missing file, brings an older one up to date
        ReadOnly,  // writes nothing at all, not even the folding of a left write-ahead log
        // As ReadWrite, for a card file about to be filled by a copy: on a server, the making (or
        // bringing up to date) of its tables stays in a transaction that commitOpening() ends,
        // so that a copy that fails, or a connection closed before, leaves the database as it
        // was, empty tables included. The embedded file opens as with ReadWrite.
        Fill,
    };

    // Opens (creating when missing) the data file. A file that exists but is not a Kenby data file
    // is never written to: the result carries the reason instead. A file this user cannot write
    // opens read-only (see readOnly()); a write-ahead log left beside the file is checked first,
    // and a file that does not agree with it is refused untouched.
    static OpenResult open(const QString& path, Access access = Access::ReadWrite);
    // Opens the card file a store names: the embedded file as above, or a PostgreSQL database
    // (an empty one is made a card file; one holding other tables is refused untouched). A server
    // that cannot be reached or refuses the login gives its reason, and nothing is written.
    static OpenResult open(const StoreLocation& store, Access access = Access::ReadWrite);
    // "" when the file at path is sound; otherwise what the engine found wrong. Writes nothing.
    static QString checkIntegrity(const QString& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& path() const { return m_path; }
    const StoreLocation& store() const { return m_store; }
    bool isPostgres() const { return m_pg != nullptr; }
    // Open for reading only: the file or its folder cannot be written (or ReadOnly was asked).
    bool readOnly() const { return m_readOnly; }
    // The embedded engine's connection; null on PostgreSQL.
    sqlite3* handle() const { return m_handle; }
    QString lastEngineError() const;

    // Records by their row.
    bool insertRow(const TableDef& table, Row& row, DbError* error = nullptr);
    // New rows as insertRow() stores them, all or none (the error then is the first failure's):
    // on a server in one round trip and one statement for all.
    bool insertAll(const TableDef& table, QList<Row>& rows, DbError* error = nullptr);
    // On a server inside a transaction, records as insertAll() stores them, sent without waiting
    // for the server's answer (PgConnection::sendAhead()), so that the server stores them while
    // this program goes on: their positions are given at once, and awaitAhead() tells whether
    // they stand. False, with nothing sent, when they cannot go so (canSendAhead()).
    template <class R> bool sendAllAhead(QList<R>& records, DbError* error = nullptr)
    {
        return insertRecords(records, error, true);
    }
    // Whether rows of the table can be sent ahead now: on a server, in a transaction, and with
    // ids for them at hand unless nothing is out (taking more is a question that waits).
    bool canSendAhead(const TableDef& table, int rows) const;
    // Rows sent ahead whose answer has not been read.
    int sentAhead() const;
    // The answer of the rows sent ahead first. On a failure none of them is stored, nor are the
    // rows sent after them: undone (when given) counts the sendings so undone, 0 when the answer
    // was read before by another action (whose transaction then failed with them).
    bool awaitAhead(const TableDef& table, DbError* error = nullptr, int* undone = nullptr);
    // Writes a stored row; with checkVersion, refuses a row saved elsewhere since it was read.
    bool updateRow(const TableDef& table, Row& row, bool checkVersion, DbError* error = nullptr);
    // Deletes the row only as it was read (its id and version); a row changed or deleted
    // elsewhere since is left alone and reported (changedElsewhere or notFound).
    bool deleteRow(const TableDef& table, const Row& row, DbError* error = nullptr);
    // Stores a row copied from another card file as it stands there: its id and version too, so
    // that a copy is the same card file. Ids given out later follow the largest one stored.
    bool restoreRow(const TableDef& table, const Row& row, DbError* error = nullptr);
    // Rows copied so, as restoreRow() stores each: on a server many to a statement, a page of
    // them in one round trip. Inside a transaction; on a failure, failedAt (when given) is the
    // index of the row that could not be stored, and the rows before it may be stored.
    bool restoreAll(const TableDef& table, const QList<Row>& rows, DbError* error = nullptr,
                    qsizetype* failedAt = nullptr);
    std::optional<Row> fetchRow(const TableDef& table, qint64 id);
    // Rows that satisfy a condition (with bound values), in a key's order or the table's.
    QList<Row> selectRows(const TableDef& table, const QString& where = {},
                          const QVariantList& values = {}, const KeyDef* order = nullptr,
                          int limit = -1);
    qint64 count(const TableDef& table, const QString& where = {}, const QVariantList& values = {});
    // A server may keep each table's count as rows come and go (PgSchema::rowCounts()): then two
    // columns that read a table's count and how many entries hold the counts of all tables, for
    // a statement that reads the count beside other things; empty where the count is not kept.
    QString keptCountColumns(const TableDef& table) const;
    // After a kept count was read beside so many entries: they are folded when they are many.
    void keptCountRead(qint64 entries);
    // Folds every table's entries now (after a copy that wrote row by row); outside any
    // transaction only.
    void foldKeptCounts();

    template <class R> bool insert(R& record, DbError* error = nullptr)
    {
        if (!m_pg)
            return insertRecord(R::table(), RecordFields<R>(record), record.pos, error);
        Row row = toRow(record);
        const bool ok = insertRow(R::table(), row, error);
        record.pos = row.pos;
        return ok;
    }
    template <class R> bool insertAll(QList<R>& records, DbError* error = nullptr)
    {
        if (m_pg && records.size() > 1)
            return insertRecords(records, error, false);
        QList<Row> rows;
        rows.reserve(records.size());
        for (const R& r : records)
            rows.append(toRow(r));
        const bool ok = insertAll(R::table(), rows, error);
        for (qsizetype i = 0; i < records.size(); ++i)
            records[i].pos = rows[i].pos;
        return ok;
    }
    template <class R> bool update(R& record, bool checkVersion = true, DbError* error = nullptr)
    {
        Row row = toRow(record);
        const bool ok = updateRow(R::table(), row, checkVersion, error);
        record.pos = row.pos;
        return ok;
    }
    template <class R> bool remove(const R& record, DbError* error = nullptr)
    {
        return deleteRow(R::table(), toRow(record), error);
    }
    template <class R> std::optional<R> fetch(qint64 id)
    {
        auto row = fetchRow(R::table(), id);
        return row ? std::optional<R>(fromRow<R>(*row)) : std::nullopt;
    }
    template <class R>
    QList<R> select(const QString& where = {}, const QVariantList& values = {},
                    const KeyDef* order = nullptr, int limit = -1)
    {
        QList<R> out;
        for (const Row& row : selectRows(R::table(), where, values, order, limit))
            out.append(fromRow<R>(row));
        return out;
    }
    // The record with a primary key's value (by its key, so "friends" finds "Friends").
    template <class R> std::optional<R> fetchByKey(const KeyDef& key, const QVariantList& values)
    {
        auto rows = selectRows(R::table(), keyCondition(key, int(values.size())), values, &key, 1);
        return rows.isEmpty() ? std::nullopt : std::optional<R>(fromRow<R>(rows.first()));
    }
    // The condition "equal in the first n components of a key" (KeyDef::condition()).
    static QString keyCondition(const KeyDef& key, int components);

    // Copies the whole data file, consistent, to path (which must not exist yet).
    bool copyTo(const QString& path, QString* error);
    // Ends the connection, folding the write-ahead log back into the file. A card file opened to
    // Fill and not committed is left as it was before the opening.
    void close();
    // Commits what opening to Fill made, with everything written since; true when there was
    // nothing to commit.
    bool commitOpening(QString* error = nullptr);

    int transactionDepth() const { return m_depth; }
    // Whether the engine holds a transaction open (it may end one itself after a failure).
    bool inTransaction() const;
    // Folds the write-ahead log back into the file now and empties it.
    bool checkpoint(QString* error = nullptr);
    // A number that moves when this connection or another one has written since (not every
    // move means a change): a list compares it to know when to read again.
    quint64 changeStamp();
    // How many times a server's connection has waited for an answer (0 on the embedded file).
    quint64 serverRoundTrips() const;
    // On a server, a number that stays the same while one transaction goes on (0 elsewhere).
    quint64 serverTransaction() const;
    // Follows the changes other stations commit, for lists that read again when they hear of one
    // (a server's card file only: the watcher of the embedded file never signals). Made on first
    // use, on the thread that uses it; it lives as long as the connection.
    StoreWatcher* watcher();
    // A long run of batch writes (BulkRun): each batch durable once the run ends rather than on
    // its own commit, the log folded back once it holds checkpointPages, a page cache of
    // cacheKiB (0: as it is). endBulk() gives the settings back as they were and makes
    // everything written durable. On PostgreSQL, which keeps every commit durable, a run only
    // lets deferKeys() act, commits durably and, when the run stored many people, ends with a
    // vacuum of the people's tables.
    // Outside any transaction only.
    bool beginBulk(int checkpointPages, int cacheKiB = 0);
    void endBulk();
    // How many times this connection's page cache was full of pages not yet committed and the
    // engine wrote some out before their commit (0 on PostgreSQL).
    qint64 cacheSpills() const;
    // A bulk run's first load into a table of fewer than kDeferKeysBelow rows: takes the table's
    // keys that are not unique off until the transaction (opened, with no savepoint inside)
    // commits, and builds them again from all its rows just before. Kept up to date row by row,
    // every new row is a search through each of those keys, which grows with the file; built at
    // the end they cost one sort each. Another station sees the file with its keys, as it was
    // before or as it is after; a rollback brings them back as they were. On a server the table
    // is then held from other stations until the commit (their reads wait), so the keys go off
    // only when no other station is at the table and this login may change its keys. Once a
    // run; true when the keys are now off.
    static constexpr int kDeferKeysBelow = 10000;
    static constexpr int kSortRunKiB = 2048;
    static constexpr int kSortRunPgKiB = 262144;
    bool deferKeys(const TableDef& table);
    // Inside the one transaction of a copy into an empty embedded file: every table's keys that
    // are not unique go off until the commit, which builds each from all the rows in one sort.
    bool deferKeysOfCopy();
    bool keysDeferred() const { return !m_deferredKeys.isEmpty(); }
    // Inside a transaction: waits until no other station is numbering people, and keeps them
    // waiting until this transaction ends, so that a number read as free stays free. The embedded
    // file's transactions already hold the whole file.
    bool lockNumbering(QString* error = nullptr);
    // On a server, inside the transaction that holds the numbering lock: the customer number that
    // follows the people a batch has just stored (PeopleBatch), while nothing else has been written
    // or rolled back since and no other station's commit heard of; 0 when not known. Spares each
    // batch of an import a round trip.
    qint32 numberAfterBatch() const;
    void setNumberAfterBatch(qint32 next);
    // What PeopleBatch keeps with the connection between batches (those sent ahead), made by it.
    std::shared_ptr<void>& peopleAhead() { return m_peopleAhead; }
    // A server found out of reach is tried again only after a pause (PgConnection::retryNow()):
    // this asks for a try at the next action, as a command the user chooses does. No-op on the
    // embedded file.
    void retryServer();
    // Called once when the server is found out of reach after its connection was lost, with
    // the reason; again only after it was reached since.
    void setOnServerUnreachable(std::function<void(const QString& reason)> handler);
    // Called with true while a lost connection is being made again and the program waits for
    // the server (at most a few seconds), with false when the wait is over.
    void setOnServerWait(std::function<void(bool waiting)> handler);
    // The highest id each table has ever given, by table name (a deleted row's included):
    // a copy of the card file carries them, so that no id is given twice there either.
    std::optional<QHash<QString, qint64>> rowIdsGiven(QString* error = nullptr);
    // After rows were written with their own ids (a copy of another card file): new rows get
    // ids above every one there and above those the source had given (`given`, by table name).
    bool resetRowIds(const QHash<QString, qint64>& given = {}, QString* error = nullptr);

private:
    friend class Query;
    friend class Transaction;
    explicit Database(const QString& path);
    bool checkOwner(bool* created, QString* error);
    bool readable();
    bool upgrade(const QStringList& present, QString* error);
    bool plainKeys(const TableDef& table, QString* error);
    bool setUp(bool created, QString* error);
    bool checkOwnerPg(bool* created, QString* error);
    bool setUpPg(bool created, QString* error);
    bool noOtherStationsPg(QString* error);
    void fillPg(DbError* error, const TableDef& table, const PgStatus& status);
    bool execute(const QString& sql, QString* error = nullptr);
    sqlite3_stmt* cached(const QString& sql);
    void fill(DbError* error, const TableDef& table, int code, const QString& text);
    // Why a write of the row as it was read found nothing to write.
    void notWritten(const TableDef& table, qint64 id, DbError* error);
    void bindRow(sqlite3_stmt* stmt, const TableDef& table, const Row& row);
    void bindRecord(sqlite3_stmt* stmt, const TableDef& table, const RecordValues& values);
    // The embedded file's insert of a record as bind binds it, with its search row: with
    // keysBound, bind binds the sort keys too and leaves the search texts folded in the key
    // buffer (bindRecord()).
    bool insertBound(const TableDef& table, bool keysBound,
                     const std::function<void(sqlite3_stmt*)>& bind, RecordPosition& pos,
                     DbError* error);
    bool insertRecord(const TableDef& table, const RecordValues& values, RecordPosition& pos,
                      DbError* error);
    sqlite3_stmt* cachedInsert(const TableDef& table, bool keysBound);
    void bindKeyText(sqlite3_stmt* stmt, int param, int at);
    void bindBoundText(sqlite3_stmt* stmt, int param, int field);
    // The search row of a new record: of `from`, or else of the record bound last, its texts
    // folded already in the key buffer when folded.
    bool insertSearchRow(qint64 id, const Row* from = nullptr, bool folded = false);
    bool inOwnTransaction(const TableDef& table, DbError* error,
                          const std::function<bool()>& write);
    bool insertAllPg(const TableDef& table, QList<Row>& rows, DbError* error, bool ahead = false);
    // The statements of n new rows, each row's parameters (after its id) and those of its
    // search row (after the id) appended by fill, run at once or sent ahead.
    bool insertAllPg(const TableDef& table, int n,
                     const std::function<void(int, PgParams&, PgParams&)>& fill,
                     const std::function<RecordPosition&(int)>& position, DbError* error,
                     bool sendAhead);
    // On a server, records as insertAll() or sendAllAhead() stores them, their parameters filled
    // from the records' own texts and numbers.
    template <class R> bool insertRecords(QList<R>& records, DbError* error, bool ahead)
    {
        std::vector<RecordFields<R>> fields;
        fields.reserve(size_t(records.size()));
        std::vector<const RecordValues*> values;
        std::vector<RecordPosition*> positions;
        for (R& r : records) {
            fields.emplace_back(r);
            positions.push_back(&r.pos);
        }
        for (const RecordFields<R>& f : fields)
            values.push_back(&f);
        return insertRecords(R::table(), values, positions, error, ahead);
    }
    bool insertRecords(const TableDef& table, const std::vector<const RecordValues*>& records,
                       const std::vector<RecordPosition*>& positions, DbError* error, bool ahead);
    bool insertColumnsPg(const TableDef& table, const std::vector<const RecordValues*>& records,
                         const std::vector<RecordPosition*>& positions, DbError* error,
                         bool sendAhead);
    // The ids of n new rows of the table, from those taken ahead (more taken when short).
    bool takeIds(const TableDef& table, int n, bool sendAhead, QList<qint64>* ids, DbError* error);
    bool writeRow(const TableDef& table, Row& row, bool checkVersion, DbError* error);
    bool updateSearchRow(const Row& row);

    QString m_path;
    StoreLocation m_store;
    sqlite3* m_handle = nullptr;
    std::unique_ptr<PgConnection> m_pg;
    std::unique_ptr<StoreWatcher> m_watcher;
    std::unique_ptr<Transaction> m_opening; // opened to Fill: the tables' making, uncommitted
    bool m_readOnly = false;
    bool m_keptCounts = false; // the server keeps the tables' counts
    QString m_pgOwner;         // the login that owns a server's card file
    int m_fileVersion = 0;
    int m_depth = 0;
    QHash<QString, sqlite3_stmt*> m_cache;
    // The insert statements of m_cache by their table: their text is long to look up each time.
    QHash<const TableDef*, sqlite3_stmt*> m_inserts[2];
    // Statements of kept queries (Query::keepPrepared) between their uses: a query takes its
    // statement out while it lives, so that two queries never share one.
    QHash<QString, sqlite3_stmt*> m_keptQueries;
    bool m_bulk = false;           // inside beginBulk() and endBulk()
    bool m_bulkDeferTried = false; // the run has had its chance to defer keys
    // The keys taken off by deferKeys(), as made, to build again before the commit.
    QStringList m_deferredKeys;
    bool buildDeferredKeys(QString* error);
    bool deferKeysPg(const TableDef& table);
    void dropPlainKeys(const TableDef& table);
    // On a server: the people there were when the run began.
    qint64 m_bulkPeopleBefore = 0;
    void vacuumPeople();
    int m_bulkSynchronous = 2;
    int m_bulkAutoCheckpoint = 1000;
    qint64 m_bulkCacheSize = 0;
    QByteArray m_bindBuffer;
    QList<qsizetype> m_bindOffsets;
    void layTexts(const RecordValues& values, int fields);
    // The sort keys bindRecord() bound, then the folded search texts of the record.
    QByteArray m_keyBuffer;
    QList<qsizetype> m_keyOffsets;
    // On a server: the transaction that holds the numbering lock (lockNumbering()), and ids of
    // new rows taken from each table's sequence ahead of insertAll(), smallest first.
    std::optional<quint64> m_numberingLockedIn;
    struct NumberAfter {
        qint32 next = 0;
        quint64 transaction = 0; // PgConnection::transactionSerial()
        quint64 stamp = 0;       // PgConnection::stampSeen()
    };
    std::optional<NumberAfter> m_numberAfter;
    QHash<QString, QList<qint64>> m_idsAhead;
    std::shared_ptr<void> m_peopleAhead;
    // The statements of insertAllPg() by table and number of rows: long texts, made once.
    QHash<QPair<const TableDef*, int>, QString> m_insertRowsSql;
    QHash<int, QString> m_insertSearchRowsSql;
    QHash<const TableDef*, QString> m_insertColumnsSql;
    QHash<const TableDef*, QString> m_restoreColumnsSql;
};

} // namespace kenby
