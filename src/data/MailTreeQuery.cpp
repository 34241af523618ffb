#include "data/MailTreeQuery.h"

#include "data/Database.h"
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
    // The join follows PEO:KeyListMembership, so it reads the person through that index; a
    // membership whose person is gone still shows, under the names it keeps.
    Query q(db, QStringLiteral("SELECT m._id, p._id IS NOT NULL, COALESCE(p.LastName, m.LastName), "
                               "COALESCE(p.FirstName, m.FirstName), p.CompanyName, p.OfficePhone, "
                               "p.HomePhone, p.EmailAddress "
                               "FROM Members AS m LEFT JOIN People AS p "
                               "ON p._key_LastName = m._key_LastName "
                               "AND p._key_FirstName = m._key_FirstName "
                               "AND p.CustomerNumber = m.CustomerNum "
                               "WHERE m._key_ListName = kenby_key(?) "
                               "ORDER BY m._key_LastName, m._key_FirstName, "
                               "m.CompanyName COLLATE KENBY, m._id"));
    q.bind(1, listName);
    QList<MemberRow> out;
    while (q.next()) {
        MemberRow r;
        r.id = q.integer(0);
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
