/*
 * Checks the merging of two People records into one and its undo. makeCard() fills a database with
 * two records of one man, a bystander and their phones, call and memberships; snapshot() and
 * differences() then compare the tables before and after. A merge moves the dependent rows to the
 * kept person, deletes the other and leaves a record from which undo() restores the rows. Both
 * refuse to work on rows changed since they were read or merged, and a refusal must leave the
 * tables as they were.
 */
#include "TestSupport.h"

#include "data/Collation.h"
#include "data/Database.h"
#include "data/PeopleMerge.h"
#include "data/Records.h"
#include "data/Schema.h"
#include "data/SearchTable.h"

#include <QFile>
#include <QSet>
#include <QTest>

using namespace kenby;

namespace {

// Every row of the card file's tables: id, version and values.
using Snapshot = QMap<QString, QMap<qint64, Row>>;

// Reads the five tables a merge can touch or refer to. A table without rows gets no entry in the
// result. The merge's own undo records are not included, so the tests check those separately.
Snapshot snapshot(Database& db)
{
    Snapshot out;
    for (const TableDef* t :
         {&People::table(), &Phones::table(), &Log::table(), &Members::table(), &List::table()})
        for (const Row& row : db.selectRows(*t))
            out[t->name][row.pos.id] = row;
    return out;
}

// What differs between two snapshots ("" when nothing): rows, values, and versions unless told.
QString differences(const Snapshot& a, const Snapshot& b, bool versions = true)
{
    QStringList out;
    // The tables of both sides are walked, so one that has rows on one side only is noticed too. A
    // table present in both comes up twice, which is why repeated messages are removed at the end.
    for (const QString& table : a.keys() + b.keys()) {
        // value() gives an empty map for a table that is missing on that side, which then shows up
        // as other rows.
        const auto& x = a.value(table);
        const auto& y = b.value(table);
        // Values are compared only when both sides have the same row ids, so the lookup by id
        // below finds a row each time.
        if (x.keys() != y.keys()) {
            out << table + QStringLiteral(": other rows");
            continue;
        }
        for (auto row = x.cbegin(); row != x.cend(); ++row) {
            const Row& other = y[row.key()];
            if (row.value().values != other.values)
                out << QStringLiteral("%1 %2: other values").arg(table).arg(row.key());
            if (versions && row.value().pos.version != other.pos.version)
                out << QStringLiteral("%1 %2: other version").arg(table).arg(row.key());
        }
    }
    out.removeDuplicates();
    return out.join(QStringLiteral("; "));
}

// Two records of one John Smith (the other with two phones, a call and two memberships, one in
// a list the kept person is in already), and a third person nobody merges.
struct Card {
    // Held as they were inserted, with row id and version. The merge compares these versions with
    // the database, so a test that edits a record works on a copy.
    People kept, other, bystander;
};

Card makeCard(Database& db)
{
    Card c;
    c.kept = People{.LastName = QStringLiteral("Smith"), .FirstName = QStringLiteral("John")};
    c.kept.CustomerNumber = 1;
    c.kept.CompanyName = QStringLiteral("Acme");
    c.other = People{.LastName = QStringLiteral("smith"), .FirstName = QStringLiteral("J.")};
    c.other.CustomerNumber = 2;
    c.other.EmailAddress = QStringLiteral("js@example.com");
    c.bystander = People{.LastName = QStringLiteral("Lee"), .FirstName = QStringLiteral("Ann")};
    c.bystander.CustomerNumber = 3;
    // Goes through pointers so that insert() fills in the row position of the card's own members
    // and not of copies.
    for (People* p : {&c.kept, &c.other, &c.bystander})
        db.insert(*p);
    // The order of the inserts fixes the row ids that mergeAndUndo() names: Cabin is phone 1, Boat
    // 2 and the kept person's Desk 3.
    for (const char* d : {"Cabin", "Boat"}) {
        Phones ph;
        ph.CustomerNumber = 2;
        ph.PhoneDescription = QString::fromLatin1(d);
        ph.PhoneNumber = QStringLiteral("555 0101");
        db.insert(ph);
    }
    Phones own;
    own.CustomerNumber = 1;
    own.PhoneDescription = QStringLiteral("Desk");
    db.insert(own);
    Log call;
    call.CustomerNum = 2;
    call.Description = QStringLiteral("Asked for a quote");
    call.Notes = QStringLiteral("Wants it by Friday");
    db.insert(call);
    for (const char* l : {"Friends", "Golf"}) {
        List list;
        list.ListName = QString::fromLatin1(l);
        db.insert(list);
    }
    // A membership carries its own copy of the person's name and company, so a merge has to
    // rewrite these as well as the number.
    const auto member = [&](const char* list, const People& p) {
        Members m;
        m.ListName = QString::fromLatin1(list);
        m.CustomerNum = p.CustomerNumber;
        m.LastName = p.LastName;
        m.FirstName = p.FirstName;
        m.CompanyName = p.CompanyName;
        db.insert(m);
    };
    // These become memberships 1 to 4 in this order. The second differs from the first only in the
    // case of the list name, and must still count as the same list.
    member("Friends", c.kept);
    member("friends", c.other);
    member("Golf", c.other);
    member("Golf", c.bystander);
    return c;
}

// The people whose search row's field holds the text, by row id.
QList<qint64> searchIds(Database& db, const QString& field, const QString& text)
{
    // The search text is folded in the same way for each call, so "SMITH" finds Smith and smith.
    // The order by id lets the tests compare with a fixed list. Parameters count from 1, result
    // columns from 0.
    Query q(db, SearchTable::matchingIds(field) + QStringLiteral(" ORDER BY _id"));
    q.bind(1, Collation::fold(text));
    QList<qint64> ids;
    while (q.next())
        ids << q.integer(0);
    return ids;
}

} // namespace

