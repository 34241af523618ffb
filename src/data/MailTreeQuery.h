#pragma once

#include <QList>
#include <QString>

namespace kenby {

class Database;

// What the mailing-list tree reads: the lists in name order, and one list's members, each joined
// to its person by name and customer number.
namespace MailTreeQuery {

struct ListRow {
    qint64 id = 0;
    QString name;
};

struct MemberRow {
    qint64 id = 0;                                                       // the Members record
    QString lastName, firstName, company, officePhone, homePhone, email; // the person's
    bool personFound = false; // false: the names are the membership's copy, the rest blank
};

// Every list, in the order of LIS:KeyListName.
QList<ListRow> lists(Database& db);
// The members of the list (by name, as its key compares), ordered by last name, first name and
// company as the memberships hold them.
QList<MemberRow> members(Database& db, const QString& listName);

} // namespace MailTreeQuery

} // namespace kenby
