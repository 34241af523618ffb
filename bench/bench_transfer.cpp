#include "Bench.h"
#include "Generator.h"

#include "data/Database.h"
#include "data/PeopleBatch.h"
#include "data/Records.h"
#include "platform/Clock.h"
#include "transfer/ExportRun.h"
#include "transfer/ImportRun.h"
#include "transfer/TransferFields.h"
#include "transfer/VCardImport.h"
#include "transfer/VCardWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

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
    compare(QStringLiteral("export 100,000 people, 32 fields (%1 MB) vs sqlite3 -csv")
                .arg(QFileInfo(path).size() / 1e6, 0, 'f', 1),
            ms, reference, 1.0);
    // The machines are shared: what is measured goes again at once.
    QFile::remove(path);
    QFile::remove(scratch(QStringLiteral("reference.csv")));
}

// 100,000 lines through the import run as the window drives it, against the shell's .import of
// the same people into the same tables and indexes, with the pragmas of the run (BulkRun).
KENBY_BENCH(transfer_import)
{
    Database& shared = sharedCardFile();
    double ignored = 0;
    const QString csv = exportAll(shared, QStringLiteral("import.csv"), &ignored);

    // The reference: our tables and indexes as the shell can build them (no functions of ours,
    // no triggers: the search table's rows are imported beside), filled with every column of the
    // same people.
    QString schema;
    {
        Query q(shared, QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND "
                                       "type IN ('table', 'index') AND name NOT LIKE 'sqlite_%' "
                                       "ORDER BY type = 'index', rowid"));
        static const QRegularExpression generated(
            QStringLiteral(R"( GENERATED ALWAYS AS \(.*?\) STORED)"));
        while (q.next()) {
            QString sql = q.text(0);
            sql.replace(generated, QString());
            sql.replace(QStringLiteral("COLLATE KENBY"), QStringLiteral("COLLATE NOCASE"));
            schema += sql + QStringLiteral(";\n");
        }
    }
    const QString rows = scratch(QStringLiteral("rows.csv"));
    const QString searchRows = scratch(QStringLiteral("search.csv"));
    shell({QStringLiteral("-csv"), shared.path(), QStringLiteral("SELECT * FROM People")}, {},
          rows);
    shell({QStringLiteral("-csv"), shared.path(), QStringLiteral("SELECT * FROM PeopleSearch")}, {},
          searchRows);
    const QString refDb = scratch(QStringLiteral("reference.db"));
    QFile::remove(refDb);
    const double reference =
        shellMs(refDb, QStringLiteral("PRAGMA journal_mode=WAL;\nPRAGMA synchronous=NORMAL;\n"
                                      "PRAGMA cache_size=-%1;\n")
                               .arg(BulkRun::kCacheKiB) +
                           schema +
                           QStringLiteral(".import --csv %1 People\n.import --csv %2 "
                                          "PeopleSearch\n")
                               .arg(rows, searchRows));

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
    // As the import window runs it: 25 people a tick, the ticks committed in groups by the run.
    Stopwatch w;
    std::optional<BulkRun> bulk(std::in_place, *db);
    auto step = in.begin(false);
    while (step == ImportRun::Step::More) {
        bulk->begin();
        step = in.step(25);
        bulk->commitIfDue(step != ImportRun::Step::More);
    }
    bulk.reset(); // the closing checkpoint is part of the run
    const double ms = w.ms();
    compare(
        QStringLiteral("import 100,000 lines, 25 a tick (%1 added) vs .import").arg(in.inserted()),
        ms, reference, 1.0);
    db->close();
    for (const QString& f : {csv, rows, searchRows, refDb, path})
        QFile::remove(f);
}

// 10,000 people as vCards (with their extra phones) through the import window's path, batches
// of 25, against the CSV import of the same people with all 32 fields assigned.
KENBY_BENCH(transfer_vcard_import)
{
    Database& shared = sharedCardFile(10000);
    double ignored = 0;
    const QString csv = exportAll(shared, QStringLiteral("vcard-ref.csv"), &ignored);
    const QString vcf = scratch(QStringLiteral("people.vcf"));
    {
        QFile out(vcf);
        out.open(QIODevice::WriteOnly);
        QHash<int, QList<Phones>> phones;
        for (const Phones& ph : shared.select<Phones>())
            phones[ph.CustomerNumber].append(ph);
        for (const People& p : shared.select<People>())
            out.write(
                VCardWriter::card(p, VCardWriter::Version::V3, phones.value(p.CustomerNumber)));
    }
    SystemClock clock;

    const QString refPath = scratch(QStringLiteral("vcard-ref.tps"));
    QFile::remove(refPath);
    auto refDb = std::move(Database::open(refPath).db);
    ImportRun in(*refDb, clock);
    in.open(csv);
    for (int i = 0; i < 32; ++i)
        in.assign(TransferFields::all()[i].target, in.sources()[i].SourceName);
    in.sources()[27].setPicture(QStringLiteral("@d2"));
    in.sources()[29].setPicture(QStringLiteral("@d2"));
    Stopwatch ref;
    {
        BulkRun bulk(*refDb);
        auto step = in.begin(false);
        while (step == ImportRun::Step::More)
            step = in.step(25);
    }
    const double reference = ref.ms();
    refDb->close();

    const QString path = scratch(QStringLiteral("vcard.tps"));
    QFile::remove(path);
    auto db = std::move(Database::open(path).db);
    Stopwatch w;
    VCardImport cards(*db, clock);
    cards.open(vcf);
    {
        BulkRun bulk(*db);
        while (cards.step(25) == VCardImport::Step::More) {
        }
    }
    const double ms = w.ms();
    compare(QStringLiteral("vCard import of 10,000 people (%1 added) vs the CSV import of them")
                .arg(cards.inserted()),
            ms, reference, 1.0);
    db->close();
    for (const QString& f : {csv, vcf, refPath, path})
        QFile::remove(f);
}
