/*
 * Sets up what the data tests run on and checks the tables that are derived from others.
 * TestContext picks the store by onPostgres(), opens it and builds the AppContext over it, so one
 * test can run on either engine. failWrites() plants a trigger that refuses writes, and the two
 * ...Disagree() functions return "" or a text naming the first mismatch, ready for a comparison
 * with an empty string. The pgStore() family describes the same test database as reached directly
 * or through a proxy.
 */
#include "TestSupport.h"

#include "PgTesting.h"

#include "data/Collation.h"
#include "data/PgConnection.h"
#include "data/Records.h"
#include "data/Schema.h"
#include "data/SearchTable.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>

namespace kenby::test {

QString fixture(const QString& name)
{
    return QDir(qEnvironmentVariable("TESTFIXTURES")).filePath(name);
}

// m_ini can use m_dir here because m_dir is declared first and so is built first.
TestContext::TestContext()
    : m_clock(Dates::fromMdy(6, 15, 2026), Times::fromHms(10, 0))
    , m_ini(std::make_unique<ProfileFile>(m_dir.filePath(QStringLiteral("Kenby.INI"))))
{
    m_ini->load();
    StoreLocation store;
    store.path = m_dir.filePath(QStringLiteral("Kenby.tps"));
    if (onPostgres()) {
        m_pg = std::make_unique<PgTestDatabase>();
        // The process ends here because a QSKIP would only return from this constructor and leave
        // the test with a context that has no database.
        if (!m_pg->serverConfigured()) {
            // Outside CTest, which starts the cluster: nothing to run this store against.
            std::fprintf(stderr, "SKIP: no PostgreSQL test cluster (KENBY_TEST_PGHOST)\n");
            std::exit(0);
        }
        Q_ASSERT_X(m_pg->isValid(), "TestContext", qPrintable(m_pg->error()));
        store = pgStore(*m_pg);
    }
    auto opened = Database::open(store);
    Q_ASSERT_X(opened.db, "TestContext", qPrintable(opened.error));
    m_db = std::move(opened.db);
    m_context.reset(new AppContext{*m_db, *m_ini, m_prompter, m_files, m_clock, Globals{}});
    m_context->starter = &m_starter;
}

TestContext::~TestContext()
{
    // The context is built over the database, so it goes first. m_pg and m_dir are declared ahead
    // of the other members and are therefore destroyed last, after the connection is closed.
    m_context.reset();
    m_db.reset(); // closed before its database is dropped
}

// Gives null, with a warning in the log, when the connection can't be made; the caller has to
// check.
std::unique_ptr<Database> TestContext::openAgain() const
{
    auto opened = Database::open(m_db->store());
    if (!opened.db)
        qWarning("second connection failed: %s", qPrintable(opened.error));
    return std::move(opened.db);
}

QString failWrites(Database& db, const QString& table, const QString& kind, const QString& message,
                   const QString& when)
{
    // One trigger per table and kind: a second call for the same pair fails on the name. The
    // message is pasted between single quotes, so it must hold no quote, nor a percent sign, which
    // RAISE EXCEPTION reads as a placeholder.
    const QString name = QStringLiteral("refuse_") + table + QLatin1Char('_') + kind;
    QString sql;
    // PostgreSQL needs a function for the trigger to call. It returns OLD for a DELETE because NEW
    // is null there, and a BEFORE trigger that returns null skips the row without an error. This
    // trigger acts on every connection to the database, while the TEMP trigger of the other branch
    // exists only on db's own connection.
    if (db.isPostgres())
        sql = QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                             "IF %5 THEN RAISE EXCEPTION '%2'; END IF; IF TG_OP = 'DELETE' THEN "
                             "RETURN OLD; END IF; RETURN NEW; END $$; CREATE TRIGGER %1 BEFORE %3 "
                             "ON %4 FOR EACH ROW EXECUTE FUNCTION %1()")
                  .arg(name, message, kind, table, when.isEmpty() ? QStringLiteral("true") : when);
    else
        sql = QStringLiteral("CREATE TEMP TRIGGER %1 BEFORE %3 ON main.%4 %5 BEGIN SELECT "
                             "RAISE(ABORT, '%2'); END")
                  .arg(name, message, kind, table,
                       when.isEmpty() ? QString() : QStringLiteral("WHEN ") + when);
    Query q(db, sql);
    return q.exec() ? QString() : q.error();
}

