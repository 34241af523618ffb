#include "TestSupport.h"

#include "data/Duplicates.h"
#include "data/Records.h"
#include "data/Schema.h"

#include <QTest>

using namespace kenby;
using namespace kenby::Duplicates;

namespace {

Person person(const QString& last, const QString& first, const QStringList& emails = {},
              const QStringList& phones = {})
{
    static qint32 number = 0;
    Person p;
    p.id = ++number;
    p.customerNumber = number;
    p.lastName = last;
    p.firstName = first;
    p.emails = emails;
    p.phones = phones;
    return p;
}

} // namespace

Q_DECLARE_METATYPE(kenby::Duplicates::Person)

class TestDuplicates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pairs_data()
    {
        QTest::addColumn<Person>("a");
        QTest::addColumn<Person>("b");
        QTest::addColumn<unsigned>("reasons");

        const auto S = [](const char* s) { return QString::fromUtf8(s); };
        QTest::newRow("case") << person(S("Smith"), S("John")) << person(S("SMITH"), S("john"))
                              << unsigned(SameName);
        QTest::newRow("order, comma in one field")
            << person(S("Smith, John"), {}) << person(S("john"), S("smith")) << unsigned(SameName);
        QTest::newRow("accents") << person(S("Smith"), S("Jöhn")) << person(S("Smith"), S("John"))
                                 << unsigned(SameName);
        QTest::newRow("initial") << person(S("Smith"), S("J.")) << person(S("Smith"), S("John"))
                                 << unsigned(InitialName);
        QTest::newRow("initial, other order")
            << person(S("J Smith"), {}) << person(S("Smith"), S("John")) << unsigned(InitialName);
        QTest::newRow("e-mail either address, case")
            << person(S("Lee"), S("Ann"), {S("ann@x.org"), S("a.lee@work.com")})
            << person(S("Brown"), S("Ann"), {{}, S(" A.Lee@Work.COM")}) << unsigned(SameEmail);
        QTest::newRow("phone last seven digits")
            << person(S("Lee"), S("Ann"), {}, {{}, S("+1 (555) 123-4567")})
            << person(S("Kim"), S("Bo"), {}, {S("123 4567")}) << unsigned(SamePhone);
        QTest::newRow("all three")
            << person(S("Lee"), S("Ann"), {S("a@b.c")}, {S("555-1234567")})
            << person(S("lee"), S("ann"), {S("A@B.C")}, {{}, {}, S("5551234567")})
            << unsigned(SameName | SameEmail | SamePhone);

        QTest::newRow("other first name")
            << person(S("Smith"), S("John")) << person(S("Smith"), S("Jane")) << 0u;
        QTest::newRow("other initial")
            << person(S("Smith"), S("J.")) << person(S("Smith"), S("Kate")) << 0u;
        QTest::newRow("initials only")
            << person(S("S"), S("J")) << person(S("Smith"), S("John")) << 0u;
        QTest::newRow("extra word")
            << person(S("Smith"), S("John Paul")) << person(S("Smith"), S("John")) << 0u;
        QTest::newRow("six digits only") << person(S("Lee"), S("Ann"), {}, {S("123456")})
                                         << person(S("Kim"), S("Bo"), {}, {S("123456")}) << 0u;
        QTest::newRow("phones differ in the seventh digit")
            << person(S("Lee"), S("Ann"), {}, {S("555 1234567")})
            << person(S("Kim"), S("Bo"), {}, {S("555 2234567")}) << 0u;
        QTest::newRow("no name, no address") << person({}, {}, {{}}) << person({}, {}, {{}}) << 0u;
    }

    // Each pair scores as its reasons say, and find() lists exactly the pairs that score.
    void pairs()
    {
        QFETCH(Person, a);
        QFETCH(Person, b);
        QFETCH(unsigned, reasons);
        unsigned found = 0;
        const int points = score(a, b, &found);
        QCOMPARE(found, reasons);
        QCOMPARE(points > 0, reasons != 0);
        const auto candidates = find(QList<Person>{a, b, person(S("Zed"), S("Unrelated"))});
        QCOMPARE(candidates.size(), reasons ? 1 : 0);
        if (reasons) {
            QCOMPARE(candidates[0].first.customerNumber, a.customerNumber);
            QCOMPARE(candidates[0].second.customerNumber, b.customerNumber);
            QCOMPARE(candidates[0].score, points);
        }
    }

    void initialsScoreBelowTheWholeName()
    {
        const Person john = person(QStringLiteral("Smith"), QStringLiteral("John"));
        QVERIFY(score(person(QStringLiteral("Smith"), QStringLiteral("J.")), john) <
                score(person(QStringLiteral("smith"), QStringLiteral("john")), john));
    }

    // Best first; each pair once even when it shares several keys; a crowded key (one surname for
    // hundreds of people) still finds the real pair within it.
    void orderAndCrowdedBlocks()
    {
        QList<Person> people;
        for (int i = 0; i < 500; ++i)
            people.append(person(QStringLiteral("Smith"), QStringLiteral("Person%1").arg(i)));
        const Person twinA =
            person(QStringLiteral("Smith"), QStringLiteral("Zoe"), {QStringLiteral("zoe@x.org")});
        const Person twinB =
            person(QStringLiteral("smith"), QStringLiteral("zoe"), {QStringLiteral("ZOE@x.org")});
        const Person byMail =
            person(QStringLiteral("Other"), QStringLiteral("Name"), {QStringLiteral("zoe@x.org")});
        people << twinA << byMail << twinB;
        const auto c = find(people);
        QVERIFY(!c.isEmpty());
        QCOMPARE(c[0].first.customerNumber, twinA.customerNumber);
        QCOMPARE(c[0].second.customerNumber, twinB.customerNumber);
        QCOMPARE(c[0].reasons, unsigned(SameName | SameEmail));
        QCOMPARE(c[0].reasonText(), QStringLiteral("name, e-mail"));
        QCOMPARE(c.size(), 3); // the twins, and each twin with the one sharing the address
        for (qsizetype i = 1; i < c.size(); ++i)
            QVERIFY(c[i - 1].score >= c[i].score);
    }

    void fromTheDataFile()
    {
        test::TestContext t;
        People a{.LastName = QStringLiteral("Müller"), .FirstName = QStringLiteral("Eva")};
        a.CustomerNumber = 7;
        a.MobilePhone = QStringLiteral("0171 5551234");
        People b{.LastName = QStringLiteral("Eva"), .FirstName = QStringLiteral("MULLER")};
        b.CustomerNumber = 3;
        b.HomePhone = QStringLiteral("5551234");
        People c{.LastName = QStringLiteral("Other")};
        c.CustomerNumber = 9;
        QVERIFY(t.db().insert(a));
        QVERIFY(t.db().insert(b));
        QVERIFY(t.db().insert(c));
        const auto found = find(t.db());
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].first.customerNumber, 3);
        QCOMPARE(found[0].second.customerNumber, 7);
        QCOMPARE(found[0].reasons, unsigned(SameName | SamePhone));
    }

    // The kept person takes the phones, calls and memberships; a list it is in already is not
    // doubled; the other is gone. A record changed elsewhere since it was read changes nothing.
    void merge_data()
    {
        QTest::addColumn<bool>("changedElsewhere");
        QTest::newRow("merged") << false;
        QTest::newRow("other changed elsewhere") << true;
    }
    void merge()
    {
        QFETCH(bool, changedElsewhere);
        test::TestContext t;
        Database& db = t.db();
        People kept{.LastName = QStringLiteral("Smith"), .FirstName = QStringLiteral("John")};
        kept.CustomerNumber = 1;
        kept.CompanyName = QStringLiteral("Acme");
        People other{.LastName = QStringLiteral("smith"), .FirstName = QStringLiteral("J.")};
        other.CustomerNumber = 2;
        QVERIFY(db.insert(kept));
        QVERIFY(db.insert(other));
        for (const char* d : {"Cabin", "Boat"}) {
            Phones ph;
            ph.CustomerNumber = 2;
            ph.PhoneDescription = QString::fromLatin1(d);
            ph.PhoneNumber = QStringLiteral("555 0101");
            QVERIFY(db.insert(ph));
        }
        Log call;
        call.CustomerNum = 2;
        call.Description = QStringLiteral("Asked for a quote");
        QVERIFY(db.insert(call));
        for (const char* l : {"Friends", "Golf"}) {
            List list;
            list.ListName = QString::fromLatin1(l);
            QVERIFY(db.insert(list));
        }
        const auto member = [&](const char* list, const People& p) {
            Members m;
            m.ListName = QString::fromLatin1(list);
            m.CustomerNum = p.CustomerNumber;
            m.LastName = p.LastName;
            m.FirstName = p.FirstName;
            m.CompanyName = p.CompanyName;
            return db.insert(m);
        };
        QVERIFY(member("Friends", kept));
        QVERIFY(member("friends", other));
        QVERIFY(member("Golf", other));
        if (changedElsewhere) {
            People edited = other;
            edited.Title = QStringLiteral("Dr");
            QVERIFY(db.update(edited));
        }

        const MergeResult r = Duplicates::merge(db, kept, other);
        QCOMPARE(r.ok, !changedElsewhere);
        const QString byNumber = QStringLiteral("CustomerNumber = ?");
        const QString byNum = QStringLiteral("CustomerNum = ?");
        if (changedElsewhere) {
            QVERIFY(!r.error.isEmpty());
            QCOMPARE(db.count(People::table()), 2);
            QCOMPARE(db.count(Phones::table(), byNumber, {2}), 2);
            QCOMPARE(db.count(Log::table(), byNum, {2}), 1);
            QCOMPARE(db.count(Members::table(), byNum, {2}), 2);
            return;
        }
        QCOMPARE(r.phones, 2);
        QCOMPARE(r.calls, 1);
        QCOMPARE(r.memberships, 1);
        QCOMPARE(r.doubled, 1);
        QCOMPARE(db.count(People::table()), 1);
        QVERIFY(db.fetch<People>(kept.pos.id));
        QCOMPARE(db.count(Phones::table(), byNumber, {1}), 2);
        QCOMPARE(db.count(Log::table(), byNum, {1}), 1);
        const auto members = db.select<Members>(byNum, {1});
        QCOMPARE(members.size(), 2);
        for (const Members& m : members) {
            QCOMPARE(m.FirstName.str(), QStringLiteral("John"));
            QCOMPARE(m.CompanyName.str(), QStringLiteral("Acme"));
        }
        QCOMPARE(db.count(Members::table(), byNum, {2}), 0);
    }

    void mergeRefusesItself()
    {
        test::TestContext t;
        People p{.LastName = QStringLiteral("Lee")};
        p.CustomerNumber = 1;
        QVERIFY(t.db().insert(p));
        QVERIFY(!Duplicates::merge(t.db(), p, p).ok);
        QCOMPARE(t.db().count(People::table()), 1);
    }

private:
    static QString S(const char* s) { return QString::fromUtf8(s); }
};

QTEST_MAIN(TestDuplicates)
#include "tst_duplicates.moc"
