#include "data/PgConnection.h"

#include <libpq-fe.h>

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStringList>

#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace kenby {

namespace {

// Type numbers of the server's built-in types the data layer reads.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700;

QString serverText(const PGconn* conn)
{
    return QString::fromUtf8(PQerrorMessage(conn)).trimmed();
}

QString resultText(const PGresult* result, const PGconn* conn)
{
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (primary && *primary)
        return QString::fromUtf8(primary);
    const char* message = result ? PQresultErrorMessage(result) : nullptr;
    if (message && *message)
        return QString::fromUtf8(message).trimmed();
    return serverText(conn);
}

// Every station listens here; a notification's payload names the schema of the card file that
// changed, so that card files in other schemas of the database are not taken for this one.
constexpr char kChannel[] = "kenby_card_file";

bool s_announceChanges = true;

// A server found out of reach is tried again at the next action after this long: time enough
// for a burst of actions (a list's repaint, a window's activation) to fail at once instead of
// each waiting the connect timeout.
int s_retryPauseMs = 5000;

// A connection made again is given this long: a server that answers at all does so within
// milliseconds, and one that does not (its machine or the network gone) is not waited for as
// long as at the start, with the window standing still.
int s_reconnectMs = 3000;
constexpr int kGlanceMs = 150;

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The server's notices and warnings, and the messages it sends a session it ends (a restart, an
// administrator's command), which libpq would print to the terminal: a user learns of a lost
// connection from the action that finds out. Seen only when the category is switched on for a
// diagnosis, and never one that speaks of a password.
Q_LOGGING_CATEGORY(lcServerNotice, "kenby.server.notice", QtWarningMsg)

void takeNotice(void*, const char* message)
{
    const QString text = QString::fromUtf8(message).trimmed();
    if (!text.contains(QLatin1String("password"), Qt::CaseInsensitive))
        qCDebug(lcServerNotice, "%s", qPrintable(text));
}

QString notAnswered(int ms)
{
    return QStringLiteral("the server did not answer within %1 s")
        .arg(QString::number(ms / 1000.0, 'g', 2));
}

// A connection begun by PQconnectStart*, polled until it is made, fails, or ms have passed: libpq's
// own wait would last its connect timeout for every address of the server.
bool connectWithin(pg_conn* conn, int ms, QString* why)
{
    const qint64 until = steadyMs() + ms;
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    for (;;) {
        if (polling == PGRES_POLLING_OK)
            return true;
        if (polling == PGRES_POLLING_FAILED) {
            if (why)
                *why = serverText(conn).section(QLatin1Char('\n'), 0, 0).trimmed();
            return false;
        }
        const qint64 left = until - steadyMs();
        if (left <= 0) {
            if (why)
                *why = notAnswered(ms);
            return false;
        }
        pollfd p{PQsocket(conn), short(polling == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (p.fd >= 0 && ::poll(&p, 1, int(std::min<qint64>(left, 100))) == 0)
            continue;
        polling = PQconnectPoll(conn);
    }
}

// Statements without parameters sent and answered within ms: a server that took the connection
// and then hangs does not hang the program. The last result (the first failure's, if any), or null
// with the reason.
PGresult* execWithin(pg_conn* conn, const char* sql, int ms, QString* why)
{
    if (!PQsendQuery(conn, sql)) {
        if (why)
            *why = serverText(conn);
        return nullptr;
    }
    const qint64 until = steadyMs() + ms;
    PGresult* kept = nullptr;
    const auto give = [&](const QString& reason) -> PGresult* {
        PQclear(kept);
        if (why)
            *why = reason;
        return nullptr;
    };
    for (;;) {
        const int flushed = PQflush(conn);
        if (flushed < 0)
            return give(serverText(conn));
        while (flushed == 0 && !PQisBusy(conn)) {
            PGresult* r = PQgetResult(conn);
            if (!r)
                return kept;
            if (kept && PQresultStatus(kept) != PGRES_COMMAND_OK &&
                PQresultStatus(kept) != PGRES_TUPLES_OK) {
                PQclear(r); // the first failure is the one to tell
            } else {
                PQclear(kept);
                kept = r;
            }
        }
        const qint64 left = until - steadyMs();
        if (left <= 0)
            return give(notAnswered(ms));
        pollfd p{PQsocket(conn), short(POLLIN | (flushed == 1 ? POLLOUT : 0)), 0};
        if (p.fd < 0)
            return give(serverText(conn));
        if (::poll(&p, 1, int(std::min<qint64>(left, 100))) > 0 && (p.revents & ~POLLOUT) &&
            !PQconsumeInput(conn))
            return give(serverText(conn).section(QLatin1Char('\n'), 0, 0).trimmed());
    }
}

// Moves whenever a connection of this program has ended a transaction that wrote (or written on
// its own): a connection that has heard from its server since the last move knows of every
// change this program made, and needs no round trip to learn of them.
std::atomic<quint64> s_commits{0};

bool isCommit(const QByteArray& text)
{
    const QByteArray t = text.trimmed().toUpper();
    return t == "COMMIT" || t == "END";
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

} // namespace

QString PgConnection::passwordFileHint()
{
    QString path = qEnvironmentVariable("PGPASSFILE");
    if (path.isEmpty())
        path = QDir::home().filePath(QStringLiteral(".pgpass"));
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return {};
    return QStringLiteral("the password file %1 is not used while others may read it: make it "
                          "yours alone with chmod 600")
        .arg(path);
}

QString StoreLocation::describe() const
{
    if (!isPostgres())
        return path;
    if (!service.isEmpty())
        return QStringLiteral("service ") + service;
    QString out = host.isEmpty() ? QStringLiteral("localhost") : host;
    if (!port.isEmpty())
        out += QLatin1Char(':') + port;
    if (!name.isEmpty())
        out += QLatin1Char('/') + name;
    return out;
}

QByteArray storedUtf8(QStringView text)
{
    QByteArray out = text.toUtf8();
    if (out.contains('\0'))
        out.removeIf([](char c) { return c == 0; });
    return out;
}

void appendStoredUtf8(QByteArray& out, QStringView text)
{
    // Plain ASCII is copied as it is checked, in one pass; anything else is taken back and
    // encoded whole.
    const qsizetype n = text.size();
    const char16_t* p = text.utf16();
    const qsizetype at = out.size();
    out.resize(at + n);
    char* to = out.data() + at;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c >= 0x80 || c == 0) {
            out.resize(at);
            out += storedUtf8(text);
            return;
        }
        to[i] = char(c);
    }
}

// ---------------------------------------------------------------- PgParams

void PgParams::set(int index, const QVariant& v)
{
    if (index < 1)
        return;
    const size_t at = size_t(index - 1);
    if (m_offsets.size() <= at) {
        m_offsets.resize(at + 1, -1);
        m_lengths.resize(at + 1, 0);
        m_binary.resize(at + 1, 0);
    }
    // A value set again is written anew behind the others.
    const qsizetype start = m_bytes.size();
    m_offsets[at] = start;
    m_binary[at] = 0;
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        m_offsets[at] = -1;
        break;
    case QMetaType::QString:
        appendStoredUtf8(m_bytes, *static_cast<const QString*>(v.constData()));
        break;
    case QMetaType::QByteArray:
        // Sort keys and other bytes go as they are: the server takes them for the bytes they are.
        m_bytes += *static_cast<const QByteArray*>(v.constData());
        m_binary[at] = 1;
        break;
    case QMetaType::Bool:
        m_bytes += v.toBool() ? '1' : '0';
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        m_bytes += QByteArray::number(v.toDouble(), 'g', 17);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: {
        char digits[24];
        const int length = std::snprintf(digits, sizeof digits, "%lld", v.toLongLong());
        m_bytes.append(digits, length);
        break;
    }
    default:
        appendStoredUtf8(m_bytes, v.toString());
    }
    m_lengths[at] = int(m_bytes.size() - start);
    // libpq reads a text value up to its terminating zero, whatever its length says.
    m_bytes += '\0';
}

