#pragma once

#include "data/StoreLocation.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

struct pg_conn;
struct pg_result;

namespace kenby {

// A text as either store keeps it: UTF-8 without U+0000, which a PostgreSQL text cannot hold (it
// would end the text there) and which means nothing in a card file's texts.
QByteArray storedUtf8(QStringView text);
// The same appended to out; plain ASCII, most of a card file, byte by byte without a detour.
void appendStoredUtf8(QByteArray& out, QStringView text);

// What a PostgreSQL statement reported.
struct PgStatus {
    bool ok = true;
    QByteArray state; // the five-character SQLSTATE of a failure
    QString text;     // the server's message
    qint64 changes = 0;

    bool duplicate() const { return state == "23505"; }
    // Waited for a lock past the lock timeout, or lost a race the server could not order.
    bool busy() const { return state == "55P03" || state == "40001" || state == "40P01"; }
};

// The values of one statement's parameters, as libpq sends them: text, except byte strings.
class PgParams {
public:
    void set(int index, const QVariant& value); // from 1
    // The next parameter (count() + 1) straight from what a record holds: a text's UTF-8 bytes
    // as storedUtf8() makes them, a byte string, a number.
    void addUtf8(const char* utf8, qsizetype bytes) { add(utf8, bytes, 0); }
    void addBytes(const char* data, qsizetype bytes) { add(data, bytes, 1); }
    void addNumber(qint64 value);
    void clear();
    int count() const { return int(m_offsets.size()); }

private:
    friend class PgConnection;
    // The values as libpq takes them (a null's is null; no arrays at all without values), valid
    // until the next set().
    struct Pointed {
        int count = 0;
        std::vector<const char*> values;
        const int* lengths = nullptr;
        const int* formats = nullptr;
        const char* const* at() const { return count ? values.data() : nullptr; }
    };
    Pointed point() const;
    void add(const char* data, qsizetype bytes, int binary);

    // Every value's bytes one after another, each ended by a zero, in one buffer: a batch of
    // rows has thousands.
    QByteArray m_bytes;
    std::vector<qsizetype> m_offsets; // -1 for a null
    std::vector<int> m_lengths;
    std::vector<int> m_binary;
};

// A statement's rows, read as text (numbers parsed, byte strings decoded).
class PgRows {
public:
    PgRows() = default;
    explicit PgRows(pg_result* result);
    ~PgRows();
    PgRows(const PgRows&) = delete;
    PgRows& operator=(const PgRows&) = delete;
    PgRows(PgRows&& other) noexcept;
    PgRows& operator=(PgRows&& other) noexcept;

    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    QVariant value(int row, int column) const;
    qint64 integer(int row, int column) const;
    // The column's bytes (UTF-8 for text), valid until the next call for this object.
    QByteArrayView bytes(int row, int column) const;

private:
    pg_result* m_result = nullptr;
    mutable QByteArray m_decoded;
};

// A Query's state on PostgreSQL: the statement runs when first stepped, its rows kept until reset.
struct PgQuery {
    QString sql;
    bool writes = false;
    bool ran = false;
    bool checked = false; // the server was asked whether it takes the statement
    bool valid = true;
    bool paged = false;    // read through a cursor, a page at a time
    bool prepared = false; // prepared once on the connection
    QByteArray cursor;     // the open cursor's name
    quint64 session = 0;   // the connection's session the cursor lives in
    int row = -1;
    PgParams params;
    PgRows rows;
    PgStatus status;
};

// One connection to a PostgreSQL card file, and the dialect the data layer's SQL is turned into:
// "?" and "?N" placeholders become "$N", and quoted names are folded to lower case as PostgreSQL
// folds unquoted ones, so that a statement may spell a name either way.
class PgConnection {
public:
    static std::unique_ptr<PgConnection> connect(const StoreLocation& spec, QString* error);
    // What to tell a login refused for want of a password when its password file (PGPASSFILE,
    // else ~/.pgpass) exists but is readable by others: libpq then passes it over without a word.
    // Empty when that is not the case.
    static QString passwordFileHint();
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    static QByteArray translate(const QString& sql, int* parameters = nullptr);

