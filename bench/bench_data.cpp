#include "Bench.h"
#include "Generator.h"

#include "data/Database.h"
#include "data/Relations.h"

#include <QFile>

using namespace kenby;
using namespace kenby::bench;

namespace {

std::unique_ptr<Database> freshFile(const char* name)
{
    const QString path = scratch(QString::fromLatin1(name));
    QFile::remove(path);
    return std::move(Database::open(path).db);
}

} // namespace

KENBY_BENCH(data_bulk_insert)
{
    auto db = freshFile("bulk.tps");
    CardFileSize size;
    size.lists = 0;
    size.phonesEvery = 0;
    size.callsEvery = 0;
    Stopwatch w;
    generateCardFile(*db, size);
    report(QStringLiteral("insert 100,000 people in batched transactions"), w.ms(), 3000);
}

KENBY_BENCH(data_rename_category)
{
    auto db = freshFile("rename.tps");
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