void PgParams::add(const char* data, qsizetype bytes, int binary)
{
    m_offsets.push_back(m_bytes.size());
    m_lengths.push_back(int(bytes));
    m_binary.push_back(binary);
    m_bytes.append(data, bytes);
    // libpq reads a text value up to its terminating zero.
    m_bytes += '\0';
}

void PgParams::addNumber(qint64 value)
{
    char digits[24];
    const int length = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
    add(digits, length, 0);
}

void PgParams::clear()
{
    m_bytes.clear();
    m_offsets.clear();
    m_lengths.clear();
    m_binary.clear();
}

PgParams::Pointed PgParams::point() const
{
    Pointed p;
    p.count = count();
    if (p.count == 0)
        return p;
    p.values.resize(m_offsets.size());
    const char* base = m_bytes.constData();
    for (size_t i = 0; i < m_offsets.size(); ++i)
        p.values[i] = m_offsets[i] < 0 ? nullptr : base + m_offsets[i];
    p.lengths = m_lengths.data();
    p.formats = m_binary.data();
    return p;
}

// ---------------------------------------------------------------- PgRows

PgRows::PgRows(pg_result* result)
    : m_result(result)
{
}

PgRows::~PgRows()
{
    PQclear(m_result);
}

PgRows::PgRows(PgRows&& other) noexcept
    : m_result(other.m_result)
{
    other.m_result = nullptr;
}

PgRows& PgRows::operator=(PgRows&& other) noexcept
{
    if (this != &other) {
        PQclear(m_result);
        m_result = other.m_result;
        other.m_result = nullptr;
    }
    return *this;
}

int PgRows::rows() const
{
    return m_result ? PQntuples(m_result) : 0;
}

int PgRows::columns() const
{
    return m_result ? PQnfields(m_result) : 0;
}

bool PgRows::isNull(int row, int column) const
{
    return !m_result || row >= PQntuples(m_result) || column < 0 || column >= PQnfields(m_result) ||
           PQgetisnull(m_result, row, column);
}

