/*
 * Gives a test its own PostgreSQL database through libpq. The constructor of PgTestDatabase
 * creates it and the destructor drops it, both over a connection to the "postgres" database, while
 * exec() and scalar() connect to the new one. Each of these goes through run(), which opens a
 * connection for one call and closes it again, so session state such as SET values, temporary
 * tables or an open transaction does not carry over to the next call.
 */
#include "PgTesting.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRandomGenerator>

#include <libpq-fe.h>

namespace kenby::test {

namespace {

// Backslashes are doubled first; the other way round, the backslash put before a quote would be
// doubled too. The value a'b\c becomes 'a\'b\\c', and an empty value becomes ''.
QString quoted(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// A connection that closes itself.
struct Connection {
    explicit Connection(const QString& conninfo)
        : conn(PQconnectdb(conninfo.toUtf8().constData()))
    {
    }
    ~Connection() { PQfinish(conn); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    bool ok() const { return conn && PQstatus(conn) == CONNECTION_OK; }
    QString error() const
    {
        return conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed()
                    : QStringLiteral("out of memory");
    }
    PGconn* conn;
};

// Returns "" on success, otherwise the error of the connection or of the statement. firstValue is
// written only when there is a row, so the caller's initial value stays for an empty result; an
// SQL NULL is read as "".
QString run(const QString& conninfo, const QString& sql, QString* firstValue = nullptr)
{
    Connection c(conninfo);
    if (!c.ok())
        return c.error();
    PGresult* res = PQexec(c.conn, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(res);
    QString error;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        error = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
    else if (firstValue && PQntuples(res) > 0 && PQnfields(res) > 0)
        *firstValue = QString::fromUtf8(PQgetvalue(res, 0, 0));
    PQclear(res);
    return error;
}

// The process id keeps tests that run side by side apart, the counter keeps databases of one
// process apart, and the random part helps when a process id comes round again.
QString uniqueName()
{
    static QAtomicInt counter;
    return QStringLiteral("kenby_test_%1_%2_%3")
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1))
        .arg(QRandomGenerator::global()->bounded(1000000));
}

} // namespace

PgServer PgServer::fromEnvironment()
{
    PgServer s;
    s.host = qEnvironmentVariable("KENBY_TEST_PGHOST");
    s.port = qEnvironmentVariable("KENBY_TEST_PGPORT");
    s.user = qEnvironmentVariable("KENBY_TEST_PGUSER");
    return s;
}

QString PgServer::conninfo(const QString& database) const
{
    QString info =
        QStringLiteral("host=%1 dbname=%2 connect_timeout=10").arg(quoted(host), quoted(database));
    // An empty port or user is left out, so that libpq falls back to its own default.
    if (!port.isEmpty())
        info += QStringLiteral(" port=") + quoted(port);
    if (!user.isEmpty())
        info += QStringLiteral(" user=") + quoted(user);
    return info;
}

PgTestDatabase::PgTestDatabase()
    : m_server(PgServer::fromEnvironment())
    , m_name(uniqueName())
{
    if (!m_server.isSet()) {
        m_error = QStringLiteral("KENBY_TEST_PGHOST is not set: no PostgreSQL test cluster");
        return;
    }
    // A database can't be created from inside itself, hence "postgres". template0 accepts the UTF8
    // encoding whatever encoding template1 has.
    const QString error = run(
        m_server.conninfo(QStringLiteral("postgres")),
        QStringLiteral("CREATE DATABASE \"%1\" ENCODING 'UTF8' TEMPLATE template0").arg(m_name));
    if (!error.isEmpty()) {
        m_error = QStringLiteral("could not make the test database %1 on %2: %3")
                      .arg(m_name, m_server.host, error);
        return;
    }
    m_created = true;
}

PgTestDatabase::~PgTestDatabase()
{
    // Nothing is dropped unless the constructor got as far as creating it. FORCE ends sessions
    // still open, which would otherwise make the DROP fail.
    if (m_created)
        run(m_server.conninfo(QStringLiteral("postgres")),
            QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_name));
}

QString PgTestDatabase::exec(const QString& sql) const
{
    return run(conninfo(), sql);
}

QString PgTestDatabase::scalar(const QString& sql) const
{
    QString value;
    run(conninfo(), sql, &value);
    return value;
}

} // namespace kenby::test
