/*
 * Checks the search for people entered twice: score() on a single pair, find() on a list and on a
 * database, dismiss() for pairs the user rejects, and the stepwise Finder. A pair matches through
 * its name, an e-mail address or a phone number, and the reasons are reported as combined bits.
 * Most cases work on Person values built by person(), which hands out rising numbers; one test
 * goes through real People records in a database.
 */
#include "TestSupport.h"

#include "data/Duplicates.h"
#include "data/Records.h"
#include "data/Schema.h"

#include <QTest>

using namespace kenby;
using namespace kenby::Duplicates;

namespace {

// Makes a person whose id and customer number are the same running number, unique over the whole
// test run. People made later get higher numbers, which the checks for who comes first in a pair
// rely on.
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

// Person is used as a data column, which goes through Qt's metatype system. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(kenby::Duplicates::Person)

class TestDuplicates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pairs_data()
    {
        QTest::addColumn<Person>("a");
        QTest::addColumn<Person>("b");
        // The exact set of reasons is expected, not just one of them; 0u marks a pair that must
        // not match at all. The values must be unsigned to fit the column.
        QTest::addColumn<unsigned>("reasons");

        const auto S = [](const char* s) { return QString::fromUtf8(s); };
        // The operands of << are evaluated from left to right, so in each row a is made before b
        // and has the lower number. pairs() expects a as the first of the pair for that reason.
        QTest::newRow("case") << person(S("Smith"), S("John")) << person(S("SMITH"), S("john"))
                              << unsigned(SameName);
        // The words of the name count, not the fields they stand in: "Smith, John" in the last
        // name alone equals "john" and "smith" in swapped fields.
        QTest::newRow("order, comma in one field")
            << person(S("Smith, John"), {}) << person(S("john"), S("smith")) << unsigned(SameName);
        QTest::newRow("accents") << person(S("Smith"), S("Jöhn")) << person(S("Smith"), S("John"))
                                 << unsigned(SameName);
        QTest::newRow("initial") << person(S("Smith"), S("J.")) << person(S("Smith"), S("John"))
                                 << unsigned(InitialName);
        QTest::newRow("initial, other order")
            << person(S("J Smith"), {}) << person(S("Smith"), S("John")) << unsigned(InitialName);
        // The shared address is second in both lists, differs in case and has a leading blank. The
        // shared first name Ann adds no reason of its own.
        QTest::newRow("e-mail either address, case")
            << person(S("Lee"), S("Ann"), {S("ann@x.org"), S("a.lee@work.com")})
            << person(S("Brown"), S("Ann"), {{}, S(" A.Lee@Work.COM")}) << unsigned(SameEmail);
        // Without punctuation both numbers end in 1234567; the country and area code in front of
        // it are ignored.
        QTest::newRow("phone last seven digits")
            << person(S("Lee"), S("Ann"), {}, {{}, S("+1 (555) 123-4567")})
            << person(S("Kim"), S("Bo"), {}, {S("123 4567")}) << unsigned(SamePhone);
        // Reasons add up in one value, and the phone is found although it stands first in one list
        // and third in the other.
        QTest::newRow("all three")
            << person(S("Lee"), S("Ann"), {S("a@b.c")}, {S("555-1234567")})
            << person(S("lee"), S("ann"), {S("A@B.C")}, {{}, {}, S("5551234567")})
            << unsigned(SameName | SameEmail | SamePhone);

        QTest::newRow("other first name")
            << person(S("Smith"), S("John")) << person(S("Smith"), S("Jane")) << 0u;
        QTest::newRow("other initial")
            << person(S("Smith"), S("J.")) << person(S("Smith"), S("Kate")) << 0u;
        // Here both words of one name are bare initials. That is too little to count as a match,
        // unlike "J." beside a whole "Smith".
        QTest::newRow("initials only")
            << person(S("S"), S("J")) << person(S("Smith"), S("John")) << 0u;
        QTest::newRow("extra word")
            << person(S("Smith"), S("John Paul")) << person(S("Smith"), S("John")) << 0u;
        // Equal numbers with fewer than seven digits are no evidence, so even identical ones give
        // no reason.
        QTest::newRow("six digits only") << person(S("Lee"), S("Ann"), {}, {S("123456")})
                                         << person(S("Kim"), S("Bo"), {}, {S("123456")}) << 0u;
        // The last seven digits are 1234567 and 2234567; they differ only in the first of the
        // seven, so comparing six would wrongly match.
        QTest::newRow("phones differ in the seventh digit")
            << person(S("Lee"), S("Ann"), {}, {S("555 1234567")})
            << person(S("Kim"), S("Bo"), {}, {S("555 2234567")}) << 0u;
        // Blank fields on both sides must not count as equal values.
        QTest::newRow("no name, no address") << person({}, {}, {{}}) << person({}, {}, {{}}) << 0u;
    }