QVariant PgRows::value(int row, int column) const
{
    if (isNull(row, column))
        return {};
    const char* text = PQgetvalue(m_result, row, column);
    const int length = PQgetlength(m_result, row, column);
    switch (PQftype(m_result, column)) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        return qint64(std::strtoll(text, nullptr, 10));
    case kBool:
        return qint64(text[0] == 't' ? 1 : 0);
    case kFloat4:
    case kFloat8:
        return std::strtod(text, nullptr);
    case kNumeric: {
        const QByteArrayView v(text, length);
        if (v.contains('.') || v.contains('e') || v.contains('N'))
            return std::strtod(text, nullptr);
        return qint64(std::strtoll(text, nullptr, 10));
    }
    case kBytea:
        return bytes(row, column).toByteArray();
    default:
        return QString::fromUtf8(text, length);
    }
}

qint64 PgRows::integer(int row, int column) const
{
    if (isNull(row, column))
        return 0;
    const char* text = PQgetvalue(m_result, row, column);
    if (PQftype(m_result, column) == kBool)
        return text[0] == 't' ? 1 : 0;
    return std::strtoll(text, nullptr, 10);
}

QByteArrayView PgRows::bytes(int row, int column) const
{
    if (isNull(row, column))
        return {};
    const char* text = PQgetvalue(m_result, row, column);
    const int length = PQgetlength(m_result, row, column);
    if (PQftype(m_result, column) != kBytea)
        return QByteArrayView(text, length);
    // Byte strings come as "\x" and two hex digits a byte.
    if (length < 2 || text[0] != '\\' || text[1] != 'x')
        return QByteArrayView(text, length);
    m_decoded.resize((length - 2) / 2);
    char* out = m_decoded.data();
    for (int i = 2; i + 1 < length; i += 2)
        *out++ = char((hexDigit(text[i]) << 4) | hexDigit(text[i + 1]));
    return QByteArrayView(m_decoded.constData(), m_decoded.size());
}

// ---------------------------------------------------------------- PgConnection

std::unique_ptr<PgConnection> PgConnection::connect(const StoreLocation& spec, QString* error)
{
    QList<QByteArray> keys, values;
    const auto add = [&](const char* key, const QString& value) {
        if (!value.isEmpty()) {
            keys << QByteArray(key);
            values << value.toUtf8();
        }
    };
    add("service", spec.service);
    add("host", spec.host);
    add("port", spec.port);
    add("dbname", spec.name);
    add("user", spec.user);
    add("client_encoding", QStringLiteral("UTF8"));
    add("application_name", QStringLiteral("Kenby"));
    std::vector<const char*> k, v;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);

    std::unique_ptr<PgConnection> c(new PgConnection);
    c->m_conn = PQconnectStartParams(k.data(), v.data(), 0);
    if (!c->m_conn) {
        if (error)
            *error = QStringLiteral("the PostgreSQL client library is out of memory");
        return nullptr;
    }
    PQsetNoticeProcessor(c->m_conn, takeNotice, nullptr);
    QString why;
    if (PQstatus(c->m_conn) == CONNECTION_BAD || !connectWithin(c->m_conn, s_reconnectMs, &why) ||
        PQstatus(c->m_conn) != CONNECTION_OK) {
        if (error) {
            *error = why.isEmpty() ? serverText(c->m_conn) : why;
            if (PQconnectionNeedsPassword(c->m_conn))
                if (const QString hint = passwordFileHint(); !hint.isEmpty())
                    *error += QStringLiteral(" (") + hint + QLatin1Char(')');
        }
        return nullptr;
    }
    // The server's notices ("... does not exist, skipping") are no news to a user.
    // Byte strings are read as hex and literals as the standard has them, whatever the server's
    // or the database's defaults: the sort keys depend on both.
    QStringList setup{QStringLiteral("SET lock_timeout = '2s'"),
                      QStringLiteral("SET client_min_messages = warning"),
                      QStringLiteral("SET bytea_output = 'hex'"),
                      QStringLiteral("SET standard_conforming_strings = on")};
    if (!spec.schema.isEmpty()) {
        const QByteArray schema = spec.schema.toUtf8();
        char* quoted = PQescapeIdentifier(c->m_conn, schema.constData(), size_t(schema.size()));
        if (!quoted) {
            if (error)
                *error = serverText(c->m_conn);
            return nullptr;
        }
        setup << QStringLiteral("SET search_path = ") + QString::fromUtf8(quoted);
        PQfreemem(quoted);
    }
    c->m_setup = translate(setup.join(QStringLiteral("; ")));
    if (!c->setUp(error))
        return nullptr;
    return c;
}

