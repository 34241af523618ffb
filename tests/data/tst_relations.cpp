/*
 * Checks how saving or deleting a parent record carries over to the rows linked to it, and what
 * the user is told when that fails. Each test builds a Fixture on a fresh database, then calls
 * Relations::update with the edited record and the one first read, or Relations::remove. Results
 * are read back from the tables, and messages from the scripted prompter. Answers are queued
 * before the call that needs them, because the questions come up while that call runs.
 */
#include "TestSupport.h"

#include "data/Relations.h"
#include "platform/StandardMessages.h"

#include <QTest>

using namespace kenby;

namespace {

// The insert fills in the position of the person member, so a test can pass it as the record first
// read and copy it to make the edited one. Customer number 7 ties the phones, calls and membership
// to the person; the membership also repeats the name and belongs to the list Xmas.
struct Fixture {
    test::TestContext t;
    People person;

    // A person with three extra phones, two calls and one list membership.
    Fixture()
    {
        person.LastName = "Lee";
        person.FirstName = "Ann";
        person.CustomerNumber = 7;
        person.Category = "Friends";
        QVERIFY(t.db().insert(person));
        for (const char* d : {"Cabin", "Boat", "Pager"}) {
            Phones p;
            p.CustomerNumber = 7;
            p.PhoneDescription = d;
            QVERIFY(t.db().insert(p));
        }
        // Log and Members call the link field CustomerNum, while People and Phones call it
        // CustomerNumber, so the where texts in the tests differ by table.
        for (int day : {100, 200}) {
            Log l;
            l.CustomerNum = 7;
            l.CallDate = day;
            QVERIFY(t.db().insert(l));
        }
        List list;
        list.ListName = "Xmas";
        QVERIFY(t.db().insert(list));
        Members m;
        m.ListName = "Xmas";
        m.CustomerNum = 7;
        m.LastName = "Lee";
        m.FirstName = "Ann";
        // The person has no company set, so a cascade that wrongly copied the company would show
        // up as a lost "Acme".
        m.CompanyName = "Acme";
        QVERIFY(t.db().insert(m));
    }
    // With the defaults there is no condition, and the whole table is counted.
    qint64 count(const TableDef& table, const QString& where = {}, const QVariantList& v = {})
    {
        return t.db().count(table, where, v);
    }
    QList<Members> members() { return t.db().select<Members>(); }
};

} // namespace

// Qt Test runs the private slots in the order declared here. The class has Q_OBJECT in a .cpp, so
// the moc file has to be included at the end.
class TestRelations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changeOfOtherFieldsTouchesNoChild();
    void nameChangeCascadesIntoMembers();
    void numberChangeCascadesEverywhere();
    void deletePerson();
    void deleteListCascades();
    void renameCategory();
    void renameCategoryOntoExistingName();
    void childFailureRollsBackEverything();
    void changedByAnotherStation();
    void deletedByAnotherStation();
    void confirmNo();
    void deleteFailureAsksAgain();
};

void TestRelations::changeOfOtherFieldsTouchesNoChild()
{
    Fixture f;
    // The version tells a rewritten row from an untouched one. Comparing field values would miss a
    // cascade that wrote the same values again.
    const qint64 before = f.members().first().pos.version;
    People edited = f.person;
    edited.OfficePhone = "555-1234";
    edited.CompanyAddress = "1 Main St";
    QVERIFY(Relations::update(f.t.db(), edited, f.person).ok());
    QCOMPARE(f.members().first().pos.version, before);
    QCOMPARE(f.t.db().fetch<People>(f.person.pos.id)->OfficePhone.str(),
             QStringLiteral("555-1234"));
}

void TestRelations::nameChangeCascadesIntoMembers()
{
    Fixture f;
    People edited = f.person;
    edited.LastName = "Lee-Smith";
    edited.CompanyName = "Other"; // not a link field
    QVERIFY(Relations::update(f.t.db(), edited, f.person).ok());
    const Members m = f.members().first();
    QCOMPARE(m.LastName.str(), QStringLiteral("Lee-Smith"));
    QCOMPARE(m.FirstName.str(), QStringLiteral("Ann"));
    QCOMPARE(m.CompanyName.str(), QStringLiteral("Acme")); // kept as it was when added
    QCOMPARE(test::sortKeysDisagree(f.t.db()), QString());
}

void TestRelations::numberChangeCascadesEverywhere()
{
    Fixture f;
    People edited = f.person;
    // All three links by number must follow: 3 phones, 2 calls and the one membership move from 7
    // to 70.
    edited.CustomerNumber = 70;
    QVERIFY(Relations::update(f.t.db(), edited, f.person).ok());
    QCOMPARE(f.count(Phones::table(), QStringLiteral("CustomerNumber = 70")), 3);
    QCOMPARE(f.count(Log::table(), QStringLiteral("CustomerNum = 70")), 2);
    QCOMPARE(f.members().first().CustomerNum, 70);
}