    // One or more statements without parameters.
    PgStatus execute(const QString& sql);
    // A statement with parameters. In a transaction, a statement that writes is run inside a
    // savepoint of its own (in the same round trip), so that its failure undoes it alone and the
    // transaction goes on, as an engine that rolls back a failed statement by itself would.
    PgStatus run(const QString& sql, const PgParams& params, PgRows* rows, bool writes);
    // The same for a statement prepared once on this connection (the record I/O).
    PgStatus runPrepared(const QString& sql, const PgParams& params, PgRows* rows, bool writes);
    // Writing statements (each prepared once on this connection) sent together and answered in
    // one round trip, inside one savepoint: all of them stand, or none does and the status is the
    // first failure's. Inside a transaction only.
    struct Statement {
        const QString* sql;
        const PgParams* params;
    };
    PgStatus runTogether(const std::vector<Statement>& statements);
    // The same statements sent without waiting for their answer, so that the server stores them
    // while this program goes on; inside a transaction only. The answers are read by
    // awaitAhead(), oldest first. Any other action reads every answer first: should one of them
    // be a failure, the transaction is left failed then, and its commit rolls it back.
    PgStatus sendAhead(const std::vector<Statement>& statements);
    // Sent ahead and not answered yet.
    int ahead() const { return m_ahead; }
    // The answer of the oldest statements sent ahead. On a failure the transaction is as it was
    // before them: they and those sent after them (which the failure stopped) are undone, and
    // undone (when given) says how many sendings that was.
    PgStatus awaitAhead(int* undone = nullptr);

    // True too while a transaction lost with its connection waits for its ROLLBACK.
    bool inTransaction() const;
    // Moves whenever the connection is seen outside a transaction: the same value before and
    // after tells that one transaction went on all along.
    quint64 transactionSerial() const { return m_transactions; }
    QString lastError() const;
    // How many times the connection has been made; a lost one is made again for the next action.
    quint64 session() const { return m_session; }
    // Moves when this connection writes to the card file and when another station commits a
    // change to it (each committed change is announced by a notification, sent on commit only);
    // writes elsewhere on the server leave it alone. Outside a transaction it counts every change
    // this program committed before the call, and those of other programs as their news arrives
    // (a moment after their commit); it asks the server only when this program has committed
    // since the server last answered, or to make a lost connection again.
    quint64 changeStamp();
    // The same as far as this connection has seen, without asking the server.
    quint64 stampSeen() const { return m_stamp; }
    // The connection's socket, readable when the server has something to say unasked (-1 when
    // there is no connection), and what to do when it is: reads what arrived. A connection found
    // lost is made again (the socket changes with it); false when that fails.
    int socket() const;
    bool takeInput();
    // Called (outside any statement) whenever a change another station committed has been heard
    // of; also while this connection waits for its own statements.
    void setOnChangeElsewhere(std::function<void()> handler) { m_onChangeElsewhere = handler; }
    // Whether committed writes are announced to the other stations (on unless a benchmark
    // measures their cost).
    static void setAnnounceChanges(bool on);
    // Whether the server takes the statement as it stands (its names, its syntax), without
    // running it; within a transaction, a refusal leaves the transaction as it was.
    PgStatus check(const QString& sql);
    // A lost connection that could not be made again is not tried again for every action: the
    // actions of the next moments fail at once with the reason the last try gave, until the
    // pause is over or retryNow() (a command the user chose) asks for a try at the next action.
    void retryNow()
    {
        m_retryAt = 0;
        m_userRetry = true;
    }
    static void setRetryPause(int ms);
    // How long a connection (the first or one made again) and its session's setup may each take
    // before the try counts as failed (3 s).
    static void setReconnectWait(int ms);
    // Called with true when a connection made again has the program wait for the server, and
    // with false when the wait is over (a wait cursor).
    void setOnWait(std::function<void(bool)> handler) { m_onWait = std::move(handler); }
    // Called once when the server is found out of reach (the reason as libpq gives it), and
    // again only after it was reached since.
    void setOnUnreachable(std::function<void(const QString&)> handler)
    {
        m_onUnreachable = std::move(handler);
    }
    // A name for a new cursor of this connection.
    QByteArray cursorName() { return "kenby_rows_" + QByteArray::number(++m_cursors); }
    // The times this connection has waited for the server's answer.
    quint64 roundTrips() const { return m_roundTrips; }

private:
    PgConnection() = default;
    PgStatus perform(const QByteArray* name, const QByteArray& text, const PgParams& params,
                     PgRows* rows, bool writes);
    PgStatus collect(pg_result* result, PgRows* rows);
    const QByteArray* prepared(const QString& sql, PgStatus* status);
    // Sends before (when given), the commands send(0..count-1) sends and after as one pipeline.
    PgStatus pipeline(const char* before, int count, const std::function<bool(int)>& send,
                      PgRows* rows, const char* after);
    bool sendOne(const QByteArray* name, const QByteArray& text, const PgParams& params);
    // Reads the answers of one sending ahead, up to its sync.
    PgStatus readAhead();
    // Reads every answer still due before another action.
    void drainAhead();
    // False with why set when the server did not answer in time.
    bool listen(QString* why);
    // After each statement: counts what it wrote and the notifications that came with it.
    void settle(PgStatus& status, bool writes);
    void takeNotifications();
    QByteArray withAnnouncement(const QByteArray& text) const;
    bool setUp(QString* error);
    // Before a statement: false (with the status why) when it is not to be sent at all.
    bool ready(PgStatus* status);
    // After a statement: when it lost the connection, says so and makes the connection again.
    void recover(PgStatus* status);
    bool renew(QString* error);
    // The session made again, polled, within ms; false with the reason when it was not. Without
    // wait the try is given a glance: false with m_connecting still set when it goes on (at the
    // next call).
    bool resetWithin(int ms, QString* why, bool wait);
    // Before each question that waits for its answer.
    void trip();
    // After an answer: notes that every commit of this program before the question is heard of.
    void heardFromServer();