bool PgConnection::setUp(QString* error)
{
    trip();
    QString why;
    PGresult* result = execWithin(m_conn, m_setup.constData(), s_reconnectMs, &why);
    if (!result) {
        if (error)
            *error = why;
        return false;
    }
    const PgStatus status = collect(result, nullptr);
    if (!status.ok) {
        if (error)
            *error = status.text;
        return false;
    }
    // A server that takes no LISTEN (a standby) still serves: its stamp is asked for instead.
    if (!listen(&why) && !why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    return true;
}

// A new session in place of one the server or the network ended, with the settings and the
// LISTEN of the first; what the old one had prepared is gone with it. The first try after the
// loss, and a try the user asked for, wait for the server (a few seconds at most); the program's
// own later tries go on in the background, a glance at each action, so that a server that stays
// away does not hold the window up again and again.
bool PgConnection::renew(QString* error)
{
    if (m_unready && !m_connecting && !m_userRetry && steadyMs() < m_retryAt) {
        if (error)
            *error = m_unreachable;
        return false;
    }
    const bool wait = !m_unready || m_userRetry;
    m_userRetry = false;
    m_prepared.clear();
    m_sendings.clear();
    m_ahead = 0;
    m_listening = false;
    m_announce.clear();
    m_wrote = false;
    QString why;
    bool reached = false;
    if (resetWithin(s_reconnectMs, &why, wait)) {
        reached = true;
        if (!setUp(&why) && why.isEmpty())
            why = serverText(m_conn);
    } else if (m_connecting) {
        // Still on its way: nothing new to say.
        if (error)
            *error = m_unreachable;
        return false;
    }
    if (!reached || !why.isEmpty()) {
        if (error)
            *error = why;
        m_unready = true;
        m_unreachable = why;
        m_retryAt = steadyMs() + s_retryPauseMs;
        if (!m_toldUnreachable && m_onUnreachable) {
            m_toldUnreachable = true;
            m_onUnreachable(why);
        }
        return false;
    }
    m_unready = false;
    m_retryAt = 0;
    m_toldUnreachable = false;
    ++m_session;
    ++m_transactions; // whatever transaction was open did not go on
    // Whatever other stations committed meanwhile was announced to nobody here: every list is
    // to read again.
    ++m_stamp;
    if (m_onChangeElsewhere)
        m_onChangeElsewhere();
    return true;
}

bool PgConnection::resetWithin(int ms, QString* why, bool wait)
{
    // libpq's own reset waits out the connect timeout for every address of the server; polled,
    // the whole try has one deadline of its own.
    if (!m_connecting) {
        if (!PQresetStart(m_conn)) {
            if (why)
                *why = serverText(m_conn).section(QLatin1Char('\n'), 0, 0).trimmed();
            return false;
        }
        m_connecting = true;
        m_polling = PGRES_POLLING_WRITING;
        m_connectUntil = steadyMs() + ms;
    } else if (wait) {
        m_connectUntil = std::max(m_connectUntil, steadyMs() + ms);
    }
    // In the background, a server that answers at all is reached within a glance; one that
    // does not costs each action no more than that.
    const qint64 glance = steadyMs() + kGlanceMs;
    bool waiting = false;
    const auto done = [&](bool ok) {
        m_connecting = false;
        if (waiting && m_onWait)
            m_onWait(false);
        if (!ok && why && why->isEmpty())
            *why = serverText(m_conn).section(QLatin1Char('\n'), 0, 0).trimmed();
        return ok;
    };
    for (;;) {
        if (m_polling == PGRES_POLLING_OK)
            return done(PQstatus(m_conn) == CONNECTION_OK);
        if (m_polling == PGRES_POLLING_FAILED)
            return done(false);
        const qint64 left = m_connectUntil - steadyMs();
        if (left <= 0) {
            if (why)
                *why = QStringLiteral("the server did not answer within %1 s")
                           .arg(QString::number(ms / 1000.0, 'g', 2));
            // The half-made connection is given up; the next try's reset closes it.
            return done(false);
        }
        pollfd p{PQsocket(m_conn), short(m_polling == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (wait && !waiting && m_onWait) {
            waiting = true;
            m_onWait(true);
        }
        if (!wait && steadyMs() >= glance)
            return false; // goes on at the next action
        const qint64 slice = std::min<qint64>(wait ? left : glance - steadyMs(), 100);
        if (p.fd >= 0 && ::poll(&p, 1, int(std::max<qint64>(slice, 0))) == 0)
            continue;
        m_polling = PQresetPoll(m_conn);
    }
}

bool PgConnection::ready(PgStatus* status)
{
    drainAhead();
    if (m_lost) {
        status->ok = false;
        status->state = "08006";
        status->text = QStringLiteral("the connection to the server was lost during the "
                                      "transaction: none of its changes were saved");
        return false;
    }
    if (m_unready || PQstatus(m_conn) == CONNECTION_BAD) {
        QString why;
        if (!renew(&why)) {
            status->ok = false;
            status->state = "08006";
            status->text = QStringLiteral("there is no connection to the server: ") + why;
            return false;
        }
    }
    m_open = PQtransactionStatus(m_conn) != PQTRANS_IDLE;
    return true;
}

void PgConnection::recover(PgStatus* status)
{
    if (PQstatus(m_conn) != CONNECTION_BAD)
        return;
    // The transaction died with the session; it is not begun again behind its owner's back. Nor
    // is the statement sent again: it may have taken effect (a commit, even) before the loss.
    m_lost = m_lost || m_open;
    // The first line names the cause; libpq's further lines guess at it.
    const QString cause = (status && !status->text.isEmpty() ? status->text : serverText(m_conn))
                              .section(QLatin1Char('\n'), 0, 0)
                              .trimmed();
    QString why;
    const bool renewed = renew(&why);
    // A statement whose answer came before the loss did what it said.
    if (!status || status->ok)
        return;
    status->state = "08006";
    status->text = renewed ? QStringLiteral("the connection to the server was lost (%1); it has "
                                            "been made again for the next action")
                                 .arg(cause)
                           : QStringLiteral("the connection to the server was lost (%1) and "
                                            "could not be made again: %2")
                                 .arg(cause, why);
}

bool PgConnection::listen(QString* why)
{
    const QByteArray sql = QByteArrayLiteral("LISTEN ") + kChannel +
                           QByteArrayLiteral("; SELECT coalesce(current_schema()::text, '')");
    m_listening = false;
    m_announce.clear();
    trip();
    PGresult* r = execWithin(m_conn, sql.constData(), s_reconnectMs, why);
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
        m_payload = QByteArray(PQgetvalue(r, 0, 0));
        if (char* literal =
                PQescapeLiteral(m_conn, m_payload.constData(), size_t(m_payload.size()))) {
            m_announce =
                QByteArrayLiteral("NOTIFY ") + kChannel + QByteArrayLiteral(", ") + literal;
            PQfreemem(literal);
            m_listening = true;
        }
    }
    PQclear(r);
    heardFromServer();
    return m_listening;
}

void PgConnection::setRetryPause(int ms)
{
    s_retryPauseMs = ms;
}

void PgConnection::setReconnectWait(int ms)
{
    s_reconnectMs = ms;
}

void PgConnection::heardFromServer()
{
    // Outside a transaction, the server hands over with each answer the notifications of every
    // commit that had ended when the question went out.
    if (!m_unready && PQtransactionStatus(m_conn) == PQTRANS_IDLE)
        m_heardAt = m_sentAt;
}

void PgConnection::setAnnounceChanges(bool on)
{
    s_announceChanges = on;
}

void PgConnection::trip()
{
    ++m_roundTrips;
    m_sentAt = s_commits.load();
}

PgConnection::~PgConnection()
{
    if (m_conn)
        PQfinish(m_conn);
}

QByteArray PgConnection::translate(const QString& sql, int* parameters)
{
    QString out;
    out.reserve(sql.size() + 16);
    int highest = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'')) {
            // A literal stands as it is, its doubled quotes included.
            out += c;
            for (++i; i < n; ++i) {
                out += sql.at(i);
                if (sql.at(i) != QLatin1Char('\''))
                    continue;
                if (i + 1 < n && sql.at(i + 1) == QLatin1Char('\'')) {
                    out += sql.at(++i);
                    continue;
                }
                break;
            }
        } else if (c == QLatin1Char('"')) {
            const qsizetype start = i++;
            while (i < n && sql.at(i) != QLatin1Char('"'))
                ++i;
            out += QStringView(sql).mid(start, i - start + 1).toString().toLower();
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                out += sql.at(i++);
            if (i < n)
                out += sql.at(i);
        } else if (c == QLatin1Char('$') && i + 1 < n && sql.at(i + 1) == QLatin1Char('$')) {
            // A function body in dollar quotes is the server's own language: left alone.
            const qsizetype end = sql.indexOf(QStringLiteral("$$"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char('?')) {
            qsizetype j = i + 1;
            int number = 0;
            while (j < n && sql.at(j).isDigit())
                number = number * 10 + sql.at(j++).digitValue();
            if (j == i + 1)
                number = highest + 1;
            highest = qMax(highest, number);
            out += QLatin1Char('$') + QString::number(number);
            i = j - 1;
        } else {
            out += c;
        }
    }
    if (parameters)
        *parameters = highest;
    return out.toUtf8();
}

PgStatus PgConnection::collect(pg_result* result, PgRows* rows)
{
    PgStatus status;
    const ExecStatusType s = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK) {
        status.changes = std::strtoll(PQcmdTuples(result), nullptr, 10);
        if (rows) {
            *rows = PgRows(result);
            return status;
        }
    } else {
        status.ok = false;
        status.text = resultText(result, m_conn);
        if (const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr)
            status.state = state;
        if (rows)
            *rows = PgRows();
    }
    PQclear(result);
    return status;
}

