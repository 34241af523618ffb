#include "Bench.h"
#include "Generator.h"

#include "data/Database.h"
#include "data/Records.h"
#include "platform/Clock.h"
#include "transfer/ExportRun.h"
#include "transfer/ImportRun.h"
#include "transfer/TransferFields.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <optional>

using namespace kenby;
using namespace kenby::bench;

namespace {

ExportFieldList allFields()
{
    ExportFieldList out;
    for (const auto& f : TransferFields::all())
        out.append({f.title, f.picture, false});
    return out;
}

// Runs the SQLite shell on a file with its standard input and output as given; the time of the
// whole process.
double shell(const QStringList& args, const QString& in = {}, const QString& out = {})
{
    QProcess p;
    if (!in.isEmpty())
        p.setStandardInputFile(in);
    p.setStandardOutputFile(out.isEmpty() ? QProcess::nullDevice() : out);
    Stopwatch w;
    p.start(QStringLiteral("sqlite3"), args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::printf("  sqlite3 failed: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    return w.ms();
}

void compare(const QString& what, double ms, double reference)
{
    const double ratio = reference > 0 ? ms / reference : 0;
    report(QStringLiteral("%1: %2 ms / sqlite3 %3 ms = %4")
               .arg(what)
               .arg(ms, 0, 'f', 0)
               .arg(reference, 0, 'f', 0)
               .arg(ratio, 0, 'f', 2),
           ms, reference);
}

QString exportAll(Database& db, const QString& name, double* ms)
{
    const QString path = scratch(name);
    ExportRun run(db, {}, allFields(), false);
    Stopwatch w;
    if (!run.create(path))
        return {};
    while (run.step(1000)) {
    }
    run.close();
    *ms = w.ms();
    return path;
}

} // namespace

// All 32 fields of every person against the shell selecting the same columns as CSV.
KENBY_BENCH(transfer_export)
{
    Database& db = sharedCardFile();
    QStringList columns;
    for (const auto& f : TransferFields::all())
        columns << f.info().name;
    const QString sql =
        QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) + QStringLiteral(" FROM People");
    const double reference = shell({QStringLiteral("-csv"), db.path(), sql}, {},
                                   scratch(QStringLiteral("reference.csv")));
    double ms = 0;
    const QString path = exportAll(db, QStringLiteral("export.csv"), &ms);
    compare(QStringLiteral("export 100,000 people, 32 fields (%1 MB)")
                .arg(QFileInfo(path).size() / 1e6, 0, 'f', 1),
            ms, reference);
    // The machines are shared: what is measured goes again at once.
    QFile::remove(path);
    QFile::remove(scratch(QStringLiteral("reference.csv")));
}

// 100,000 lines through the insert path in batches of 25, each its own transaction, against
// the shell's .import of the same people into the same tables and indexes.
KENBY_BENCH(transfer_import)
{
    Database& shared = sharedCardFile();
    double ignored = 0;
    const QString csv = exportAll(shared, QStringLiteral("import.csv"), &ignored);

    // The reference: the shell's schema is ours with its collation (which the shell lacks) read
    // as NOCASE; the rows are every column of the same people.
    const QString schemaFile = scratch(QStringLiteral("schema.sql"));
    shell({shared.path(), QStringLiteral(".schema")}, {}, schemaFile);
    QFile schemaIn(schemaFile);
    schemaIn.open(QIODevice::ReadOnly);
    QByteArray schema = schemaIn.readAll();
    schema.replace("KENBY", "NOCASE");
    schema.replace("kenby_fold(", "lower(");
    schema.replace("CREATE TABLE sqlite_sequence(name,seq);", "");
    QFile schemaOut(schemaFile);
    schemaOut.open(QIODevice::WriteOnly);
    schemaOut.write(schema);
    schemaOut.close();
    const QString rows = scratch(QStringLiteral("rows.csv"));
    shell({QStringLiteral("-csv"), shared.path(), QStringLiteral("SELECT * FROM People")}, {},
          rows);
    const QString refDb = scratch(QStringLiteral("reference.db"));
    QFile::remove(refDb);
    shell({refDb}, schemaFile);
    const double reference = shell({refDb, QStringLiteral(".mode csv"),
                                    QStringLiteral(".import ") + rows + QStringLiteral(" People")});

    const QString path = scratch(QStringLiteral("import.tps"));
    QFile::remove(path);
    auto db = std::move(Database::open(path).db);
    SystemClock clock;
    ImportRun in(*db, clock);
    in.open(csv);
    for (int i = 0; i < 32; ++i)
        in.assign(TransferFields::all()[i].target, in.sources()[i].SourceName);
    in.sources()[27].setPicture(QStringLiteral("@d2"));
    in.sources()[29].setPicture(QStringLiteral("@d2"));
    Stopwatch w;
    double commits = 0;
    double steps = 0;
    std::optional<BulkWrites> bulk(std::in_place, *db);
    auto step = in.begin(false);
    while (step == ImportRun::Step::More) {
        Transaction batch(*db);
        Stopwatch s;
        step = in.step(25);
        steps += s.ms();
        Stopwatch c;
        batch.commit();
        commits += c.ms();
    }
    bulk.reset(); // the closing checkpoint is part of the run
    const double ms = w.ms();
    std::printf("  steps %.0f ms, commits %.0f ms, wal %lld\n", steps, commits,
                QFileInfo(path + QStringLiteral("-wal")).size());
    compare(QStringLiteral("import 100,000 lines (%1 added)").arg(in.inserted()), ms, reference);
    db->close();
    for (const QString& f : {csv, rows, refDb, path, schemaFile})
        QFile::remove(f);
}
