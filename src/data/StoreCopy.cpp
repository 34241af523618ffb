#include "data/StoreCopy.h"

#include "data/Database.h"
#include "data/Schema.h"

namespace kenby::StoreCopy {

namespace {

// Records are read in pages by id, so that a card file of any size copies in little memory, and
// stored a page at a time.
constexpr int kPage = 2000;

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// One read transaction around the whole copy: every table as it stood at one moment, even while
// other stations write.
class ReadSnapshot {
public:
    explicit ReadSnapshot(Database& db)
        : m_db(db)
    {
        if (db.transactionDepth() == 0 && !db.inTransaction()) {
            // PostgreSQL reads each statement at its own moment unless asked otherwise.
            Query begin(db, db.isPostgres()
                                ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                                : QStringLiteral("BEGIN"));
            m_open = begin.exec();
        }
    }
    ~ReadSnapshot()
    {
        if (m_open) {
            Query end(m_db, QStringLiteral("COMMIT"));
            end.exec();
        }
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    Database& m_db;
    bool m_open = false;
};

} // namespace

QList<qint64> counts(Database& db, QString* error)
{
    QList<qint64> out;
    for (const TableDef* table : Schema::tables()) {
        Query q(db, QStringLiteral("SELECT count(*) FROM %1").arg(Schema::quoted(table->name)));
        if (!q.next()) {
            fail(error, QStringLiteral("table %1 cannot be read (%2)").arg(table->name, q.error()));
            return {};
        }
        out.append(q.integer(0));
    }
    return out;
}

qint64 total(Database& db, QString* error)
{
    const QList<qint64> all = counts(db, error);
    if (all.isEmpty())
        return -1;
    qint64 sum = 0;
    for (qint64 n : all)
        sum += n;
    return sum;
}

bool copy(Database& from, Database& to, QString* error,
          const std::function<void(qint64, qint64)>& progress)
{
    ReadSnapshot snapshot(from);
    const QList<qint64> expected = counts(from, error);
    if (expected.isEmpty())
        return false;
    const qint64 present = total(to, error);
    if (present < 0)
        return false;
    if (present > 0)
        return fail(error, QStringLiteral("the target already holds %1 records: a card file is "
                                          "only copied into an empty one")
                               .arg(present));
    const std::optional<QHash<QString, qint64>> given = from.rowIdsGiven(error);
    if (!given)
        return false;
    qint64 all = 0;
    for (qint64 n : expected)
        all += n;

    if (to.isPostgres()) {
        // The vacuum at the end marks a page visible to all only when the commits of its rows are
        // on the disk: on a server that commits without waiting for its log (synchronous_commit
        // off) the copy and the fold of its counts wait for it.
        Query durable(to, QStringLiteral("SET synchronous_commit = on"));
        durable.exec();
    }
    Transaction t(to);
    if (!t.isActive())
        return fail(error, t.error());
    // Kept up to date row by row, the new file's keys cost the copy most of its time.
    if (!to.isPostgres())
        to.deferKeysOfCopy();
    qint64 copied = 0;
    const QList<const TableDef*>& tables = Schema::tables();
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const TableDef& table = *tables[i];
        qint64 last = 0;
        qint64 n = 0;
        for (;;) {
            const QList<Row> rows =
                from.selectRows(table, QStringLiteral("_id > ?"), {last}, nullptr, kPage);
            DbError e;
            qsizetype failed = 0;
            if (!to.restoreAll(table, rows, &e, &failed))
                return fail(error, QStringLiteral("record %1 of %2 could not be stored (%3)")
                                       .arg(rows.value(failed).pos.id)
                                       .arg(table.name, e.text));
            if (!rows.isEmpty())
                last = rows.last().pos.id;
            n += rows.size();
            copied += rows.size();
            if (progress && !rows.isEmpty())
                progress(copied, all);
            if (rows.size() < kPage)
                break;
        }
        if (n != expected[i])
            return fail(error, QStringLiteral("%1 of the %2 records of %3 could be read")
                                   .arg(n)
                                   .arg(expected[i])
                                   .arg(table.name));
    }
    // Rows added later get ids above every one the source ever gave: a row deleted there does
    // not see its id given again to somebody else.
    QString why;
    if (!to.resetRowIds(*given, &why))
        return fail(error, why);
    // What arrived is counted where it arrived, before it is committed.
    const QList<qint64> stored = counts(to, error);
    if (stored.isEmpty())
        return false;
    if (stored != expected)
        return fail(error, QStringLiteral("the copy does not hold as many records as the source"));
    if (!t.commit())
        return fail(error, t.error());
    // A target opened to be filled commits its tables' making with the records, as one.
    if (!to.commitOpening(&why))
        return fail(error, why);
    if (to.isPostgres() && !to.inTransaction()) {
        // Each copied row left an entry of its table's count: one apiece is what a list reads.
        to.foldKeptCounts();
        // A freshly filled server table has no statistics and no visibility map yet, so every
        // count a list opens with reads the whole heap (30 ms instead of 8 at 100,000 people,
        // 130 ms for the place of a record at a tab switch) until autovacuum comes by. The copy
        // is committed either way. Only the card file's own tables: a VACUUM of the whole
        // database warns of every system table on the way when the owner is not a superuser.
        Query names(to, QStringLiteral("SELECT string_agg(format('%I', relname), ', ') FROM "
                                       "pg_catalog.pg_class WHERE relnamespace = "
                                       "current_schema()::regnamespace AND relkind = 'r' AND "
                                       "pg_has_role(relowner, 'USAGE')"));
        if (names.next() && !names.text(0).isEmpty()) {
            Query vacuum(to, QStringLiteral("VACUUM (ANALYZE) ") + names.text(0));
            vacuum.exec();
        }
        Query reset(to, QStringLiteral("RESET synchronous_commit"));
        reset.exec();
    }
    return true;
}

} // namespace kenby::StoreCopy