// A commit of a transaction that wrote tells the other stations in the same round trip: the
// notification goes out with the commit, and not at all when the transaction rolls back.
QByteArray PgConnection::withAnnouncement(const QByteArray& text) const
{
    if (!m_wrote || m_announce.isEmpty() || !s_announceChanges || !isCommit(text) ||
        PQtransactionStatus(m_conn) != PQTRANS_INTRANS)
        return text;
    return m_announce + QByteArrayLiteral("; ") + text;
}

PgStatus PgConnection::execute(const QString& sql)
{
    PgStatus status;
    const bool rollback =
        sql.trimmed().compare(QLatin1String("ROLLBACK"), Qt::CaseInsensitive) == 0;
    if (rollback && m_lost) {
        // The server rolled it back when the session ended.
        m_lost = false;
        return status;
    }
    if (!ready(&status))
        return status;
    const QByteArray text = withAnnouncement(translate(sql));
    trip();
    PGresult* last = PQexec(m_conn, text.constData());
    // A transaction the server had already given up is ended by COMMIT as a rollback.
    const bool rolledBack =
        last && PQresultStatus(last) == PGRES_COMMAND_OK &&
        qstrcmp(PQcmdStatus(last), "ROLLBACK") == 0 &&
        sql.trimmed().compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0;
    status = collect(last, nullptr);
    if (rolledBack) {
        status.ok = false;
        status.text = QStringLiteral("the transaction was rolled back after an earlier failure");
        if (!m_aheadFailure.ok)
            status.text += QStringLiteral(" (") + m_aheadFailure.text + QLatin1Char(')');
    }
    settle(status, false);
    if (rollback || (status.ok && isCommit(sql.toUtf8())))
        m_lost = false;
    return status;
}