    // Each pair scores as its reasons say, and find() lists exactly the pairs that score.
    void pairs()
    {
        QFETCH(Person, a);
        QFETCH(Person, b);
        QFETCH(unsigned, reasons);
        unsigned found = 0;
        // The points are returned and the reason bits come back through the pointer; points above
        // zero must go with at least one bit.
        const int points = score(a, b, &found);
        QCOMPARE(found, reasons);
        QCOMPARE(points > 0, reasons != 0);
        // The unrelated third person must not turn up in any pair, so the list holds one candidate
        // or none.
        const auto candidates = find(QList<Person>{a, b, person(S("Zed"), S("Unrelated"))});
        QCOMPARE(candidates.size(), reasons ? 1 : 0);
        if (reasons) {
            QCOMPARE(candidates[0].firstNumber, a.customerNumber);
            QCOMPARE(candidates[0].secondNumber, b.customerNumber);
            QCOMPARE(candidates[0].firstId, a.id);
            QCOMPARE(candidates[0].secondId, b.id);
            QCOMPARE(candidates[0].score, points);
        }
    }

    void initialsScoreBelowTheWholeName()
    {
        // Both scores are taken against the same John, so only the initial makes the difference.
        const Person john = person(QStringLiteral("Smith"), QStringLiteral("John"));
        QVERIFY(score(person(QStringLiteral("Smith"), QStringLiteral("J.")), john) <
                score(person(QStringLiteral("smith"), QStringLiteral("john")), john));
    }

    // Best first; each pair once even when it shares several keys; a crowded key (one surname for
    // hundreds of people) still finds the real pair within it.
    void orderAndCrowdedBlocks()
    {
        QList<Person> people;
        // These 500 share a surname but have different whole first names, so none of them pairs up
        // with another or with the twins.
        for (int i = 0; i < 500; ++i)
            people.append(person(QStringLiteral("Smith"), QStringLiteral("Person%1").arg(i)));
        const Person twinA =
            person(QStringLiteral("Smith"), QStringLiteral("Zoe"), {QStringLiteral("zoe@x.org")});
        const Person twinB =
            person(QStringLiteral("smith"), QStringLiteral("zoe"), {QStringLiteral("ZOE@x.org")});
        const Person byMail =
            person(QStringLiteral("Other"), QStringLiteral("Name"), {QStringLiteral("zoe@x.org")});
        // The twins are not next to each other, so a search that compares only neighbours in the
        // input would miss them.
        people << twinA << byMail << twinB;
        const auto c = find(people);
        // Stops the test before c[0] is read from an empty list.
        QVERIFY(!c.isEmpty());
        QCOMPARE(c[0].firstNumber, twinA.customerNumber);
        QCOMPARE(c[0].secondNumber, twinB.customerNumber);
        QCOMPARE(c[0].reasons, unsigned(SameName | SameEmail));
        QCOMPARE(c[0].reasonText(), QStringLiteral("name, e-mail"));
        QCOMPARE(c.size(), 3); // the twins, and each twin with the one sharing the address
        // Equal scores are allowed to follow each other; only a rise is wrong.
        for (qsizetype i = 1; i < c.size(); ++i)
            QVERIFY(c[i - 1].score >= c[i].score);
    }

    void fromTheDataFile()
    {
        test::TestContext t;
        // The names are in swapped fields, one with an umlaut and one without, and the phones
        // stand in different fields. The mobile number's last seven digits are 5551234, the same
        // as the home number.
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
        // The lower customer number comes first, although that person was inserted second and has
        // the later row id.
        QCOMPARE(found[0].firstNumber, 3);
        QCOMPARE(found[0].secondNumber, 7);
        QCOMPARE(found[0].firstId, b.pos.id);
        QCOMPARE(found[0].reasons, unsigned(SameName | SamePhone));

        // A pair dismissed as not duplicates is not found again, whichever way it is named.
        QVERIFY(dismiss(t.db(), a.pos.id, b.pos.id));
        // Dismissing the pair again in the other order succeeds but adds no second row.
        QVERIFY(dismiss(t.db(), b.pos.id, a.pos.id));
        QCOMPARE(t.db().count(NotDuplicate::table()), 1);
        QVERIFY(find(t.db()).isEmpty());
    }

    // The search in steps reports its progress rising to 100 and finds what find() finds.
    void stepsAndProgress()
    {
        QList<Person> people;
        // i / 2 gives two neighbours the same name, so 25000 people make 12500 pairs. All of them
        // share the word "Same", which must not turn into matches between different names.
        for (int i = 0; i < 25000; ++i)
            people.append(person(QStringLiteral("Name%1").arg(i / 2), QStringLiteral("Same")));
        Finder finder(people);
        int last = 0;
        int steps = 0;
        // step() returns true while there is more to do; percent() may stand still between steps
        // but not fall.
        while (finder.step()) {
            QVERIFY(finder.percent() >= last);
            last = finder.percent();
            ++steps;
        }
        // Proves that the work is really split up and not done in one go.
        QVERIFY(steps > 3);
        QCOMPARE(finder.percent(), 100);
        QVERIFY(!finder.failed());
        // The result is taken only after step() has returned false and failed() has been ruled
        // out.
        QCOMPARE(finder.takeResult().size(), 12500);
    }

private:
    // pairs() uses this one; pairs_data() has a local lambda of the same name that does the same.
    static QString S(const char* s) { return QString::fromUtf8(s); }
};

QTEST_MAIN(TestDuplicates)
#include "tst_duplicates.moc"
