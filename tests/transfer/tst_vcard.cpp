/*
 * Checks the conversion between vCard bytes and records with no database or window. Most reading
 * cases are rows of a table: reads() wraps each body in a card, reads it and compares the named
 * fields with the expected text. The remaining tests cover extra phones, damaged input, line
 * folding, and cards written by VCardWriter and read back by VCardReader.
 */
#include "data/Records.h"
#include "platform/DateTime.h"
#include "transfer/VCardReader.h"
#include "transfer/VCardWriter.h"

#include <QTest>

using namespace kenby;

namespace {

// Finds a field by its name in the field table and returns its value as text. An unknown name
// gives a text naming it, so a typing slip in a table row fails with a readable message.
QString field(const People& p, const QString& name)
{
    for (const auto& f : People::fields()) {
        if (f.info.name == name)
            return f.get(p).toString();
    }
    return QStringLiteral("<no field %1>").arg(name);
}

// Bodies are written with bare \n, and each becomes CRLF here. A body must end in \n, or END:VCARD
// would run on from its last line.
QByteArray card(const char* version, const QByteArray& body)
{
    QByteArray lines = body;
    lines.replace("\n", "\r\n");
    return QByteArray("BEGIN:VCARD\r\nVERSION:") + version + "\r\n" + lines + "END:VCARD\r\n";
}

// Gives a date in the form field() returns for a date field: the day number as decimal text.
QString date(int m, int d, int y)
{
    return QString::number(Dates::fromMdy(m, d, y));
}

} // namespace