class TestMerge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The kept person takes the chosen values, the phones, calls and memberships (a list it is in
    // already not doubled, a moved membership under its new name); the other is gone. The undo
    // brings back every row as it was, under its own id, at a higher version.
    void mergeAndUndo()
    {
        test::TestContext t;
        Database& db = t.db();
        const Card c = makeCard(db);
        // Taken before the merge, as the state the undo has to bring back.
        const Snapshot before = snapshot(db);

        // The chosen values go into a copy, because merge() also needs the kept person as it was
        // read. The three changes cover an edited value, one taken from the other person and one
        // that neither record had.
        People merged = c.kept;
        merged.FirstName = QStringLiteral("Johnny");
        merged.EmailAddress = c.other.EmailAddress;
        merged.Title = QStringLiteral("Chief");
        const PeopleMerge::Result r = PeopleMerge::merge(db, c.kept, merged, c.other);
        QVERIFY2(r.ok, qPrintable(r.error));
        // The new title must be searchable at once, so the merge has to update the search row
        // along with the record.
        QCOMPARE(searchIds(db, QStringLiteral("Title"), QStringLiteral("chief")),
                 QList<qint64>{c.kept.pos.id});
        QCOMPARE(test::searchRowsDisagree(db), QString());
        // Both phones and the call move over. Of the other's two memberships Golf moves, while
        // Friends is counted as doubled because the kept person is in that list already.
        QCOMPARE(r.phones, 2);
        QCOMPARE(r.calls, 1);
        QCOMPARE(r.memberships, 1);
        QCOMPARE(r.doubled, 1);
        QCOMPARE(db.count(People::table()), 2);
        QVERIFY(!db.fetch<People>(c.other.pos.id));
        const People now = *db.fetch<People>(c.kept.pos.id);
        QCOMPARE(now.FirstName.str(), QStringLiteral("Johnny"));
        QCOMPARE(now.EmailAddress.str(), QStringLiteral("js@example.com"));
        const QString byNumber = QStringLiteral("CustomerNumber = ?");
        const QString byNum = QStringLiteral("CustomerNum = ?");
        // The person's own Desk phone and the two that moved make three.
        QCOMPARE(db.count(Phones::table(), byNumber, {1}), 3);
        QCOMPARE(db.count(Log::table(), byNum, {1}), 1);
        const auto members = db.select<Members>(byNum, {1});
        QCOMPARE(members.size(), 2); // Friends once, Golf moved
        // Both memberships must show the merged name: Friends said John before, and Golf said "J."
        // without a company.
        for (const Members& m : members) {
            QCOMPARE(m.FirstName.str(), QStringLiteral("Johnny"));
            QCOMPARE(m.CompanyName.str(), QStringLiteral("Acme"));
        }
        // No membership may be left under the number of the deleted person.
        QCOMPARE(db.count(Members::table(), byNum, {2}), 0);
        QCOMPARE(PeopleMerge::undoable(db).size(), 1);
        QCOMPARE(PeopleMerge::undoable(db).first().OtherNumber, 2);

        const PeopleMerge::Result u = PeopleMerge::undo(db, r.undoId);
        QVERIFY2(u.ok, qPrintable(u.error));
        const Snapshot after = snapshot(db);
        // Versions are left out here because the undo raises them; the loop below checks them row
        // by row.
        QCOMPARE(differences(after, before, false), QString());
        // What the merge wrote is written again, so a station that read it before must read it
        // anew; the rows it never touched keep their versions.
        const QSet<QPair<QString, qint64>> untouched{{QStringLiteral("People"), c.bystander.pos.id},
                                                     {QStringLiteral("Phones"), 3},
                                                     {QStringLiteral("Members"), 4},
                                                     {QStringLiteral("List"), 1},
                                                     {QStringLiteral("List"), 2}};
        for (auto table = before.cbegin(); table != before.cend(); ++table)
            for (auto row = table.value().cbegin(); row != table.value().cend(); ++row) {
                const qint64 was = row.value().pos.version;
                // The comparison above has shown that the same rows exist on both sides, so this
                // lookup finds the row.
                const qint64 is = after[table.key()][row.key()].pos.version;
                QVERIFY2(untouched.contains({table.key(), row.key()}) ? is == was : is > was,
                         qPrintable(QStringLiteral("%1 %2").arg(table.key()).arg(row.key())));
            }
        QVERIFY(PeopleMerge::undoable(db).isEmpty());
        // A used undo must not leave any of its stored rows behind.
        QCOMPARE(db.count(MergeRecord::table()), 0);
        // The restored people are found again by the name search and by their keys.
        QCOMPARE(db.count(People::table(),
                          Schema::equalTerm(People::table(), QStringLiteral("LastName")),
                          {QStringLiteral("SMITH")}),
                 2);
        QCOMPARE(searchIds(db, QStringLiteral("LastName"), QStringLiteral("SMITH")),
                 (QList<qint64>{c.kept.pos.id, c.other.pos.id}));
        // The title came with the merge, so its search entry must be gone again too.
        QCOMPARE(searchIds(db, QStringLiteral("Title"), QStringLiteral("chief")), QList<qint64>{});
        QCOMPARE(test::searchRowsDisagree(db), QString());
        QCOMPARE(test::sortKeysDisagree(db), QString());
        QVERIFY(!PeopleMerge::undo(db, r.undoId).ok); // once only
    }

    // Either person changed elsewhere since it was read refuses the merge and changes nothing; a
    // merged row changed since the merge refuses its undo and changes nothing.
    void staleRecordsAreRefused_data()
    {
        // 0 to 2 change something before the merge, 3 to 5 between the merge and its undo; the
        // test branches on these numbers.
        QTest::addColumn<int>("which");
        QTest::newRow("kept changed before the merge") << 0;
        QTest::newRow("other changed before the merge") << 1;
        QTest::newRow("other deleted before the merge") << 2;
        QTest::newRow("moved phone changed before the undo") << 3;
        QTest::newRow("kept changed before the undo") << 4;
        QTest::newRow("other's number taken before the undo") << 5;
    }
    void staleRecordsAreRefused()
    {
        QFETCH(int, which);
        test::TestContext t;
        Database& db = t.db();
        const Card c = makeCard(db);
        if (which <= 2) {
            // Edits a copy, so c.kept and c.other keep the version they were read with and are out
            // of date when passed to merge().
            People edited = which == 0 ? c.kept : c.other;
            edited.Title = QStringLiteral("Dr");
            if (which == 2)
                QVERIFY(db.remove(edited));
            else
                QVERIFY(db.update(edited));
            // Taken after the outside edit, so the comparison shows only what the refused merge
            // itself did, versions included.
            const Snapshot before = snapshot(db);
            const PeopleMerge::Result r = PeopleMerge::merge(db, c.kept, c.other);
            QVERIFY(!r.ok);
            QVERIFY(r.changedElsewhere);
            QVERIFY(!r.error.isEmpty());
            QCOMPARE(differences(snapshot(db), before), QString());
            // A refused merge must not offer an undo either.
            QVERIFY(PeopleMerge::undoable(db).isEmpty());
            return;
        }
        const PeopleMerge::Result r = PeopleMerge::merge(db, c.kept, c.other);
        QVERIFY(r.ok);
        if (which == 3) {
            // This phone belonged to the other person and was moved by the merge, so the undo
            // would overwrite the new number.
            Phones ph = db.select<Phones>(QStringLiteral("PhoneDescription = 'Boat'")).first();
            ph.PhoneNumber = QStringLiteral("555 0202");
            QVERIFY(db.update(ph));
        } else if (which == 4) {
            // Read again, because the merge has written this row and c.kept no longer has its
            // current version.
            People kept = *db.fetch<People>(c.kept.pos.id);
            kept.Title = QStringLiteral("Dr");
            QVERIFY(db.update(kept));
        } else {
            People taker{.LastName = QStringLiteral("New")};
            // The merge set number 2 free. Once a new person has it, the other cannot come back
            // under it.
            taker.CustomerNumber = 2;
            QVERIFY(db.insert(taker));
        }
        const Snapshot before = snapshot(db);
        const PeopleMerge::Result u = PeopleMerge::undo(db, r.undoId);
        QVERIFY(!u.ok);
        QVERIFY(!u.error.isEmpty());
        // A number that was taken is a different obstacle from a changed row, so it gives an error
        // without this flag.
        QCOMPARE(u.changedElsewhere, which != 5);
        QCOMPARE(differences(snapshot(db), before), QString());
        // The refused undo keeps its record and can be tried again.
        QCOMPARE(PeopleMerge::undoable(db).size(), 1);
    }

    // Only the latest merges are kept for undoing, and the newest comes first.
    void keepsTheLatestMerges()
    {
        test::TestContext t;
        Database& db = t.db();
        // Two more than are kept, so the oldest two must have dropped out.
        const int merges = PeopleMerge::kUndoKept + 2;
        for (int i = 0; i < merges; ++i) {
            People a{.LastName = QStringLiteral("Twin%1").arg(i)};
            a.CustomerNumber = 2 * i + 1;
            // Copied before a is inserted, so b has no row position yet and becomes a row of its
            // own.
            People b = a;
            b.CustomerNumber = 2 * i + 2;
            QVERIFY(db.insert(a));
            QVERIFY(db.insert(b));
            QVERIFY(PeopleMerge::merge(db, a, b).ok);
        }
        const auto kept = PeopleMerge::undoable(db);
        QCOMPARE(kept.size(), PeopleMerge::kUndoKept);
        // The last round has i = merges - 1, and its other person has the number 2 * (merges - 1)
        // + 2 = 2 * merges.
        QCOMPARE(kept.first().OtherNumber, 2 * merges);
        // Each of these merges leaves two rows in the table, so dropping an old merge must remove
        // both.
        QCOMPARE(db.count(MergeRecord::table()), qint64(2 * PeopleMerge::kUndoKept));
        QVERIFY(PeopleMerge::undo(db, kept.first().pos.id).ok);
        // Each merge leaves one person of two; undoing the newest brings back one more.
        QCOMPARE(db.count(People::table()), qint64(merges + 1));
    }

    void refusesItself()
    {
        test::TestContext t;
        People p{.LastName = QStringLiteral("Lee")};
        p.CustomerNumber = 1;
        QVERIFY(t.db().insert(p));
        // Kept and other are the same row here, so going ahead would delete the person it is meant
        // to keep.
        QVERIFY(!PeopleMerge::merge(t.db(), p, p).ok);
        QCOMPARE(t.db().count(People::table()), 1);
    }

    // A file of the previous layout takes the merge's tables in place and keeps its records.
    void upgradesThePreviousLayout()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kenby.tps"));
        // Works on a copy because opening the file changes its layout in place.
        QVERIFY(QFile::copy(test::fixture(QStringLiteral("Kenby-v2.tps")), path));
        // The copy takes over the permissions of the fixture, which may be read-only, and the
        // upgrade has to write.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        auto opened = Database::open(path);
        QVERIFY2(opened.db, qPrintable(opened.error));
        Database& db = *opened.db;
        Query version(db, QStringLiteral("PRAGMA user_version"));
        QVERIFY(version.next());
        QCOMPARE(version.integer(0), qint64(Schema::kVersion));
        QCOMPARE(db.count(People::table()), 4);
        QCOMPARE(db.count(Phones::table()), 4);
        // An accented name shows that the text came through the upgrade unharmed.
        QCOMPARE(db.fetch<People>(4)->LastName.str(), QString::fromUtf8("Müller"));
        // Counting works only if the upgrade has created this table; it starts empty.
        QCOMPARE(db.count(NotDuplicate::table()), 0);

        // The old records must be usable as well as readable, so two of them go through a merge
        // and its undo.
        const People kept = *db.fetch<People>(1);
        const People other = *db.fetch<People>(2);
        const PeopleMerge::Result r = PeopleMerge::merge(db, kept, other);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.memberships, 1);
        QVERIFY(PeopleMerge::undo(db, r.undoId).ok);
        QCOMPARE(Database::checkIntegrity(path), QString());
    }
};

QTEST_MAIN(TestMerge)
#include "tst_merge.moc"
