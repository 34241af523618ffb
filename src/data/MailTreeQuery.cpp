/*
 * Runs the two SELECTs behind the mailing-list tree and copies their rows into plain structs by
 * column position. Sort orders and name comparisons come from the Schema definitions, so they
 * follow the declared keys. Neither function keeps state between calls.
 */
#include "data/MailTreeQuery.h"

#include "data/Database.h"
#include "data/Records.h"
#include "data/Schema.h"

namespace kenby::MailTreeQuery {

QList<ListRow> lists(Database& db)
{
    Query q(db, QStringLiteral("SELECT _id, ListName FROM List ORDER BY ") +
                    Schema::key(QStringLiteral("LIS:KeyListName"))->orderBy());
    QList<ListRow> out;
    while (q.next())
        out.append({q.integer(0), q.text(1)});
    return out;
}

QList<MemberRow> members(Database& db, const QString& listName)
{
    const TableDef& m = Members::table();
    const TableDef& p = People::table();
    // Both sides of the join and the sort use these terms, so names are compared in the form
    // Schema gives each column, not as raw text.
    const auto mt = [&m](const char* f) {
        return Schema::compareTerm(m, QLatin1String(f), QStringLiteral("m"));
    };
    const auto pt = [&p](const char* f) {
        return Schema::compareTerm(p, QLatin1String(f), QStringLiteral("p"));
    };
    // The join follows PEO:KeyListMembership, so it reads the person through that index; a
    // membership whose person is gone still shows, under the names it keeps.
    Query q(db, QStringLiteral("SELECT m._id, p._id IS NOT NULL, COALESCE(p.LastName, m.LastName), "
                               "COALESCE(p.FirstName, m.FirstName), p.CompanyName, p.OfficePhone, "
                               "p.HomePhone, p.EmailAddress "
                               "FROM Members AS m LEFT JOIN People AS p ON ") +
                    pt("LastName") + QStringLiteral(" = ") + mt("LastName") +
                    QStringLiteral(" AND ") + pt("FirstName") + QStringLiteral(" = ") +
                    mt("FirstName") + QStringLiteral(" AND p.CustomerNumber = m.CustomerNum AND ") +
                    Schema::key(QStringLiteral("PEO:KeyListMembership"))
                        ->presentCondition(QStringLiteral("p")) +
                    QStringLiteral(" WHERE ") +
                    Schema::equalTerm(m, QStringLiteral("ListName"), QStringLiteral("m")) +
                    QStringLiteral(" ORDER BY ") + mt("LastName") + QStringLiteral(", ") +
                    mt("FirstName") + QStringLiteral(", ") + mt("CompanyName") +
                    QStringLiteral(", m._id"));
    // The name is bound, not spliced into the SQL, so a quote in it cannot break the statement.
    q.bind(1, listName);
    QList<MemberRow> out;
    // These indexes must match the SELECT order. A membership matching two people would give two
    // rows with the same id.
    while (q.next()) {
        MemberRow r;
        r.id = q.integer(0);
        // Without a match the p columns are null, so COALESCE falls back to the membership's
        // names; an empty, non-null name in People is kept.
        r.personFound = q.integer(1) != 0;
        r.lastName = q.text(2);
        r.firstName = q.text(3);
        r.company = q.text(4);
        r.officePhone = q.text(5);
        r.homePhone = q.text(6);
        r.email = q.text(7);
        out.append(std::move(r));
    }
    return out;
}

} // namespace kenby::MailTreeQuery
