#include "data/SearchTable.h"

#include "data/Records.h"
#include "data/Schema.h"

namespace kenby::SearchTable {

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
        // Files of the second layout kept new people's rows by a trigger; the insert path does.
        QStringLiteral("DROP TRIGGER IF EXISTS PeopleSearchInsert"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS PeopleSearchUpdate AFTER UPDATE OF LastName, "
                       "CompanyName, Title ON People BEGIN UPDATE PeopleSearch SET LastName = "
                       "kenby_fold(new.LastName), CompanyName = kenby_fold(new.CompanyName), "
                       "Title = kenby_fold(new.Title) WHERE _id = new._id; END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS PeopleSearchDelete AFTER DELETE ON People "
                       "BEGIN DELETE FROM PeopleSearch WHERE _id = old._id; END"),
    };
}

QString rebuild()
{
    return QStringLiteral("DELETE FROM PeopleSearch; INSERT INTO PeopleSearch SELECT _id, "
                          "kenby_fold(LastName), kenby_fold(CompanyName), kenby_fold(Title) FROM "
                          "People");
}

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
