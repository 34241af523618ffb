#pragma once

#include "context/AppContext.h"
#include "data/Database.h"
#include "platform/Clock.h"
#include "platform/FileChooser.h"
#include "platform/ProfileFile.h"
#include "platform/Prompter.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Tests build record values with designated initializers that name only the fields the test
// cares about (People{.LastName = "Lee", .Category = "Friends"}); every other field is empty by
// its type's default, which is what the warning would have them spell out.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace kenby::test {

// Path of a small file under tests/fixtures.
QString fixture(const QString& name);

class PgTestDatabase;

// Whether this run keeps its card files on the PostgreSQL test cluster (KENBY_TEST_STORE=
// postgresql, the second CTest run of each data-layer test) rather than in embedded files.
bool onPostgres();
// The store of a test database on the cluster.
StoreLocation pgStore(const PgTestDatabase& database);
// The socket of the test database's server, for a proxy (PgProxy) in front of it.
QString pgSocket(const PgTestDatabase& database);
// The test database reached over TCP on 127.0.0.1 at port (a proxy's).
StoreLocation pgStoreAt(const PgTestDatabase& database, const QString& port);

// While it lives, a lost server is given up after 1 s and not tried again on the program's own
// for a minute, so that the test says when it is back; the program's waits are restored after.
class ShortServerWaits {
public:
    ShortServerWaits();
    ~ShortServerWaits();
    ShortServerWaits(const ShortServerWaits&) = delete;
    ShortServerWaits& operator=(const ShortServerWaits&) = delete;
};

// Makes every write of one kind (INSERT, UPDATE or DELETE) to a table fail with a message, as a
// failing disk would, or only those of rows that satisfy when (a condition over old and new that
// both engines read alike, such as "old.LastName = 'P3'"); "" when set up, otherwise why not.
QString failWrites(Database& db, const QString& table, const QString& kind, const QString& message,
                   const QString& when = {});

// "" when every person has exactly one search row and it holds the person's folded names;
// otherwise the first person whose row is missing or differs.
QString searchRowsDisagree(Database& db);
// "" when every record's sort keys are those of its fields as they are now; otherwise the first
// record whose key is stale.
QString sortKeysDisagree(Database& db);

// For a test of what only the embedded file has (its write-ahead log, its file on the disk).
#define KENBY_EMBEDDED_ONLY()                                                                      \
    do {                                                                                           \
        if (kenby::test::onPostgres())                                                             \
            QSKIP("a test of the embedded data file");                                             \
    } while (false)

// Records the procedures a window asks the frame to start.
class RecordingStarter final : public ProcedureStarter {
public:
    bool start(const QString& procedure) override
    {
        started << procedure;
        return true;
    }
    QStringList started;
};

// Everything a procedure receives, over a fresh data file (a fresh database when onPostgres())
// and settings file in a temporary folder, with a scripted prompter and file chooser and a clock
// set to 15 June 2026 at 10:00.
class TestContext {
public:
    TestContext();
    ~TestContext();

    AppContext& ctx() { return *m_context; }
    Database& db() { return *m_db; }
    ScriptedPrompter& prompter() { return m_prompter; }
    ScriptedFileChooser& files() { return m_files; }
    FixedClock& clock() { return m_clock; }
    ProfileFile& ini() { return *m_ini; }
    RecordingStarter& starter() { return m_starter; }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // A second connection to the same card file, as another station has it.
    std::unique_ptr<Database> openAgain() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PgTestDatabase> m_pg; // on PostgreSQL: the card file's database
    ScriptedPrompter m_prompter;
    ScriptedFileChooser m_files;
    FixedClock m_clock;
    RecordingStarter m_starter;
    std::unique_ptr<ProfileFile> m_ini;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<AppContext> m_context;
};

} // namespace kenby::test