PgStatus PgConnection::run(const QString& sql, const PgParams& params, PgRows* rows, bool writes)
{
    PgStatus status;
    if (!ready(&status))
        return status;
    int count = 0;
    const QByteArray text = translate(sql, &count);
    return perform(nullptr, text, params, rows, writes);
}

const QByteArray* PgConnection::prepared(const QString& sql, PgStatus* status)
{
    auto it = m_prepared.constFind(sql);
    if (it == m_prepared.constEnd()) {
        const QByteArray name = "k" + QByteArray::number(++m_statementNames);
        const QByteArray text = translate(sql);
        trip();
        *status =
            collect(PQprepare(m_conn, name.constData(), text.constData(), 0, nullptr), nullptr);
        if (!status->ok) {
            recover(status);
            return nullptr;
        }
        it = m_prepared.insert(sql, name);
    }
    return &*it;
}

PgStatus PgConnection::runPrepared(const QString& sql, const PgParams& params, PgRows* rows,
                                   bool writes)
{
    PgStatus status;
    if (!ready(&status))
        return status;
    const QByteArray* found = prepared(sql, &status);
    if (!found)
        return status;
    const QByteArray name = *found;
    return perform(&name, {}, params, rows, writes);
}

PgStatus PgConnection::runTogether(const std::vector<Statement>& statements)
{
    PgStatus status;
    if (!inTransaction()) {
        status.ok = false;
        status.text = QStringLiteral("statements sent together need a transaction");
        return status;
    }
    if (!ready(&status))
        return status;
    std::vector<QByteArray> names;
    for (const Statement& s : statements) {
        const QByteArray* name = prepared(*s.sql, &status);
        if (!name)
            return status;
        names.push_back(*name);
    }
    status = pipeline(
        "SAVEPOINT kenby_together", int(statements.size()),
        [&](int i) { return sendOne(&names[size_t(i)], {}, *statements[size_t(i)].params); },
        nullptr, "RELEASE SAVEPOINT kenby_together");
    if (!status.ok) {
        trip();
        PQclear(PQexec(m_conn, "ROLLBACK TO SAVEPOINT kenby_together; RELEASE SAVEPOINT "
                               "kenby_together"));
    }
    settle(status, true);
    return status;
}

PgStatus PgConnection::sendAhead(const std::vector<Statement>& statements)
{
    PgStatus status;
    if (!inTransaction()) {
        status.ok = false;
        status.text = QStringLiteral("statements sent together need a transaction");
        return status;
    }
    // What libpq would refuse after the statements before had gone out is refused here, before
    // anything goes: the protocol numbers a statement's parameters in 16 bits.
    for (const Statement& s : statements)
        if (s.params->count() > 65535) {
            status.ok = false;
            status.text =
                QStringLiteral("too many values for one statement (%1)").arg(s.params->count());
            return status;
        }
    if (m_ahead == 0) {
        if (!ready(&status))
            return status;
        if (!PQenterPipelineMode(m_conn)) {
            status.ok = false;
            status.text = serverText(m_conn);
            return status;
        }
    }
    trip();
    Sending sending;
    // Inside the savepoint, so that even a statement the server cannot prepare is undone by its
    // rollback; prepared in the pipeline, as nothing waits for an answer there.
    bool sent = PQsendQueryParams(m_conn, "SAVEPOINT kenby_ahead", 0, nullptr, nullptr, nullptr,
                                  nullptr, 0) != 0;
    std::vector<QByteArray> names;
    for (const Statement& s : statements) {
        auto it = m_prepared.constFind(*s.sql);
        if (it == m_prepared.constEnd()) {
            const QByteArray name = "k" + QByteArray::number(++m_statementNames);
            sent = sent && PQsendPrepare(m_conn, name.constData(), translate(*s.sql).constData(), 0,
                                         nullptr) != 0;
            it = m_prepared.insert(*s.sql, name);
            sending.prepared.push_back(*s.sql);
        }
        names.push_back(*it);
    }
    for (size_t i = 0; sent && i < statements.size(); ++i)
        sent = sendOne(&names[i], {}, *statements[i].params);
    sent = sent && PQsendQueryParams(m_conn, "RELEASE SAVEPOINT kenby_ahead", 0, nullptr, nullptr,
                                     nullptr, nullptr, 0) != 0;
    if (!sent)
        sending.refused = serverText(m_conn);
    // Whatever went out is answered only once the sync has gone too.
    sending.synced = PQpipelineSync(m_conn) != 0;
    m_sendings.push_back(std::move(sending));
    ++m_ahead;
    return status;
}