void TestRelations::deletePerson()
{
    Fixture f;
    // Passing true below makes remove ask for confirmation first, and this Yes answers it. With
    // false, as in later tests, no such question appears.
    f.t.prompter().answer(ButtonYes);
    QCOMPARE(Relations::remove(f.t.db(), f.person, true, f.t.prompter()),
             Relations::DeleteStatus::Deleted);
    QCOMPARE(f.t.prompter().titles(), QStringList{QStringLiteral("Confirm Delete")});
    QCOMPARE(f.count(People::table()), 0);
    // The children are treated in three ways: phones are kept with their number set to 0, calls
    // are deleted, and memberships are not touched.
    QCOMPARE(f.count(Phones::table(), QStringLiteral("CustomerNumber = 0")), 3);
    QCOMPARE(f.count(Log::table()), 0);
    QCOMPARE(f.members().size(), 1); // still names the deleted person
    QCOMPARE(f.members().first().CustomerNum, 7);
}

void TestRelations::deleteListCascades()
{
    Fixture f;
    for (int n = 10; n < 14; ++n) {
        Members m;
        m.ListName = "xmas"; // found through the key, whatever the case
        m.CustomerNum = n;
        QVERIFY(f.t.db().insert(m));
    }
    // This member has the same customer number as the one from the Fixture but another list. Of
    // the 6 members, 5 go with Xmas (1 from the Fixture, 4 from the loop) and this one stays, so
    // the match is by list name.
    Members other;
    other.ListName = "Friends";
    other.CustomerNum = 7;
    QVERIFY(f.t.db().insert(other));
    const List list = f.t.db().select<List>().first();
    QCOMPARE(Relations::remove(f.t.db(), list, false, f.t.prompter()),
             Relations::DeleteStatus::Deleted);
    QCOMPARE(f.count(Members::table()), 1);
    QCOMPARE(f.count(List::table()), 0);
}

void TestRelations::renameCategory()
{
    Fixture f;
    Category a;
    a.Category = "Friends";
    QVERIFY(f.t.db().insert(a));
    for (int i = 0; i < 10; ++i) {
        People p;
        p.LastName = QStringLiteral("P%1").arg(i);
        // Odd numbers get the lower-case spelling, 5 of the 10. The rename must reach both
        // spellings, so 11 people end up in Family: these 10 and the Fixture's person.
        p.Category = i % 2 ? "friends" : "Friends";
        QVERIFY(f.t.db().insert(p));
    }
    Category b = a;
    b.Category = "Family";
    QVERIFY(Relations::update(f.t.db(), b, a).ok());
    QCOMPARE(f.count(People::table(), QStringLiteral("Category = 'Family'")), 11);
    QCOMPARE(f.count(Category::table()), 1);
    QCOMPARE(test::sortKeysDisagree(f.t.db()), QString());

    // Deleting the category leaves the people's word alone.
    QCOMPARE(Relations::remove(f.t.db(), b, false, f.t.prompter()),
             Relations::DeleteStatus::Deleted);
    QCOMPARE(f.count(People::table(), QStringLiteral("Category = 'Family'")), 11);
}

void TestRelations::renameCategoryOntoExistingName()
{
    Fixture f;
    Category a, b;
    a.Category = "Friends";
    b.Category = "Family";
    QVERIFY(f.t.db().insert(a));
    QVERIFY(f.t.db().insert(b));
    Category edited = a;
    // The key ignores case, so FAMILY collides with the stored Family although the texts differ.
    edited.Category = "FAMILY";
    const auto result = Relations::update(f.t.db(), edited, a);
    QCOMPARE(result.status, Relations::UpdateStatus::Failed);
    QCOMPARE(result.error.text, QStringLiteral("Creates Duplicate Key"));
    // The parent was refused, so the Fixture's person must still have the old category.
    QCOMPARE(f.count(People::table(), QStringLiteral("Category = 'Friends'")), 1);

    // OK closes the error message and No declines the question that follows, whether to try again.
    // The last answer is what reportUpdateFailure returns.
    f.t.prompter().answer(ButtonOk);
    f.t.prompter().answer(ButtonNo);
    QCOMPARE(Relations::reportUpdateFailure(result, f.t.prompter()), int(ButtonNo));
    QCOMPARE(f.t.prompter().titles(),
             (QStringList{"Record was not updated", "Record Update Error"}));
    QCOMPARE(f.t.prompter().asked().first().text,
             QStringLiteral("An error (Creates Duplicate Key) was experienced when making changes "
                            "to the Category file."));
}

