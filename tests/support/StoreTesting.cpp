/*
 * Fills a card file with a fixed set of records and turns a card file into lines of text that can
 * be compared. fillSample() works through the ordinary insert, update and remove calls, so ids and
 * versions come about as they do in use. dump() then reads each table that the schema lists.
 */
#include "StoreTesting.h"

#include "TestSupport.h"

#include "data/Database.h"
#include "data/Records.h"
#include "data/Schema.h"

#include <QTest>

namespace kenby::test {

void fillSample(Database& db)
{
    // Values that are easily damaged on the way to a store: categories that differ only in case,
    // accents, a quote, SQL inside a company name, and a memo of 3000 characters that take 6000
    // bytes in UTF-8.
    const QList<People> people{
        {.LastName = "Lee", .FirstName = "Ann", .CustomerNumber = 1, .Category = "Friends"},
        {.LastName = "Émile", .FirstName = "Zoë", .CustomerNumber = 2, .Category = "friends"},
        {.LastName = "Gone", .CustomerNumber = 3},
        {.LastName = "O'Brien",
         .FirstName = "Seán",
         .CustomerNumber = 4,
         .CompanyName = "Acme; DROP TABLE People",
         .Birthday = 73783,
         .Memo = QString(3000, QChar(0xdf))},
    };
    QList<People> stored;
    // Each person is copied into stored after the insert, and these copies are what remove() and
    // update() get below.
    for (People p : people) {
        QVERIFY(db.insert(p));
        stored << p;
    }
    QVERIFY(db.remove(stored[2]));
    stored[0].Title = "Editor";
    QVERIFY(db.update(stored[0]));
    // The same object is saved again, so the second update has to accept what the first one left
    // in it.
    QVERIFY(db.update(stored[0]));

    for (const QString& name : {QStringLiteral("Friends"), QStringLiteral("Work")}) {
        Category c{.Category = name};
        QVERIFY(db.insert(c));
    }
    Phones phone{.CustomerNumber = 1, .PhoneDescription = "Cabin", .PhoneNumber = "5551234567"};
    QVERIFY(db.insert(phone));
    List list{.ListName = "Holiday Cards", .Description = "Every December", .DateAdded = 80000};
    QVERIFY(db.insert(list));
    // Customers 1 and 4 are still there; 3 was removed above.
    for (int n : {1, 4}) {
        Members m{.ListName = "Holiday Cards", .CustomerNum = n, .DateAdded = 80001};
        QVERIFY(db.insert(m));
    }
    Log call{.CustomerNum = 4,
             .CallDate = 80002,
             .CallTime = "10:30AM",
             .Notes = QStringLiteral("Called back")};
    QVERIFY(db.insert(call));
}

QStringList dump(Database& db)
{
    QStringList out;
    for (const TableDef* table : Schema::tables()) {
        for (const Row& row : db.selectRows(*table)) {
            QStringList values;
            for (const QVariant& v : row.values)
                values << v.toString();
            // The joined values go in last: a "%1" inside a record would otherwise be taken for a
            // place marker by a later arg().
            out << QStringLiteral("%1 %2 v%3: %4")
                       .arg(table->name)
                       .arg(row.pos.id)
                       .arg(row.pos.version)
                       .arg(values.join(QLatin1Char('|')));
        }
    }
    return out;
}

} // namespace kenby::test