PgStatus PgConnection::readAhead()
{
    PgStatus status;
    const Sending sending = std::move(m_sendings.front());
    m_sendings.erase(m_sendings.begin());
    if (!sending.refused.isEmpty()) {
        status.ok = false;
        status.text = sending.refused;
    }
    bool synced = false;
    for (int nulls = 0; nulls < 8 && sending.synced;) {
        PGresult* r = PQgetResult(m_conn);
        if (!r) {
            if (PQstatus(m_conn) == CONNECTION_BAD)
                break;
            ++nulls;
            continue;
        }
        nulls = 0;
        const ExecStatusType s = PQresultStatus(r);
        if (s == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            synced = true;
            break;
        }
        if (s == PGRES_FATAL_ERROR && status.ok) {
            status = collect(r, nullptr);
            continue;
        }
        if (status.ok && (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK))
            status.changes += std::strtoll(PQcmdTuples(r), nullptr, 10);
        PQclear(r);
    }
    if (!synced && status.ok) {
        status.ok = false;
        status.text = serverText(m_conn);
    }
    if (!status.ok)
        for (const QString& sql : sending.prepared)
            m_prepared.remove(sql);
    if (--m_ahead == 0)
        PQexitPipelineMode(m_conn);
    return status;
}

PgStatus PgConnection::awaitAhead(int* undone)
{
    if (undone)
        *undone = 0;
    if (m_ahead == 0) {
        // Read already, by another action: a failure among them failed the transaction.
        return m_aheadFailure;
    }
    PgStatus status = readAhead();
    if (status.ok) {
        settle(status, true);
        return status;
    }
    // The failure stopped those sent after it: the transaction refuses everything until the
    // rollback to the savepoint, the failed sending's, since theirs were never made.
    int count = 1;
    while (m_ahead > 0) {
        (void)readAhead();
        ++count;
    }
    if (PQstatus(m_conn) == CONNECTION_OK) {
        trip();
        PQclear(PQexec(m_conn, "ROLLBACK TO SAVEPOINT kenby_ahead; RELEASE SAVEPOINT kenby_ahead"));
    }
    settle(status, true);
    if (undone)
        *undone = count;
    return status;
}

void PgConnection::drainAhead()
{
    // Left failed: the failure belongs to whoever sent them, and only it can store them again.
    if (m_ahead == 0)
        return;
    PgStatus status;
    while (m_ahead > 0) {
        const PgStatus one = readAhead();
        if (!one.ok && status.ok)
            status = one;
    }
    if (!status.ok && m_aheadFailure.ok)
        m_aheadFailure = status;
    settle(status, true);
}

PgStatus PgConnection::perform(const QByteArray* name, const QByteArray& text,
                               const PgParams& params, PgRows* rows, bool writes)
{
    PgStatus status;
    if (writes && inTransaction()) {
        // The savepoint, the statement and its release in one round trip.
        status = pipeline(
            "SAVEPOINT kenby_statement", 1, [&](int) { return sendOne(name, text, params); }, rows,
            "RELEASE SAVEPOINT kenby_statement");
        if (!status.ok) {
            trip();
            PQclear(PQexec(m_conn, "ROLLBACK TO SAVEPOINT kenby_statement; RELEASE SAVEPOINT "
                                   "kenby_statement"));
        }
    } else if (writes && !m_announce.isEmpty() && s_announceChanges) {
        // A write on its own: it and its announcement commit together, as one implicit
        // transaction up to the pipeline's sync, in one round trip.
        status = pipeline(
            nullptr, 1, [&](int) { return sendOne(name, text, params); }, rows,
            m_announce.constData());
    } else {
        const PgParams::Pointed p = params.point();
        trip();
        // Without parameters, by the simple protocol, which also takes several statements.
        PGresult* r = name ? PQexecPrepared(m_conn, name->constData(), p.count, p.at(), p.lengths,
                                            p.formats, 0)
                      : p.count ? PQexecParams(m_conn, text.constData(), p.count, nullptr, p.at(),
                                               p.lengths, p.formats, 0)
                                : PQexec(m_conn, withAnnouncement(text).constData());
        status = collect(r, rows);
    }
    settle(status, writes);
    return status;
}

bool PgConnection::sendOne(const QByteArray* name, const QByteArray& text, const PgParams& params)
{
    const PgParams::Pointed p = params.point();
    return (name ? PQsendQueryPrepared(m_conn, name->constData(), p.count, p.at(), p.lengths,
                                       p.formats, 0)
                 : PQsendQueryParams(m_conn, text.constData(), p.count, nullptr, p.at(), p.lengths,
                                     p.formats, 0)) != 0;
}