class TestVCard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The name column lists fields separated by commas, and expected holds their values in the
    // same order, joined with bars. An empty field therefore shows as two bars together or as a
    // bar at the end.
    void reads_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");

        // The parts come as family, given, middle, prefix and suffix. The middle field takes just
        // an initial, so "Quincy Q" becomes Q; the next row shows where the full name goes.
        QTest::newRow("N parts") << QByteArray("3.0") << QByteArray("N:Doe;Jane;Quincy Q;Dr.;Jr.\n")
                                 << "LastName,FirstName,MiddleIntial,NamePrefix,NameSuffix"
                                 << "Doe|Jane|Q|Dr.|Jr.";
        QTest::newRow("middle name kept in notes")
            << QByteArray("3.0") << QByteArray("N:Doe;Jane;Quincy;;\n") << "Memo"
            << "Middle name: Quincy";
        // An N with nothing but separators counts as no name. FN is then split at its last space,
        // so "Mary Ann" stays together as the first name.
        QTest::newRow("FN when N is empty")
            << QByteArray("3.0") << QByteArray("N:;;;;\nFN:Mary Ann Smith\n")
            << "FirstName,LastName"
            << "Mary Ann|Smith";
        // An escaped semicolon must not end the name part, so unescaping comes after the split. An
        // escape with no meaning, as in C:\x, keeps its backslash.
        QTest::newRow("escapes") << QByteArray("3.0")
                                 << QByteArray("N:O\\;Neil\\, Sr.;Bob\nNOTE:a\\nb\\\\c\\,d C:\\x\n")
                                 << "LastName,Memo"
                                 << "O;Neil, Sr.|a\nb\\c,d C:\\x";
        // The first fold falls between the two bytes of ü, so lines have to be joined as bytes
        // before UTF-8 is decoded. The second fold uses a tab in place of a space.
        QTest::newRow("folded inside a multi-byte neighbourhood")
            << QByteArray("4.0") << QByteArray("N:M\xc3\n \xbcller;J\xc3\xbc\n\trgen\n")
            << "LastName,FirstName" << QString::fromUtf8("Müller|Jürgen");
        // An = at the end of a line joins the next one, which has no leading blank to show that it
        // continues. The encoded =0D=0A is part of the text and stays a CR LF pair in the memo.
        QTest::newRow("2.1 quoted-printable UTF-8 with soft breaks")
            << QByteArray("2.1")
            << QByteArray("N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Gr=C3=BC=\nn;Zo=C3=AB\n"
                          "NOTE;ENCODING=QUOTED-PRINTABLE:line one=0D=0Aline =\ntwo\n")
            << "LastName,FirstName,Memo" << QString::fromUtf8("Grün|Zoë|line one\r\nline two");
        // The encoding is given as a bare parameter without ENCODING=. E7 and E9 are single
        // Latin-1 bytes and would not be valid as UTF-8.
        QTest::newRow("2.1 quoted-printable Latin-1")
            << QByteArray("2.1")
            << QByteArray("N;CHARSET=ISO-8859-1;QUOTED-PRINTABLE:Fran=E7ois;Ren=E9\n")
            << "LastName,FirstName" << QString::fromUtf8("François|René");
        // The first unit fills the department; further units have no field and go to the memo
        // under a label.
        QTest::newRow("ORG and TITLE")
            << QByteArray("3.0") << QByteArray("ORG:Acme\\, Inc.;Sales;West\nTITLE:Manager\n")
            << "CompanyName,CoDepartment,Title,Memo"
            << "Acme, Inc.|Sales|Manager|Organization unit: West";
        // The extended part, Suite 5, is placed before the street lines, and the \n inside the
        // street starts a new line. So the three company lines are Suite 5, 9 Main St and Floor 2.
        QTest::newRow("addresses by type, 2.1 bare types")
            << QByteArray("2.1")
            << QByteArray("ADR;HOME:;;1 Elm St;Springfield;IL;62701;USA\n"
                          "ADR;WORK;PREF:;Suite 5;9 Main St\\nFloor 2;Chicago;IL;60601;USA\n")
            << "HomeAddress,HomeCity,HomeState,HomeZipCode,CompanyAddress,CompanyAddress2,"
               "CompanyAddress3,CompanyCity"
            << "1 Elm St|Springfield|IL|62701|Suite 5|9 Main St|Floor 2|Chicago";
        // The untyped address has already taken the company fields, so the one marked work goes to
        // the memo as a whole. It does not spill into the home fields, which stay empty.
        QTest::newRow("untyped address is the company's; second of a kind to notes")
            << QByteArray("3.0")
            << QByteArray("ADR:;;5 Oak Rd;Austin;TX;73301;\nADR;TYPE=work:;;7 Pine;Dallas;TX;;\n")
            << "CompanyAddress,CompanyCity,HomeAddress,Memo"
            << "5 Oak Rd|Austin||Address (work): 7 Pine, Dallas, TX";
        // Ontario has a code and becomes ON. Rhône has none, so the state stays empty and the full
        // address is kept in the memo, while the city is still stored in its own field.
        QTest::newRow("region written out")
            << QByteArray("3.0")
            << QByteArray("ADR;TYPE=HOME:;;1 Bay St;Toronto;Ontario;M5J 2N8;Canada\n"
                          "ADR;TYPE=WORK:;;2 Rue;Lyon;Rh\xc3\xb4ne;69000;France\n")
            << "HomeState,CompanyState,CompanyCity,Memo"
            << QString::fromUtf8("ON||Lyon|Address (work): 2 Rue, Lyon, Rhône, 69000, France");
        // The "x42" is split off as the extension. The pager and the home fax have no field of
        // their own, yet the memo stays empty: they become extra phones, as extraPhones() shows.
        QTest::newRow("phones") << QByteArray("3.0")
                                << QByteArray(
                                       "TEL;TYPE=WORK,VOICE:555-0100 x42\nTEL;TYPE=CELL:555-0101\n"
                                       "TEL;TYPE=WORK,FAX:555-0102\nTEL;TYPE=HOME:555-0103\n"
                                       "TEL;TYPE=PAGER:555-0104\nTEL;TYPE=HOME,FAX:555-0105\n")
                                << "OfficePhone,OfficeExtn,MobilePhone,OfficeFax,HomePhone,Memo"
                                << "555-0100|42|555-0101|555-0102|555-0103|";
        // The tel: scheme is dropped and ext=7 becomes the extension. The quotes hold two types in
        // one parameter value.
        QTest::newRow("4.0 tel uri")
            << QByteArray("4.0")
            << QByteArray("TEL;VALUE=uri;TYPE=\"work,voice\":tel:+1-555-0100;ext=7\n")
            << "OfficePhone,OfficeExtn"
            << "+1-555-0100|7";
        // The URL stands first in the card but does not take the second address field: e-mail
        // addresses have first call on both fields. The third address and the URL go to the memo.
        QTest::newRow("e-mail, url")
            << QByteArray("3.0")
            << QByteArray("URL:https://example.org/\nEMAIL;TYPE=INTERNET:a@example.org\n"
                          "EMAIL:b@example.org\nEMAIL:c@example.org\n")
            << "EmailAddress,Email2,Memo"
            << "a@example.org|b@example.org|E-mail: c@example.org\nWeb page: https://example.org/";
        QTest::newRow("url into the free alternate")
            << QByteArray("3.0") << QByteArray("EMAIL:a@example.org\nURL:https://example.org/\n")
            << "Email2"
            << "https://example.org/";
        QTest::newRow("birthdays")
            << QByteArray("4.0") << QByteArray("BDAY:19700405\n") << "Birthday" << date(4, 5, 1970);
        QTest::newRow("birthday with dashes and time")
            << QByteArray("3.0") << QByteArray("BDAY:1970-04-05T00:00:00Z\n") << "Birthday"
            << date(4, 5, 1970);
        // A birthday without a year is stored under 1904, a leap year, so that February 29 remains
        // a real date.
        QTest::newRow("year-less --MMDD")
            << QByteArray("4.0") << QByteArray("BDAY:--0229\n") << "Birthday" << date(2, 29, 1904);
        QTest::newRow("year-less --MM-DD") << QByteArray("3.0") << QByteArray("BDAY:--12-31\n")
                                           << "Birthday" << date(12, 31, 1904);
        // 0 is the value of a date that is not set; the text itself is kept in the memo.
        QTest::newRow("unreadable date kept in notes")
            << QByteArray("4.0") << QByteArray("BDAY;VALUE=text:circa 1800\n") << "Birthday,Memo"
            << "0|Birthday: circa 1800";
        // Two properties carry the same date. The second adds nothing, not even a memo line, hence
        // the bar at the end.
        QTest::newRow("anniversary vendor forms, the same date once")
            << QByteArray("3.0")
            << QByteArray("X-MS-ANNIVERSARY:2001-06-09\nX-EVOLUTION-ANNIVERSARY:2001-06-09\n")
            << "Anniversary,Memo" << date(6, 9, 2001) + QStringLiteral("|");
        QTest::newRow("spouse forms")
            << QByteArray("4.0") << QByteArray("RELATED;TYPE=spouse;VALUE=text:Pat\n")
            << "SpouseName"
            << "Pat";
        QTest::newRow("spouse X-MS")
            << QByteArray("2.1") << QByteArray("X-MS-SPOUSE:Chris\n") << "SpouseName"
            << "Chris";
        // The first category fills the field and the rest go to the memo. The escaped comma keeps
        // "Work,Home" as one category.
        QTest::newRow("categories")
            << QByteArray("3.0") << QByteArray("CATEGORIES:Golf,Work\\,Home,VIP\n")
            << "Category,Memo"
            << "Golf|Categories: Work,Home, VIP";
        // The base64 lines carry no leading blank; the empty line ends them. If they were not
        // skipped up to there, they would be reported as lines without a property, and reads()
        // allows no problems.
        QTest::newRow("photo skipped, 2.1 base64 body")
            << QByteArray("2.1")
            << QByteArray("PHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQSkZJRgABAQ\nAAAQABAAD/2wBDAA\n\n"
                          "N:Lee;Ann\n")
            << "LastName,Memo"
            << "Lee|";
        QTest::newRow("photo skipped, 3.0 and 4.0")
            << QByteArray("4.0")
            << QByteArray(
                   "PHOTO:data:image/png;base64,iVBORw0KGgo=\nLOGO;ENCODING=b:AAAA\nN:Lee;Ann\n")
            << "LastName,Memo"
            << "Lee|";
        // The title field takes 40 characters, which cuts the text after "Opera". The full title
        // goes to the memo, so nothing is lost.
        QTest::newRow("unmapped values and overflow to notes")
            << QByteArray("3.0")
            << QByteArray("NICKNAME:Bobby\nIMPP:xmpp:bob@example.org\n"
                          "TITLE:Senior Vice President of Worldwide Operations\n")
            << "Title,Memo"
            << "Senior Vice President of Worldwide Opera|Nickname: Bobby\nInstant messaging: "
               "xmpp:bob@example.org\nTitle: Senior Vice President of Worldwide Operations";
        // The group prefix before the dot and the lower-case parameter name must not keep the
        // property from being recognised.
        QTest::newRow("grouped property")
            << QByteArray("3.0") << QByteArray("item1.EMAIL;type=INTERNET:g@example.org\n")
            << "EmailAddress"
            << "g@example.org";
        // The label sharing a group name decides what the value is, and it comes after the value.
        // A value can therefore be placed only once its group has been read. Sister has no field,
        // so it becomes a labelled memo line.
        QTest::newRow("labels of groups")
            << QByteArray("3.0")
            << QByteArray(
                   "item1.X-ABDATE;type=pref:2001-06-09\nitem1.X-ABLabel:_$!<Anniversary>!$_\n"
                   "item2.X-ABRELATEDNAMES:Pat\nitem2.X-ABLabel:_$!<Spouse>!$_\n"
                   "item3.X-ABRELATEDNAMES:Kim\nitem3.X-ABLabel:_$!<Sister>!$_\n")
            << "Anniversary,SpouseName,Memo"
            << date(6, 9, 2001) + QStringLiteral("|Pat|Sister: Kim");
        // NOTE comes second in the card but first in the memo: the person's own text leads, and
        // the labelled extras follow.
        QTest::newRow("notes first, then extras")
            << QByteArray("3.0") << QByteArray("ROLE:Chair\nNOTE:met at the fair\n") << "Memo"
            << "met at the fair\nRole: Chair";
    }

    void reads()
    {
        QFETCH(QByteArray, version);
        QFETCH(QByteArray, body);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const auto out = VCardReader::read(card(version.constData(), body));
        // Checked for every row of the table, so a property that is skipped or sent to the memo
        // must not count as a problem.
        QCOMPARE(out.problems, QStringList());
        QCOMPARE(out.people.size(), 1);
        QStringList got;
        for (const QString& n : name.split(QLatin1Char(',')))
            got.append(field(out.people.first(), n));
        QCOMPARE(got.join(QLatin1Char('|')), expected);
    }

    // Phones beyond the four fields become extra phones described by their type; our own
    // descriptions come back as they were.
    void extraPhones()
    {
        const auto out = VCardReader::read(card("3.0", "TEL;TYPE=PAGER:555-0104\n"
                                                       "TEL;TYPE=HOME,FAX:555-0105 x7\n"
                                                       "TEL;TYPE=CELL:1\nTEL;TYPE=CELL:2\n"
                                                       "TEL;X-KENBY-LABEL=\"Lake house\":3\n"));
        // phones runs parallel to people: one list for each person read.
        QCOMPARE(out.phones.size(), 1);
        QStringList got;
        for (const Phones& ph : out.phones.first())
            got << ph.PhoneDescription.str() + QLatin1Char('=') + ph.PhoneNumber.str() +
                       QLatin1Char('/') + QString::number(ph.Extn);
        // The first CELL number fills MobilePhone, so only the second appears here. The order is
        // that of the card, x7 becomes the extension, and the label parameter is used word for
        // word.
        QCOMPARE(got, QStringList({QStringLiteral("Pager=555-0104/0"),
                                   QStringLiteral("Fax, home=555-0105/7"),
                                   QStringLiteral("Cell=2/0"), QStringLiteral("Lake house=3/0")}));
        QCOMPARE(out.people.first().MobilePhone.str(), QStringLiteral("1"));

        QList<Phones> phones = out.phones.first();
        const auto back = VCardReader::read(
            VCardWriter::card(out.people.first(), VCardWriter::Version::V4, phones));
        // Whole records are compared, so the description, number and extension must each survive
        // writing and reading.
        QCOMPARE(back.phones.first(), phones);
    }

    // Several cards, damaged lines reported and passed over, a nested card and a missing end.
    void damagedFile()
    {
        const QByteArray data = "junk before\r\n"
                                "BEGIN:VCARD\r\nVERSION:3.0\r\nN:One;A\r\nno colon here\r\n"
                                "AGENT:\r\nBEGIN:VCARD\r\nN:Agent;X\r\nEND:VCARD\r\nEND:VCARD\r\n"
                                "\r\nbegin:vcard\r\nversion:2.1\r\nn:Two;B\r\n";
        const auto out = VCardReader::read(data);
        QCOMPARE(out.people.size(), 2);
        QCOMPARE(out.people[0].LastName.str(), QStringLiteral("One"));
        QCOMPARE(out.people[1].LastName.str(), QStringLiteral("Two"));
        QCOMPARE(out.problems,
                 QStringList({QStringLiteral("line 1: no property (a name and a colon)"),
                              QStringLiteral("line 5: no property (a name and a colon)")}));
        QCOMPARE(out.unendedAt, 14);
    }

    void folding()
    {
        // 80 two-byte characters: every folded line is at most 75 octets and whole UTF-8.
        const QByteArray line = QByteArray("NOTE:") + QString(80, QChar(0xE9)).toUtf8();
        // The line has 5 + 160 = 165 octets. A continuation line holds at most 74 beside its
        // leading blank, so at least three lines are needed.
        const QByteArray folded = VCardWriter::fold(line);
        QByteArray unfolded;
        for (const QByteArray& l : folded.split('\n')) {
            QByteArray part = l;
            // Splitting at \n leaves the \r behind; it is taken off because the limit of 75 does
            // not count the line break.
            if (part.endsWith('\r'))
                part.chop(1);
            QVERIFY(part.size() <= 75);
            // Decoding replaces a cut character with a substitute, so the bytes come back equal
            // only if no character was split by a fold.
            QVERIFY(QString::fromUtf8(part).toUtf8() == part);
            // Exactly one blank is removed, since further ones would belong to the text.
            unfolded += part.startsWith(' ') ? part.mid(1) : part;
        }
        QCOMPARE(unfolded, line);
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("version");
        // The version travels through the table as an int and is cast back to the enum in
        // roundTrip().
        QTest::newRow("3.0") << int(VCardWriter::Version::V3);
        QTest::newRow("4.0") << int(VCardWriter::Version::V4);
    }

    void roundTrip()
    {
        QFETCH(int, version);
        People p;
        // Semicolon, comma and backslash all have a meaning in a vCard, so each must be escaped on
        // writing and restored on reading.
        p.LastName = QStringLiteral("O'Brien; Jr, the \\ 3rd");
        p.FirstName = QString::fromUtf8("Zoë");
        p.MiddleIntial = QStringLiteral("K");
        p.NamePrefix = QStringLiteral("Dr.");
        p.Title = QStringLiteral("Chief");
        p.CompanyName = QStringLiteral("Acme, Inc.");
        p.CoDepartment = QStringLiteral("R&D");
        p.Category = QStringLiteral("Clients");
        p.CompanyAddress = QStringLiteral("1 Main St");
        p.CompanyAddress2 = QStringLiteral("Suite 2");
        p.CompanyAddress3 = QStringLiteral("Floor 3");
        p.CompanyCity = QStringLiteral("Boston");
        p.CompanyState = QStringLiteral("MA");
        p.CompanyZipCode = QStringLiteral("02110");
        p.Country = QStringLiteral("USA");
        p.HomeAddress = QStringLiteral("9 Elm");
        p.HomeCity = QStringLiteral("Salem");
        p.HomeState = QStringLiteral("MA");
        p.HomeZipCode = QStringLiteral("01970");
        p.HmCountry = QStringLiteral("USA");
        p.OfficePhone = QStringLiteral("617-555-0100");
        p.OfficeExtn = QStringLiteral("12");
        p.MobilePhone = QStringLiteral("617-555-0101");
        p.OfficeFax = QStringLiteral("617-555-0102");
        p.HomePhone = QStringLiteral("978-555-0103");
        p.EmailAddress = QStringLiteral("zoe@example.org");
        // A web page shares the second address field with e-mail and must come back to the same
        // place.
        p.Email2 = QStringLiteral("https://example.org/zoe");
        // 1904 is the year that stands for none, so this date must return as the same day in 1904.
        p.Birthday = Dates::fromMdy(2, 29, 1904);
        p.Anniversary = Dates::fromMdy(6, 9, 2001);
        p.SpouseName = QStringLiteral("Sam");
        // Long enough to be folded, with characters of two, three and four bytes near the places
        // where a fold may fall.
        p.Memo = QString::fromUtf8("first line\nsecond; with, marks \\ and a long tail of "
                                   "text that goes past one folded line — ünïcödé ✓ 😀");
        p.Notes = QStringLiteral("personal");
        const QByteArray text = VCardWriter::card(p, VCardWriter::Version(version));
        // The card is read twice in a row and the second person is compared below, so anything
        // left over from the first card would show.
        const auto out =
            VCardReader::read(text + VCardWriter::card(p, VCardWriter::Version(version)));
        QCOMPARE(out.problems, QStringList());
        QCOMPARE(out.people.size(), 2);
        // Goes through the whole field table, so fields left unset above must also come back
        // unset.
        for (const auto& f : People::fields()) {
            QVERIFY2(f.get(out.people[1]) == f.get(p),
                     qPrintable(f.info.name + QStringLiteral(": ") +
                                f.get(out.people[1]).toString() + QStringLiteral(" in\n") +
                                QString::fromUtf8(text)));
        }
    }
};

// No application object is created; nothing here needs widgets or an event loop.
QTEST_APPLESS_MAIN(TestVCard)
#include "tst_vcard.moc"
