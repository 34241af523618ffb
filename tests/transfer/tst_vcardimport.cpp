/*
 * Takes vCard files through the import and into a database. The first three tests go through
 * ImportWindow::open(), which runs a card import to its end itself and returns no window, so they
 * judge by the stored rows and the recorded messages. The last one steps VCardImport directly,
 * writes the stored people out as cards again and compares both readings.
 */
#include "TestSupport.h"

#include "data/Records.h"
#include "data/Schema.h"
#include "platform/DateTime.h"
#include "transfer/ImportWindow.h"
#include "transfer/TransferFields.h"
#include "transfer/VCardImport.h"
#include "transfer/VCardReader.h"
#include "transfer/VCardWriter.h"

#include <QFile>
#include <QTest>

using namespace kenby;

namespace {

// A failed QVERIFY returns from this helper only; the calling test is marked as failed but carries
// on.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The body must end in \n so that END:VCARD starts on a line of its own.
QByteArray card(const QByteArray& body)
{
    QByteArray lines = body;
    lines.replace("\n", "\r\n");
    return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "END:VCARD\r\n";
}

} // namespace

class TestVCardImport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A file of cards chosen in the import window (recognised by its first line, whatever its
    // name) goes in under the progress window, 25 people a tick, and a summary says what came of
    // it: a note too long for the memo keeps what fits and names its person.
    void windowImportsCards()
    {
        test::TestContext t;
        QByteArray data;
        // 59 short cards plus the long one below make the 60 people expected.
        for (int i = 0; i < 59; ++i)
            data += card("N:Person" + QByteArray::number(i) + ";Pat\n");
        // "é" is two bytes: the cut falls between characters, never inside one.
        const QString longNote = QString(4999, QLatin1Char('x')) + QString::fromUtf8("é✓tail");
        // The note has 4,999 letters, then é as character 5,000, then a tail that does not fit.
        // Counted in bytes, the limit would fall inside é. The first category, the pager and the
        // cut note are each checked below.
        data += card("N:Long;Lee\nCATEGORIES:Friends,Golf\nTEL;TYPE=PAGER:555-0104\nNOTE:" +
                     longNote.toUtf8() + "\n");
        const QString path = t.path(QStringLiteral("contacts.txt"));
        writeFile(path, data);
        t.files().answer(path);
        // No window is the normal outcome for cards, since there are no columns to assign; the
        // import has already run when open() returns.
        QVERIFY(!ImportWindow::open(t.ctx()));
        QCOMPARE(t.db().count(People::table()), 60);
        const auto lee =
            t.db().select<People>(QStringLiteral("\"LastName\" = ?1"), {QStringLiteral("Long")});
        QCOMPARE(lee.size(), 1);
        QCOMPARE(lee.first().Memo.str(), longNote.left(5000));
        QCOMPARE(lee.first().Category.str(), QStringLiteral("Friends"));
        // Only the first category becomes a Category record; Golf does not add one.
        QCOMPARE(t.db().count(Category::table()), 1);
        const auto phones = t.db().select<Phones>();
        QCOMPARE(phones.size(), 1);
        // The phone is linked by customer number, so it must carry the number of the stored person
        // and not that of the card as read.
        QCOMPARE(phones.first().CustomerNumber, lee.first().CustomerNumber);
        const QString summary = t.prompter().lastText();
        QVERIFY2(summary.startsWith(QStringLiteral("60 people added.|")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("notes of 1 person(s) were longer than 5,000 "
                                                 "characters and were cut to what fits: Lee Long")),
                 qPrintable(summary));
        QCOMPARE(t.prompter().asked().last().icon, MessageIcon::Exclamation);
    }

    // A last card with no END:VCARD is added as it stands, and the summary says so: not that
    // lines were passed over.
    void unendedLastCardIsAdded()
    {
        test::TestContext t;
        const QString path = t.path(QStringLiteral("cut.vcf"));
        writeFile(path, card("N:First;Ann\n") + "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Last;Bo\r\n");
        t.files().answer(path);
        QVERIFY(!ImportWindow::open(t.ctx()));
        QCOMPARE(t.db().count(People::table()), 2);
        QCOMPARE(t.prompter().lastText(),
                 QStringLiteral("2 people added.|The last card has no END:VCARD (line 7): it was "
                                "read up to the end of the file."));
    }

    void openFailures()
    {
        test::TestContext t;
        writeFile(t.path(QStringLiteral("empty.vcf")), {});
        writeFile(t.path(QStringLiteral("nocard.vcf")), "hello\r\n");
        // The empty file is refused and the question asked again, which uses up the second answer.
        // The file without a card then ends the attempt, so the two messages come in this order.
        t.files().answer(t.path(QStringLiteral("empty.vcf")));
        t.files().answer(t.path(QStringLiteral("nocard.vcf")));
        QVERIFY(!ImportWindow::open(t.ctx()));
        QCOMPARE(t.prompter().titles(), QStringList({QStringLiteral("Attention!"),
                                                     QStringLiteral("Cannot OPEN ") +
                                                         t.path(QStringLiteral("nocard.vcf"))}));
        QCOMPARE(t.prompter().lastText(),
                 QStringLiteral("The file holds no card (BEGIN:VCARD ... END:VCARD)."));
        QCOMPARE(t.db().count(People::table()), 0);
    }

    // vCard -> data file -> vCard: every field a card maps, and the extra phones, come back.
    void roundTripThroughDataFile()
    {
        test::TestContext t;
        // The street holds three lines for the three company address fields, the state is written
        // out in full, and the birthday has no year. The second card has only FN for a name and
        // one e-mail address more than there are fields.
        const QByteArray data =
            card("N:O'Brien;Zoë;Kay;Dr.;Jr.\nORG:Acme\\, Inc.;R&D\nTITLE:Chief\n"
                 "ADR;TYPE=WORK:;;1 Main St\\nSuite 2\\nFloor 3;Boston;MA;02110;USA\n"
                 "ADR;TYPE=HOME:;;9 Elm\\nApt 4;Salem;Massachusetts;01970;USA\n"
                 "TEL;TYPE=WORK,VOICE:617-555-0100 x12\nTEL;TYPE=CELL:617-555-0101\n"
                 "TEL;TYPE=WORK,FAX:617-555-0102\nTEL;TYPE=HOME:978-555-0103\n"
                 "TEL;TYPE=PAGER:555-0199\nEMAIL:zoe@example.org\nURL:https://example.org\n"
                 "BDAY:--02-29\nANNIVERSARY:2001-06-09\nX-MS-SPOUSE:Sam\nCATEGORIES:Clients\n"
                 "NICKNAME:Zo\nNOTE:line one\\nline two\n") +
            card("FN:Only Formatted\nEMAIL:a@b.c\nEMAIL:d@e.f\nEMAIL:third@x.y\n");
        const QString path = t.path(QStringLiteral("in.vcf"));
        writeFile(path, data);
        VCardImport import(t.db(), t.clock());
        QCOMPARE(import.open(path), VCardImport::OpenResult::Opened);
        // Each step handles at most one person here, and the loop has no body because the call in
        // its condition does the work.
        while (import.step(1) == VCardImport::Step::More) {
        }
        QCOMPARE(import.inserted(), 2);
        // The reference is the direct reading of the same bytes, so a difference found below comes
        // from storing or writing and not from the first reading.
        const VCardReader::Outcome first = VCardReader::read(data);
        const auto stored =
            t.db().select<People>({}, {}, Schema::key(QStringLiteral("PEO:KeyLastName")));
        QCOMPARE(stored.size(), 2);
        QByteArray again;
        for (const People& p : stored) {
            // Extra phones are records of their own, so they are fetched by customer number and
            // handed to the writer along with the person.
            const auto phones = t.db().select<Phones>(QStringLiteral("\"CustomerNumber\" = ?1"),
                                                      {p.CustomerNumber});
            again += VCardWriter::card(p, VCardWriter::Version::V3, phones);
        }
        const VCardReader::Outcome back = VCardReader::read(again);
        QCOMPARE(back.people.size(), 2);
        // Stored in last-name order: "O'Brien" after "Formatted".
        const People* orig[] = {&first.people[1], &first.people[0]};
        // Prefix and suffix are added by name to the transfer fields; a field outside this list is
        // not compared.
        QStringList carried = {QStringLiteral("NamePrefix"), QStringLiteral("NameSuffix")};
        for (const auto& f : TransferFields::all())
            carried.append(f.info().name);
        for (int i = 0; i < 2; ++i) {
            for (const auto& f : People::fields()) {
                if (!carried.contains(f.info.name))
                    continue;
                QVERIFY2(f.get(back.people[i]) == f.get(*orig[i]),
                         qPrintable(f.info.name + QStringLiteral(": ") +
                                    f.get(back.people[i]).toString() + QStringLiteral(" / ") +
                                    f.get(*orig[i]).toString()));
            }
        }
        // Index 1 is O'Brien, stored second by last name. Four of the five numbers went to fields
        // of the person, which leaves the pager as the only extra phone.
        QCOMPARE(back.phones[1].size(), 1);
        QCOMPARE(back.phones[1].first().PhoneNumber.str(), QStringLiteral("555-0199"));
        // Massachusetts was turned into its code on the first reading, and the code passes the
        // second reading unchanged.
        QCOMPARE(back.people[1].HomeState.str(), QStringLiteral("MA"));
        QCOMPARE(back.people[1].Birthday, Dates::fromMdy(2, 29, 1904));
    }
};

QTEST_MAIN(TestVCardImport)
#include "tst_vcardimport.moc"