    QByteArray m_setup;     // the session settings, made again with the connection
    bool m_open = false;    // a transaction was open when the last statement went out
    bool m_lost = false;    // that transaction went with its connection: only ROLLBACK ends it
    bool m_unready = false; // lost, and not yet made again (or its settings failed)
    quint64 m_session = 1;

    pg_conn* m_conn = nullptr;
    bool m_listening = false;
    QByteArray m_payload;  // what this card file's notifications carry: its schema
    QByteArray m_announce; // the NOTIFY of a committed change
    bool m_wrote = false;  // the open transaction has written
    quint64 m_stamp = 0;
    std::function<void()> m_onChangeElsewhere;
    QHash<QString, QByteArray> m_prepared; // SQL text to statement name
    quint64 m_cursors = 0;
    qint64 m_retryAt = 0;  // no new try before this moment (ms of a steady clock)
    QString m_unreachable; // the reason the last try gave
    bool m_toldUnreachable = false;
    std::function<void(const QString&)> m_onUnreachable;
    std::function<void(bool)> m_onWait;
    bool m_userRetry = false;  // the next try was asked for by the user: it waits
    bool m_connecting = false; // a try under way (PQresetPoll)
    int m_polling = 0;         // what that try waits for (a PostgresPollingStatusType)
    qint64 m_connectUntil = 0; // and until when
    quint64 m_transactions = 0;
    quint64 m_roundTrips = 0;
    // Sendings ahead not answered yet (the connection is in pipeline mode while there are any):
    // the statements each prepared on the way, and what libpq refused to send.
    struct Sending {
        std::vector<QString> prepared;
        QString refused;
        bool synced = true;
    };
    std::vector<Sending> m_sendings;
    int m_ahead = 0;
    PgStatus m_aheadFailure; // a failure found by another action's reading them
    quint64 m_statementNames = 0;
    quint64 m_sentAt = 0;      // this program's commits when the last question went out
    quint64 m_heardAt = ~0ull; // those the notifications received tell of
};

} // namespace kenby