void TestRelations::childFailureRollsBackEverything()
{
    Fixture f;
    QCOMPARE(test::failWrites(f.t.db(), QStringLiteral("Log"), QStringLiteral("UPDATE"),
                              QStringLiteral("disk on fire")),
             QString());
    // Changing the number and the name together gives Phones, Log and Members something to write,
    // so a failure in Log can leave partial changes if the rollback does not cover them all.
    People edited = f.person;
    edited.CustomerNumber = 70;
    edited.LastName = "Changed";
    const auto result = Relations::update(f.t.db(), edited, f.person);
    QVERIFY(!result.ok());
    QVERIFY(result.childFailed);
    QCOMPARE(result.error.table, QStringLiteral("Log"));
    // Neither the parent nor the children that were written before keep a new value.
    const People stored = *f.t.db().fetch<People>(f.person.pos.id);
    QCOMPARE(stored.LastName.str(), QStringLiteral("Lee"));
    QCOMPARE(stored.CustomerNumber, 7);
    QCOMPARE(f.members().first().LastName.str(), QStringLiteral("Lee"));
    QCOMPARE(f.count(Phones::table(), QStringLiteral("CustomerNumber = 7")), 3);
    // The form stays open after the message: no retry question.
    QCOMPARE(Relations::reportUpdateFailure(result, f.t.prompter()), int(ButtonCancel));
    QCOMPARE(f.t.prompter().titles(), QStringList{QStringLiteral("Record was not updated")});
}

void TestRelations::changedByAnotherStation()
{
    Fixture f;
    // Saving a copy moves the stored version on, while f.person keeps the old one. The later
    // update is then refused instead of overwriting the other window's title.
    People elsewhere = f.person;
    elsewhere.Title = "Saved in another window";
    QVERIFY(f.t.db().update(elsewhere));
    People edited = f.person; // still at the version first read
    edited.Title = "Mine";
    const auto result = Relations::update(f.t.db(), edited, f.person);
    QCOMPARE(result.status, Relations::UpdateStatus::ChangedElsewhere);
    QCOMPARE(f.t.db().fetch<People>(f.person.pos.id)->Title.str(),
             QStringLiteral("Saved in another window"));
    QCOMPARE(Relations::reportUpdateFailure(result, f.t.prompter()), int(ButtonCancel));
    QCOMPARE(f.t.prompter().titles(), QStringList{QStringLiteral("Record Was Not Updated")});
    QVERIFY(f.t.prompter().lastText().startsWith(
        QStringLiteral("This record was changed by another station.")));
}

// Deleted at another station meanwhile: the same message alone (no question of writing again,
// which could never succeed), the typed values kept, and nothing comes back to life.
void TestRelations::deletedByAnotherStation()
{
    Fixture f;
    // A second handle on the same data plays the other station.
    auto other = f.t.openAgain();
    QVERIFY(other);
    QCOMPARE(Relations::remove(*other, f.person, false, f.t.prompter()),
             Relations::DeleteStatus::Deleted);
    People edited = f.person;
    edited.Title = "Mine";
    const auto result = Relations::update(f.t.db(), edited, f.person);
    QCOMPARE(result.status, Relations::UpdateStatus::ChangedElsewhere);
    // A deleted row gives the same status as a changed one; this flag is what tells the two apart.
    QVERIFY(result.error.notFound);
    QCOMPARE(edited.Title.str(), QStringLiteral("Mine"));
    QCOMPARE(Relations::reportUpdateFailure(result, f.t.prompter()), int(ButtonCancel));
    QCOMPARE(f.t.prompter().titles(), QStringList{QStringLiteral("Record Was Not Updated")});
    QCOMPARE(f.t.prompter().lastText(), StandardMessages::changedByAnotherStation().text);
    QCOMPARE(f.count(People::table()), 0);
    QCOMPARE(f.count(Log::table()), 0);
}

void TestRelations::confirmNo()
{
    Fixture f;
    f.t.prompter().answer(ButtonNo);
    QCOMPARE(Relations::remove(f.t.db(), f.person, true, f.t.prompter()),
             Relations::DeleteStatus::Cancelled);
    QCOMPARE(f.count(People::table()), 1);
    QCOMPARE(f.count(Log::table()), 2);
}

void TestRelations::deleteFailureAsksAgain()
{
    Fixture f;
    QCOMPARE(test::failWrites(f.t.db(), QStringLiteral("Log"), QStringLiteral("DELETE"),
                              QStringLiteral("locked")),
             QString());
    // Each failed attempt shows a message and then a question. Yes to the first question runs the
    // delete again, which fails the same way, and No ends it with Failed: two rounds, four
    // answers, four titles.
    f.t.prompter().answer(ButtonOk);  // Record was not deleted
    f.t.prompter().answer(ButtonYes); // try again
    f.t.prompter().answer(ButtonOk);
    f.t.prompter().answer(ButtonNo); // give up
    QCOMPARE(Relations::remove(f.t.db(), f.person, false, f.t.prompter()),
             Relations::DeleteStatus::Failed);
    QCOMPARE(f.t.prompter().titles(),
             (QStringList{"Record was not deleted", "Record Delete Error", "Record was not deleted",
                          "Record Delete Error"}));
    QCOMPARE(f.count(People::table()), 1);
    // A successful delete would have set these numbers to 0, so 7 shows that the failed one left
    // no trace in the phones.
    QCOMPARE(f.count(Phones::table(), QStringLiteral("CustomerNumber = 7")), 3);
}

QTEST_GUILESS_MAIN(TestRelations)
#include "tst_relations.moc"
