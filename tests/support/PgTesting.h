#pragma once

#include <QString>

namespace kenby::test {

// Where the throwaway PostgreSQL cluster of the test run listens. CTest starts it once for the run
// (tests/support/pg-cluster) and hands it to every test through KENBY_TEST_PGHOST (the socket
// folder), KENBY_TEST_PGPORT and KENBY_TEST_PGUSER.
struct PgServer {
    QString host;
    QString port;
    QString user;

    // The server from the environment; empty host when the test runs outside CTest.
    static PgServer fromEnvironment();
    bool isSet() const { return !host.isEmpty(); }
    // libpq's connection string for a database on this server (values quoted for libpq).
    QString conninfo(const QString& database) const;
};

// A fresh, uniquely named database on the test cluster, dropped (with whatever connections are
// still open to it) when the object goes. Each test that needs PostgreSQL makes its own, so tests
// run side by side without seeing each other's rows.
class PgTestDatabase {
public:
    PgTestDatabase();
    ~PgTestDatabase();
    PgTestDatabase(const PgTestDatabase&) = delete;
    PgTestDatabase& operator=(const PgTestDatabase&) = delete;

    // Made and reachable; otherwise error() says why.
    bool isValid() const { return m_created; }
    // Whether the run has a test cluster at all (false outside CTest: such tests skip).
    bool serverConfigured() const { return m_server.isSet(); }
    const QString& error() const { return m_error; }

    const PgServer& server() const { return m_server; }
    const QString& host() const { return m_server.host; }
    const QString& port() const { return m_server.port; }
    const QString& user() const { return m_server.user; }
    const QString& name() const { return m_name; }
    QString conninfo() const { return m_server.conninfo(m_name); }

    // Runs statements on the database (setting up or looking at what a test left); "" when they
    // ran, otherwise the server's message.
    QString exec(const QString& sql) const;
    // The first column of the first row of a query, as text ("" for none or an error).
    QString scalar(const QString& sql) const;

private:
    PgServer m_server;
    QString m_name;
    QString m_error;
    bool m_created = false;
};

// Skips a test run outside CTest (no cluster configured) and fails one whose database could not
// be made.
#define KENBY_REQUIRE_PG(pgdb)                                                                     \
    do {                                                                                           \
        if (!(pgdb).serverConfigured())                                                            \
            QSKIP("no PostgreSQL test cluster (KENBY_TEST_PGHOST is set by ctest)");               \
        if (!(pgdb).isValid())                                                                     \
            QFAIL(qPrintable((pgdb).error()));                                                     \
    } while (false)

} // namespace kenby::test