QString sortKeysDisagree(Database& db)
{
    for (const TableDef* table : Schema::tables())
        for (const FieldInfo& f : table->fields) {
            if (!Schema::hasSortKey(*table, f.name))
                continue;
            // IS DISTINCT FROM counts a null against a value as a difference; with <> the
            // comparison would be null and the row would go unnoticed.
            Query q(db, QStringLiteral("SELECT _id FROM %1 WHERE %2 IS DISTINCT FROM kenby_key(%3)")
                            .arg(Schema::quoted(table->name),
                                 Schema::quoted(Schema::sortKeyColumn(f.name)),
                                 Schema::quoted(f.name)));
            if (q.next())
                return QStringLiteral("%1 %2: the key of %3 is stale")
                    .arg(table->name)
                    .arg(q.integer(0))
                    .arg(f.name);
            // next() is false both at the end and on an error; ok() tells them apart.
            if (!q.ok())
                return q.error();
        }
    return {};
}

QString searchRowsDisagree(Database& db)
{
    const QStringList& fields = SearchTable::fields();
    // Columns 0 and 1 are the two ids, then each field comes as a pair: field i is at 2 + 2i in
    // People and at 3 + 2i in PeopleSearch, so field 1 is in columns 4 and 5.
    QStringList cols;
    for (const QString& f : fields)
        cols << QStringLiteral("p.") + f << QStringLiteral("s.") + f;
    Query q(db, QStringLiteral("SELECT p._id, s._id, %1 FROM People p LEFT JOIN PeopleSearch s ON "
                               "s._id = p._id ORDER BY p._id")
                    .arg(cols.join(QStringLiteral(", "))));
    while (q.next()) {
        // The LEFT JOIN keeps a person without a search row, with nulls on the search side.
        if (q.value(1).isNull())
            return QStringLiteral("person %1 has no search row").arg(q.integer(0));
        for (int i = 0; i < fields.size(); ++i)
            if (Collation::fold(q.text(2 + 2 * i)) != q.text(3 + 2 * i))
                return QStringLiteral("person %1: %2 \"%3\" has the search text \"%4\"")
                    .arg(q.integer(0))
                    .arg(fields[i], q.text(2 + 2 * i), q.text(3 + 2 * i));
    }
    if (!q.ok())
        return q.error();
    // The join starts from People, so search rows left behind by a removed person need a query of
    // their own.
    if (Query(db, QStringLiteral("SELECT 1 FROM PeopleSearch WHERE _id NOT IN (SELECT _id FROM "
                                 "People)"))
            .next())
        return QStringLiteral("a search row has no person");
    return {};
}

bool onPostgres()
{
    // Unset or with any other value, the run uses embedded files.
    return qEnvironmentVariable("KENBY_TEST_STORE") == QLatin1String("postgresql");
}

StoreLocation pgStore(const PgTestDatabase& database)
{
    StoreLocation store;
    store.driver = StoreLocation::Driver::PostgreSQL;
    store.host = database.host();
    store.port = database.port();
    store.user = database.user();
    store.name = database.name();
    return store;
}

QString pgSocket(const PgTestDatabase& database)
{
    // PostgreSQL names its socket after the port: folder /tmp/pg and port 5433 give
    // /tmp/pg/.s.PGSQL.5433.
    return QDir(database.host()).filePath(QStringLiteral(".s.PGSQL.") + database.port());
}

StoreLocation pgStoreAt(const PgTestDatabase& database, const QString& port)
{
    // Only host and port change; user and database name stay those of the test database.
    StoreLocation store = pgStore(database);
    store.host = QStringLiteral("127.0.0.1");
    store.port = port;
    return store;
}

ShortServerWaits::ShortServerWaits()
{
    PgConnection::setReconnectWait(1000);
    PgConnection::setRetryPause(60000);
}

ShortServerWaits::~ShortServerWaits()
{
    // These are fixed values, not the ones found by the constructor: keep them equal to the
    // program's own, and don't nest two of these objects, since the inner one would end the short
    // waits of the outer.
    PgConnection::setReconnectWait(3000);
    PgConnection::setRetryPause(5000);
}

} // namespace kenby::test
