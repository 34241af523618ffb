#include "TestSupport.h"

#include "PgTesting.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>

namespace kenby::test {

QString fixture(const QString& name)
{
    return QDir(qEnvironmentVariable("TESTFIXTURES")).filePath(name);
}

TestContext::TestContext()
    : m_clock(Dates::fromMdy(6, 15, 2026), Times::fromHms(10, 0))
    , m_ini(std::make_unique<ProfileFile>(m_dir.filePath(QStringLiteral("Kenby.INI"))))
{
    m_ini->load();
    StoreLocation store;
    store.path = m_dir.filePath(QStringLiteral("Kenby.tps"));
    if (onPostgres()) {
        m_pg = std::make_unique<PgTestDatabase>();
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
    m_context.reset();
    m_db.reset(); // closed before its database is dropped
}

std::unique_ptr<Database> TestContext::openAgain() const
{
    auto opened = Database::open(m_db->store());
    if (!opened.db)
        qWarning("second connection failed: %s", qPrintable(opened.error));
    return std::move(opened.db);
}

QString failWrites(Database& db, const QString& table, const QString& kind, const QString& message)
{
    const QString name = QStringLiteral("refuse_") + table + QLatin1Char('_') + kind;
    QString sql;
    if (db.isPostgres())
        sql = QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                             "RAISE EXCEPTION '%2'; END $$; CREATE TRIGGER %1 BEFORE %3 ON %4 "
                             "FOR EACH ROW EXECUTE FUNCTION %1()")
                  .arg(name, message, kind, table);
    else
        sql = QStringLiteral("CREATE TEMP TRIGGER %1 BEFORE %3 ON main.%4 BEGIN SELECT "
                             "RAISE(ABORT, '%2'); END")
                  .arg(name, message, kind, table);
    Query q(db, sql);
    return q.exec() ? QString() : q.error();
}

bool onPostgres()
{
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

} // namespace kenby::test