// Reads the pipeline's results: the status is the commands' (their changes summed) and rows the
// first command's; a failure of any of them fails the whole.
PgStatus PgConnection::pipeline(const char* before, int count, const std::function<bool(int)>& send,
                                PgRows* rows, const char* after)
{
    PgStatus status;
    trip();
    if (!PQenterPipelineMode(m_conn)) {
        status.ok = false;
        status.text = serverText(m_conn);
        return status;
    }
    const int first = before ? 1 : 0;
    bool sent =
        !before || PQsendQueryParams(m_conn, before, 0, nullptr, nullptr, nullptr, nullptr, 0);
    for (int i = 0; sent && i < count; ++i)
        sent = send(i);
    sent = sent &&
           (!after || PQsendQueryParams(m_conn, after, 0, nullptr, nullptr, nullptr, nullptr, 0));
    bool failed = !sent;
    if (failed) {
        // A command libpq refused to send (too many parameters, say): those before it still
        // went out, and are answered only once the sync has gone too.
        status.ok = false;
        status.text = serverText(m_conn);
    }
    sent = PQpipelineSync(m_conn) != 0;
    if (!sent && !failed) {
        failed = true;
        status.ok = false;
        status.text = serverText(m_conn);
    }
    if (rows)
        *rows = PgRows();
    // Results come command by command, each closed by a null, and the sync last.
    int command = 0;
    for (int nulls = 0; nulls < 8;) {
        PGresult* r = PQgetResult(m_conn);
        if (!r) {
            ++command;
            ++nulls;
            if (!sent)
                break;
            continue;
        }
        nulls = 0;
        const ExecStatusType s = PQresultStatus(r);
        if (s == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        }
        if (s == PGRES_FATAL_ERROR && !failed) {
            failed = true;
            status = collect(r, nullptr);
            continue;
        }
        if (!failed && command >= first && command < first + count &&
            (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK)) {
            status.changes += collect(r, command == first ? rows : nullptr).changes;
            continue;
        }
        PQclear(r);
    }
    PQexitPipelineMode(m_conn);
    if (failed) {
        status.ok = false;
        if (rows)
            *rows = PgRows();
    }
    return status;
}

void PgConnection::settle(PgStatus& status, bool writes)
{
    recover(&status);
    if (writes && status.ok && status.changes > 0) {
        // This connection's own writes show at once, committed or not, as on the embedded file.
        ++m_stamp;
        m_wrote = true;
    }
    if (PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
        m_aheadFailure = {};
        heardFromServer();
        if (m_wrote) {
            // This connection's own commit: heard of as it is made.
            const quint64 before = s_commits.fetch_add(1);
            if (m_heardAt == before)
                m_heardAt = before + 1;
        }
        m_wrote = false;
        ++m_transactions;
    }
    takeNotifications();
}

void PgConnection::takeNotifications()
{
    bool elsewhere = false;
    if (m_unready)
        return;
    const int self = PQbackendPID(m_conn);
    while (PGnotify* n = PQnotifies(m_conn)) {
        if (qstrcmp(n->relname, kChannel) == 0 && m_payload == n->extra) {
            ++m_stamp;
            elsewhere = elsewhere || n->be_pid != self;
        }
        PQfreemem(n);
    }
    if (elsewhere && m_onChangeElsewhere)
        m_onChangeElsewhere();
}

PgStatus PgConnection::check(const QString& sql)
{
    PgStatus status;
    if (!ready(&status))
        return status;
    const bool inner = inTransaction();
    if (inner) {
        trip();
        PQclear(PQexec(m_conn, "SAVEPOINT kenby_check"));
    }
    // The unnamed statement: the next one of its kind replaces it.
    trip();
    status = collect(PQprepare(m_conn, "", translate(sql).constData(), 0, nullptr), nullptr);
    if (inner) {
        trip();
        PQclear(PQexec(m_conn, status.ok ? "RELEASE SAVEPOINT kenby_check"
                                         : "ROLLBACK TO SAVEPOINT kenby_check; RELEASE SAVEPOINT "
                                           "kenby_check"));
    }
    recover(&status);
    return status;
}

bool PgConnection::inTransaction() const
{
    if (m_lost)
        return true;
    const PGTransactionStatusType s = PQtransactionStatus(m_conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

QString PgConnection::lastError() const
{
    return serverText(m_conn);
}

quint64 PgConnection::changeStamp()
{
    // A connection lost earlier is made again here, when a list asks whether to read again.
    PgStatus status;
    if (!m_lost && !ready(&status))
        return m_stamp;
    if (!m_listening) {
        // Without notifications: a number that moves with every writing transaction on the
        // server, this card file's among them.
        trip();
        PGresult* r = PQexec(m_conn, "SELECT pg_snapshot_xmax(pg_current_snapshot())::text");
        quint64 stamp = 0;
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
            stamp = std::strtoull(PQgetvalue(r, 0, 0), nullptr, 10);
        PQclear(r);
        recover(nullptr);
        return stamp + m_stamp;
    }
    // Outside a transaction, an idle session passes on each notification as it comes, so that
    // what has arrived tells of every commit but those of the last moment. A commit this program
    // made since the server last answered is not left to that moment: a round trip then has the
    // server hand over the notifications of every commit that ended before it, so that a change
    // another station has saved is counted by this station's next read, not only a moment later.
    if (!inTransaction() && m_heardAt != s_commits.load()) {
        trip();
        PGresult* r = PQexec(m_conn, "");
        PQclear(r);
        recover(nullptr);
        heardFromServer();
    }
    takeInput();
    return m_stamp;
}

int PgConnection::socket() const
{
    return m_conn ? PQsocket(m_conn) : -1;
}

bool PgConnection::takeInput()
{
    if (m_unready)
        return false;
    // A session ended while idle is made again at once, so that the news keeps coming.
    m_open = PQtransactionStatus(m_conn) != PQTRANS_IDLE;
    if (!PQconsumeInput(m_conn) || PQstatus(m_conn) == CONNECTION_BAD) {
        recover(nullptr);
        return PQstatus(m_conn) == CONNECTION_OK && !m_unready;
    }
    takeNotifications();
    return true;
}

} // namespace kenby
