/*
 * Supplies the SQL that creates, fills, changes and searches PeopleSearch; running it and binding
 * the values is left to the callers. The order of fields() ties the parts together:
 * sourceIndexes() follows it, and the numbered parameters and the table's columns repeat it.
 */
#include "data/SearchTable.h"

#include "data/Records.h"
#include "data/Schema.h"

namespace kenby::SearchTable {

// Changing this order or adding a field means changing the statements below as well, since the
// inserts name no columns.
const QStringList& fields()
{
    static const QStringList all{QStringLiteral("LastName"), QStringLiteral("CompanyName"),
                                 QStringLiteral("Title")};
    return all;
}

bool holds(const QString& tableName, const QString& field)
{
    return tableName == QLatin1String("People") && fields().contains(field);
}

QStringList schema()
{
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS PeopleSearch (_id INTEGER PRIMARY KEY, "
                       "LastName TEXT NOT NULL, CompanyName TEXT NOT NULL, Title TEXT NOT NULL)"),
        // Older files kept new and changed people's rows by triggers; the write paths do.
        QStringLiteral("DROP TRIGGER IF EXISTS PeopleSearchInsert"),
        QStringLiteral("DROP TRIGGER IF EXISTS PeopleSearchUpdate"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS PeopleSearchDelete AFTER DELETE ON People "
                       "BEGIN DELETE FROM PeopleSearch WHERE _id = old._id; END"),
    };
}

// Two statements in one string. The table is empty between them, so run them in one transaction.
QString rebuild()
{
    return QStringLiteral("DELETE FROM PeopleSearch; INSERT INTO PeopleSearch SELECT _id, "
                          "kenby_fold(LastName), kenby_fold(CompanyName), kenby_fold(Title) FROM "
                          "People");
}

// Compares addresses, so a copy of the People definition does not count.
bool follows(const TableDef& table)
{
    return &table == &People::table();
}

const QList<int>& sourceIndexes()
{
    static const QList<int> indexes = [] {
        QList<int> out;
        for (const QString& f : fields())
            out << People::table().fieldIndex(f);
        return out;
    }();
    return indexes;
}

QString insertOne()
{
    return QStringLiteral("INSERT INTO PeopleSearch VALUES (?1, kenby_fold(?2), kenby_fold(?3), "
                          "kenby_fold(?4))");
}

QString insertFolded()
{
    return QStringLiteral("INSERT INTO PeopleSearch VALUES (?1, ?2, ?3, ?4)");
}

// The numbered parameters let the row id be bound first although it stands last in the text.
QString updateOne()
{
    return QStringLiteral("UPDATE PeopleSearch SET LastName = kenby_fold(?2), CompanyName = "
                          "kenby_fold(?3), Title = kenby_fold(?4) WHERE _id = ?1");
}

QString setField(const QString& field, int count, bool undoable)
{
    QString ids;
    ids.reserve(count * 2);
    for (int i = 0; i < count; ++i)
        ids += i ? QStringLiteral(",?") : QStringLiteral("?");
    // Title with count 3 and undoable false gives: UPDATE OR FAIL PeopleSearch SET "Title" = ?
    // WHERE _id IN (?,?,?).
    return QStringLiteral("UPDATE %1PeopleSearch SET %2 = ? WHERE _id IN (%3)")
        .arg(undoable ? QString() : QStringLiteral("OR FAIL "), Schema::quoted(field), ids);
}

// instr() tells letter cases apart, so the bound text must be folded like the stored one.
QString matchingIds(const QString& field)
{
    return QStringLiteral("SELECT _id FROM PeopleSearch WHERE instr(%1, ?) > 0")
        .arg(Schema::quoted(field));
}

QString foldedTexts(const QString& field)
{
    return QStringLiteral("SELECT _id, %1 FROM PeopleSearch").arg(Schema::quoted(field));
}

} // namespace kenby::SearchTable
