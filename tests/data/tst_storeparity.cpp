#include "TestSupport.h"

#include "data/Database.h"
#include "data/Records.h"
#include "transfer/ImportRun.h"
#include "transfer/VCardImport.h"

#include <QFile>
#include <QTest>

using namespace kenby;

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// before, U+0000, after.
QString withNul(const char* before, const char* after)
{
    return QString::fromLatin1(before) + QChar(0) + QString::fromLatin1(after);
}

} // namespace

// What the card file does the same whichever store keeps it.
class TestStoreParity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A text cannot hold U+0000 on a server; neither store keeps one, and neither cuts the text
    // there: the rest of the text stays, on every way in.
    void nulCharactersAreDroppedNotCut()
    {
        test::TestContext t;
        People p{.LastName = withNul("Lee", "son"), .FirstName = withNul("", "Ann")};
        QVERIFY(t.db().insert(p));
        QCOMPARE(t.db().fetch<People>(p.pos.id)->LastName.str(), QString("Leeson"));
        QCOMPARE(t.db().fetch<People>(p.pos.id)->FirstName.str(), QString("Ann"));

        People changed = *t.db().fetch<People>(p.pos.id);
        changed.Title = withNul("Head", " of sales");
        QVERIFY(t.db().update(changed));
        QCOMPARE(t.db().fetch<People>(p.pos.id)->Title.str(), QString("Head of sales"));

        Query q(t.db(), "UPDATE People SET CompanyName = ? WHERE _id = ?");
        q.bind(1, withNul("Acme", " Ltd")).bind(2, p.pos.id);
        QVERIFY2(q.exec(), qPrintable(q.error()));
        QCOMPARE(t.db().fetch<People>(p.pos.id)->CompanyName.str(), QString("Acme Ltd"));
        // Found by the text as stored.
        QCOMPARE(t.db().select<People>("LastName = ?", {"Leeson"}).size(), 1);
    }

    // A card's quoted-printable "=00" decodes to U+0000; a CSV file with a NUL byte is not text.
    void importedNulCharacters()
    {
        test::TestContext t;
        const QString cards = t.path("cards.vcf");
        writeFile(cards,
                  "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:Lee=00son;Ann\r\n"
                  "TITLE;ENCODING=QUOTED-PRINTABLE:Head=00 of sales\r\nEND:VCARD\r\n");
        VCardImport vcards(t.db(), t.clock());
        QCOMPARE(vcards.open(cards), VCardImport::OpenResult::Opened);
        while (vcards.step() == VCardImport::Step::More) {
        }
        QVERIFY2(vcards.failures().isEmpty(), qPrintable(vcards.summary()));
        const QList<People> people = t.db().select<People>();
        QCOMPARE(people.size(), 1);
        QCOMPARE(people.first().LastName.str(), QString("Leeson"));
        QCOMPARE(people.first().Title.str(), QString("Head of sales"));

        const QString csv = t.path("people.csv");
        writeFile(csv, QByteArray("Lee\0son,Bo\r\n", 12));
        ImportRun run(t.db(), t.clock());
        QCOMPARE(run.open(csv), ImportRun::OpenResult::NotText);
        QCOMPARE(t.db().count(People::table()), 1);
    }

    // A statement the engine does not take is invalid before it runs, with the engine's reason,
    // and asking leaves an open transaction going.
    void invalidStatements_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("valid");
        QTest::newRow("select") << "SELECT LastName FROM People WHERE _id = ?" << true;
        QTest::newRow("update") << "UPDATE People SET Title = ? WHERE _id = ?" << true;
        QTest::newRow("no such field") << "SELECT NoSuchField FROM People" << false;
        QTest::newRow("no such table") << "SELECT * FROM NoSuchTable" << false;
        QTest::newRow("syntax") << "SELEC LastName FROM People" << false;
    }
    void invalidStatements()
    {
        QFETCH(QString, sql);
        QFETCH(bool, valid);
        test::TestContext t;
        Query outside(t.db(), sql);
        QCOMPARE(outside.isValid(), valid);
        QCOMPARE(outside.error().isEmpty(), valid);

        Transaction tx(t.db());
        QVERIFY(tx.isActive());
        People p{.LastName = "Before"};
        QVERIFY(t.db().insert(p));
        Query inside(t.db(), sql);
        QCOMPARE(inside.isValid(), valid);
        People q{.LastName = "After"};
        QVERIFY(t.db().insert(q));
        QVERIFY2(tx.commit(), qPrintable(tx.error()));
        QCOMPARE(t.db().count(People::table()), 2);
    }
};

QTEST_GUILESS_MAIN(TestStoreParity)
#include "tst_storeparity.moc"
