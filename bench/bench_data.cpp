#include "Bench.h"
#include "Generator.h"

#include "data/Database.h"
#include "data/Relations.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

using namespace kenby;
using namespace kenby::bench;

namespace {

constexpr int kBatch = 1000;

std::unique_ptr<Database> freshFile(const QString& name)
{
    const QString path = scratch(name);
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    return std::move(Database::open(path).db);
}

// Inserts the generated people batch by batch, each batch in a transaction of its own; only the
// inserts are timed, not the making of the people.
double insertPeople(Database& db, int count)
{
    PersonMaker maker;
    double ms = 0;
    QList<People> batch;
    for (int start = 0; start < count; start += kBatch) {
        batch.clear();
        for (int n = start; n < qMin(count, start + kBatch); ++n) {
            batch.append(maker.make(n));
            batch.last().CustomerNumber = n + 1;
        }
        Stopwatch w;
        Transaction t(db);
        for (People& p : batch)
            db.insert(p);
        t.commit();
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
    const double ms = insertPeople(*db, people);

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
    compare(QStringLiteral("insert 100,000 people, batch by batch, vs the shell's .import"), ms,
            shell, 1.0);
}

KENBY_BENCH(data_bulk_insert_growth)
{
    // Growth to 1,000,000: the time of the last 100,000 against that of the first.
    auto db = freshFile(QStringLiteral("bulk-1m.tps"));
    const double first = insertPeople(*db, 100000);
    double last = 0;
    {
        PersonMaker maker(QStringList(), QString(), 7);
        QList<People> batch;
        for (int start = 100000; start < 1000000; start += kBatch) {
            batch.clear();
            for (int n = start; n < start + kBatch; ++n) {
                batch.append(maker.make(n));
                batch.last().CustomerNumber = n + 1;
            }
            Stopwatch w;
            Transaction t(*db);
            for (People& p : batch)
                db->insert(p);
            t.commit();
            if (start >= 900000)
                last += w.ms();
        }
    }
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
