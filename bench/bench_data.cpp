#include "Bench.h"
#include "Generator.h"

#include "data/Database.h"
#include "data/PeopleBatch.h"
#include "data/Relations.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

using namespace kenby;
using namespace kenby::bench;

namespace {

// People per transaction. Each commit writes every index page its people touched into the log
// again, so the cost of a person falls with the size of its batch: an import should commit a few
// thousand people at a time, not a timer tick's worth.
const int kBatch = qEnvironmentVariableIntValue("KENBY_BATCH") > 0
                       ? qEnvironmentVariableIntValue("KENBY_BATCH")
                       : 10000;

std::unique_ptr<Database> freshFile(const QString& name)
{
    const QString path = scratch(name);
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    return std::move(Database::open(path).db);
}

// Inserts the generated people batch by batch through the batch insert, each batch in a
// transaction of its own, the log folded back once at the end; only the inserts are timed, not the
// making of the people.
double insertPeople(Database& db, int from, int to, quint32 seed = 20261220)
{
    PersonMaker maker({}, {}, seed);
    const Date firstOfYear = Dates::fromMdy(1, 1, 2026);
    double ms = 0;
    QList<People> batch;
    {
        BulkRun run(db);
        for (int start = from; start < to; start += kBatch) {
            batch.clear();
            for (int n = start; n < qMin(to, start + kBatch); ++n)
                batch.append(maker.make(n));
            Stopwatch w;
            PeopleBatch::insert(db, batch, firstOfYear);
            ms += w.ms();
        }
        Stopwatch w;
        db.checkpoint();
        ms += w.ms();
    }
    return ms;
}

QString csvField(const QVariant& v)
{
    if (v.typeId() != QMetaType::QString)
        return v.toString();
    QString s = v.toString();
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// The rows of a table exactly as stored, every column, for the shell to import.
void writeCsv(Database& db, const QString& table, const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream out(&file);
    Query q(db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
    while (q.next()) {
        QStringList fields;
        for (int c = 0; c < q.columnCount(); ++c)
            fields << csvField(q.value(c));
        out << fields.join(QLatin1Char(',')) << '\n';
    }
}

// Our file's tables and indexes as the shell can build them: no triggers (the shell imports the
// search table's rows itself) and no functions of ours.
QString referenceSchema(Database& db)
{
    QString script;
    Query q(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND type IN "
                               "('table', 'index') AND name NOT LIKE 'sqlite_%' ORDER BY "
                               "type = 'index', rowid"));
    static const QRegularExpression generated(
        QStringLiteral(R"( GENERATED ALWAYS AS \(.*?\) STORED)"));
    while (q.next()) {
        QString sql = q.text(0);
        sql.replace(generated, QString());
        sql.replace(QStringLiteral("COLLATE KENBY"), QStringLiteral("COLLATE NOCASE"));
        script += sql + QStringLiteral(";\n");
    }
    return script;
}

} // namespace

KENBY_BENCH(data_bulk_insert)
{
    auto db = freshFile(QStringLiteral("bulk.tps"));
    const int people = 100000;
    const double ms = insertPeople(*db, 0, people);

    const QString peopleCsv = scratch(QStringLiteral("people.csv"));
    const QString searchCsv = scratch(QStringLiteral("search.csv"));
    writeCsv(*db, QStringLiteral("People"), peopleCsv);
    writeCsv(*db, QStringLiteral("PeopleSearch"), searchCsv);
    const QString schema = referenceSchema(*db);
    db->close();

    const QString shellFile = scratch(QStringLiteral("bulk-shell.tps"));
    QFile::remove(shellFile);
    const double shell =
        shellMs(shellFile, QStringLiteral("PRAGMA journal_mode=WAL;\nPRAGMA synchronous=FULL;\n"
                                          "PRAGMA cache_size=-131072;\n") +
                               schema +
                               QStringLiteral(".import --csv %1 People\n.import --csv %2 "
                                              "PeopleSearch\n")
                                   .arg(peopleCsv, searchCsv));
    compare(QStringLiteral("insert 100,000 people, %1 a batch, vs the shell's .import").arg(kBatch),
            ms, shell, 1.0);
}

KENBY_BENCH(data_insert_growth_1m)
{
    // Growth to 1,000,000: the time of the last 100,000 against that of the first. It writes
    // some 5 GB and takes minutes on a shared machine: run when asked for.
    if (qEnvironmentVariableIsEmpty("KENBY_BENCH_LARGE")) {
        std::printf("  (skipped: set KENBY_BENCH_LARGE=1 to insert 1,000,000 people)\n");
        return;
    }
    auto db = freshFile(QStringLiteral("bulk-1m.tps"));
    const double first = insertPeople(*db, 0, 100000);
    insertPeople(*db, 100000, 900000, 7);
    const double last = insertPeople(*db, 900000, 1000000, 8);
    compare(QStringLiteral("insert the 10th 100,000 people vs the 1st (linear growth)"), last,
            first, 1.5);
}

KENBY_BENCH(data_rename_category)
{
    auto db = freshFile(QStringLiteral("rename.tps"));
    CardFileSize size;
    size.lists = 0;
    size.phonesEvery = 0;
    size.callsEvery = 0;
    generateCardFile(*db, size, QStringLiteral("Customers"));
    Category read = *db->fetchByKey<Category>(*Schema::key(QStringLiteral("CAT:KeyCategory")),
                                              {QStringLiteral("Customers")});
    Category renamed = read;
    renamed.Category = "Clients";
    Stopwatch w;
    const bool ok = Relations::update(*db, renamed, read).ok();
    const double ms = w.ms();
    const qint64 carried = db->count(People::table(), QStringLiteral("Category = 'Clients'"));
    report(QStringLiteral("rename a category carried by %1 people%2")
               .arg(carried)
               .arg(ok ? QString() : QStringLiteral(" (FAILED)")),
           ms, 500);
}
