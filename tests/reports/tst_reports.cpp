/*
 * Lays out reports on people and mailing lists and checks where the texts land, in thousandths of
 * an inch, and which records are printed. CardFile fills a test database, and the globals hold the
 * selection; ReportJob turns both into pages of placed items, which the tests search by text.
 * Later tests write PDF files and read their words back with pdftotext, pass pages through a spool
 * and compare them with pages laid out directly, or work on a full disk. The selection has to be
 * set before a job starts, as the job copies it then.
 */
#include "TestSupport.h"

#include "data/Derived.h"
#include "platform/Picture.h"
#include "platform/ReportPages.h"
#include "reports/ReportJob.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportPdf.h"

#include "DiskFull.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <QTest>

using namespace kenby;

namespace {

// A card file to report on, with helpers that add people, lists and members.
struct CardFile {
    test::TestContext t;
    int next = 1;

    // Builds a record without storing it, so a test can change fields before add(). The company
    // and home addresses differ in street, city and zip code, which lets a check tell which of
    // them was printed. Derived::names() has run when the record comes back; a test that changes a
    // name part and wants the derived fields to follow has to call it again.
    People person(const QString& last, const QString& first, const QString& category = {})
    {
        People p;
        p.LastName = last;
        p.FirstName = first;
        p.CustomerNumber = next++;
        p.Category = category;
        p.CompanyName = QStringLiteral("Acme");
        p.CompanyAddress = QStringLiteral("1 Main St");
        p.CompanyCity = QStringLiteral("Springfield");
        p.CompanyState = QStringLiteral("IL");
        p.CompanyZipCode = QStringLiteral("62701");
        p.HomeAddress = QStringLiteral("9 Elm Rd");
        p.HomeCity = QStringLiteral("Shelbyville");
        p.HomeState = QStringLiteral("IL");
        p.HomeZipCode = QStringLiteral("62565");
        p.DefaultAddress = QStringLiteral("Company");
        Derived::names(p);
        return p;
    }
    People add(People p)
    {
        // A failed insert stops the whole run with qFatal(), because QVERIFY returns without a
        // value and cannot stand in a function that gives one back.
        if (!t.db().insert(p))
            qFatal("insert failed");
        return p;
    }
    People add(const QString& last, const QString& first, const QString& category = {})
    {
        return add(person(last, first, category));
    }
    void list(const QString& name)
    {
        List l;
        l.ListName = name;
        QVERIFY(t.db().insert(l));
    }
    void member(const QString& listName, const People& p)
    {
        Members m;
        m.ListName = listName;
        m.CustomerNum = p.CustomerNumber;
        m.LastName = p.LastName;
        m.FirstName = p.FirstName;
        QVERIFY(t.db().insert(m));
    }
    void category(const QString& name)
    {
        Category c;
        c.Category = name;
        QVERIFY(t.db().insert(c));
    }
    // A list of n members named Member001, Member002, ...
    void listOf(const QString& name, int n)
    {
        // Numbers are padded to three digits so that sorting by name gives the order of insertion:
        // Member002 comes before Member010, where Member2 would come after Member10.
        list(name);
        for (int i = 1; i <= n; ++i)
            member(name, add(QStringLiteral("Member%1").arg(i, 3, 10, QLatin1Char('0')),
                             QStringLiteral("Pat")));
    }
    // An unknown procedure, a run that fails and a selection without records all come back as an
    // empty list. emptySelectionsHaveNoRecords needs to tell them apart and so makes its own job.
    QList<ReportPage> run(const QString& procedure)
    {
        auto job = ReportJob::create(procedure, t.ctx());
        if (!job || !job->runToEnd())
            return {};
        return job->takePages();
    }
};

// Copies the matching items in layout order, so the results can be indexed as first label, second
// label and so on, and outlive the page.
QList<PlacedItem> textsStarting(const ReportPage& page, const QString& start)
{
    QList<PlacedItem> out;
    for (const PlacedItem& i : page.items)
        if (i.kind == ReportItemKind::Text && i.text.startsWith(start))
            out << i;
    return out;
}

// Matches the whole text and gives the first hit, or null. The pointer goes into page.items, so it
// is good only as long as that page exists and its items are not changed.
const PlacedItem* findText(const ReportPage& page, const QString& text)
{
    for (const PlacedItem& i : page.items)
        if (i.kind == ReportItemKind::Text && i.text == text)
            return &i;
    return nullptr;
}

} // namespace

class TestReports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void labelSheetsFillAcrossThenDown_data();
    void labelSheetsFillAcrossThenDown();
    void labelLinesSitWhereTheSheetNeedsThem_data();
    void labelLinesSitWhereTheSheetNeedsThem();
    void nudgeMovesEveryLabel();
    void emptySelectionsHaveNoRecords_data();
    void emptySelectionsHaveNoRecords();
    void labelsFollowTheMembersNames();
    void listNameMatchesAsTheKeyDoes();
    void cardsPerPage_data();
    void cardsPerPage();
    void categoryReportJoinsPeopleToEveryCategory();
    void detailedReportsPrintOneGroupHeader();
    void oneNameComposesItsLines();
    void longMemoGrowsTheCardAcrossPages();
    void memoLinesKeepLeadingSpaces_data();
    void memoLinesKeepLeadingSpaces();
    void pageFooterShowsDateAndPageNumber();
    void emailIsCutAtFifty();
    void runCopiesTheSelectionWhenItStarts();
    void everyReportWritesItsWordsInPlace();
    void chineseAndJapaneseNamesPrintInTheirGlyphs();
    void spooledPagesAreTheLaidOutPages_data();
    void spooledPagesAreTheLaidOutPages();
    void fullDiskKeepsWhatWasThere();
};

void TestReports::labelSheetsFillAcrossThenDown_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<int>("members");
    QTest::addColumn<int>("firstPage");
    QTest::addColumn<int>("secondPage");
    QTest::addColumn<QPoint>("topLeftName"); // the first name box on page 2
    // One member more than a sheet holds: 3 across by 10 down gives 30 labels, 2 across by 5 down
    // gives 10. The point is the name's place in a cell plus the 500 above the first row: 135 +
    // 500 = 635 and 396 + 500 = 896.
    QTest::newRow("5160: 31") << "Print5160CoLabels" << 31 << 30 << 1 << QPoint(281, 635);
    QTest::newRow("5163: 11") << "Print5163HmLabels" << 11 << 10 << 1 << QPoint(469, 896);
}

void TestReports::labelSheetsFillAcrossThenDown()
{
    QFETCH(QString, procedure);
    QFETCH(int, members);
    QFETCH(int, firstPage);
    QFETCH(int, secondPage);
    QFETCH(QPoint, topLeftName);
    CardFile f;
    f.listOf(QStringLiteral("Xmas"), members);
    f.t.ctx().globals.ListNameVar1 = "Xmas";
    const QList<ReportPage> pages = f.run(procedure);
    QCOMPARE(pages.size(), 2);
    const QList<PlacedItem> one = textsStarting(pages[0], QStringLiteral("Pat Member"));
    QCOMPARE(one.size(), firstPage);
    const QList<PlacedItem> two = textsStarting(pages[1], QStringLiteral("Pat Member"));
    QCOMPARE(two.size(), secondPage);
    QCOMPARE(two.first().rect.topLeft(), topLeftName);
    // The label alone on page 2 has to be the last member, Member031 or Member011. Together with
    // the counts this shows that none was skipped or printed twice at the page break.
    QCOMPARE(two.first().text, QStringLiteral("Pat Member%1").arg(members, 3, 10, QChar(u'0')));
    // Across first: the second label sits one cell to the right of the first, same row.
    QCOMPARE(one[1].rect.y(), one[0].rect.y());
    // The cells fill the paper's width of 8500: 3 x 2833 = 8499 and 2 x 4250 = 8500.
    const int cell = procedure.contains(QLatin1String("5160")) ? 2833 : 4250;
    QCOMPARE(one[1].rect.x() - one[0].rect.x(), cell);
    // Every label stays inside its cell.
    const int across = procedure.contains(QLatin1String("5160")) ? 3 : 2;
    for (const PlacedItem& i : pages[0].items)
        QVERIFY2(i.rect.right() < across * cell && i.rect.bottom() < 10500, qPrintable(i.text));
}

void TestReports::labelLinesSitWhereTheSheetNeedsThem_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QString>("prefix");      // the address lines printed
    QTest::addColumn<QList<QPoint>>("lines"); // name, then lines 1.., relative to the first cell
    QTest::addColumn<bool>("title");
    // Index 0 is the name and index n is address line n. Six points therefore mean a label with
    // five address lines.
    const QList<QPoint> co5160 = {{281, 135}, {281, 250}, {281, 375},
                                  {281, 500}, {281, 625}, {281, 760}};
    QList<QPoint> hm5160 = co5160;
    hm5160[4].setX(292);
    QTest::newRow("5160 company") << "Print5160CoLabels"
                                  << "Co" << co5160 << false;
    QTest::newRow("5160 home") << "Print5160HmLabels"
                               << "Hm" << hm5160 << false;
    QTest::newRow("5160 default") << "Print5160DefLabels"
                                  << "Df" << hm5160 << false;
    QTest::newRow("5163 company") << "Print5163CoLabels"
                                  << "Co" << QList<QPoint>{{469, 344},  {469, 719},  {469, 906},
                                                           {469, 1094}, {469, 1281}, {469, 1458},
                                                           {469, 1625}}
                                  << true;
    QTest::newRow("5163 home") << "Print5163HmLabels"
                               << "Hm"
                               << QList<QPoint>{{469, 396},  {469, 563},  {469, 750}, {469, 938},
                                                {469, 1125}, {469, 1302}, {469, 1479}}
                               << false;
    QTest::newRow("5163 default") << "Print5163DefLabels"
                                  << "Df"
                                  << QList<QPoint>{{469, 417},  {469, 594},  {469, 781}, {469, 969},
                                                   {469, 1156}, {469, 1323}, {469, 1500}}
                                  << false;
}

void TestReports::labelLinesSitWhereTheSheetNeedsThem()
{
    QFETCH(QString, procedure);
    QFETCH(QString, prefix);
    QFETCH(QList<QPoint>, lines);
    QFETCH(bool, title);
    CardFile f;
    People p = f.person(QStringLiteral("Lee"), QStringLiteral("Ann"));
    p.Title = "Director";
    // Six lines of each address, so a missing or extra line shows.
    Text<50>* co[] = {&p.CompanyLine1, &p.CompanyLine2, &p.CompanyLine3,
                      &p.CompanyLine4, &p.CompanyLine5, &p.CompanyLine6};
    Text<50>* hm[] = {&p.HomeLine1, &p.HomeLine2, &p.HomeLine3,
                      &p.HomeLine4, &p.HomeLine5, &p.HomeLine6};
    Text<50>* df[] = {&p.DefaultLine1, &p.DefaultLine2, &p.DefaultLine3,
                      &p.DefaultLine4, &p.DefaultLine5, &p.DefaultLine6};
    for (int i = 0; i < 6; ++i) {
        *co[i] = QStringLiteral("Co line %1").arg(i + 1);
        *hm[i] = QStringLiteral("Hm line %1").arg(i + 1);
        *df[i] = QStringLiteral("Df line %1").arg(i + 1);
    }
    f.add(p);
    f.list(QStringLiteral("Xmas"));
    f.member(QStringLiteral("Xmas"), p);
    f.t.ctx().globals.ListNameVar1 = "Xmas";
    const QList<ReportPage> pages = f.run(procedure);
    QCOMPARE(pages.size(), 1);
    const ReportPage& page = pages[0];
    const QPoint cell(0, 500);
    const PlacedItem* name = findText(page, QStringLiteral("Ann Lee"));
    QVERIFY(name);
    QCOMPARE(name->rect.topLeft(), cell + lines[0]);
    QVERIFY(name->font.bold);
    const int printed = int(lines.size()) - 1;
    for (int n = 1; n <= 6; ++n) {
        const PlacedItem* line = findText(page, prefix + QStringLiteral(" line %1").arg(n));
        if (n > printed) {
            QVERIFY2(!line, "line 6 printed on a 5160 label");
            continue;
        }
        QVERIFY(line);
        QCOMPARE(line->rect.topLeft(), cell + lines[n]);
    }
    // The title is printed by the 5163 company labels alone; for the other rows the pointer has to
    // be null.
    const PlacedItem* t = findText(page, QStringLiteral("Director"));
    QCOMPARE(t != nullptr, title);
    if (t)
        QCOMPARE(t->rect.topLeft(), cell + QPoint(469, 531));
    // No other address kind leaks onto the label.
    for (const char* other : {"Co line", "Hm line", "Df line"})
        if (prefix != QLatin1String(other).left(2))
            QVERIFY(textsStarting(page, QLatin1String(other)).isEmpty());
}

void TestReports::nudgeMovesEveryLabel()
{
    CardFile f;
    f.listOf(QStringLiteral("Xmas"), 4);
    f.t.ctx().globals.ListNameVar1 = "Xmas";
    f.t.ctx().globals.VarHorizRpt1 = 100;
    f.t.ctx().globals.VarVertRpt1 = -100;
    const QList<ReportPage> pages = f.run(QStringLiteral("Print5160CoLabels"));
    QCOMPARE(pages.size(), 1);
    const QList<PlacedItem> names = textsStarting(pages[0], QStringLiteral("Pat Member"));
    QCOMPARE(names.size(), 4);
    // The name's usual corner is (281, 635), moved here by 100 across and -100 down. The fourth
    // label starts the second row, 1000 lower, at 1535.
    QCOMPARE(names[0].rect.topLeft(), QPoint(381, 535));
    QCOMPARE(names[1].rect.topLeft(), QPoint(381 + 2833, 535));
    QCOMPARE(names[3].rect.topLeft(), QPoint(381, 1535));
    // The listings are never nudged.
    const QList<ReportPage> phones = f.run(QStringLiteral("PhoneListAll"));
    QCOMPARE(textsStarting(phones[0], QStringLiteral("Pat Member"))[0].rect.topLeft(),
             QPoint(604 + 63, 896 + 21));
}

void TestReports::emptySelectionsHaveNoRecords_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("category");
    QTest::addColumn<int>("person");
    // The rows cover three kinds of empty: nothing selected, a name or number that does not exist,
    // and a list that exists without members.
    QTest::newRow("labels, blank list") << "Print5160CoLabels"
                                        << ""
                                        << "" << 0;
    QTest::newRow("labels, no such list") << "Print5163DefLabels"
                                          << "Nope"
                                          << "" << 0;
    QTest::newRow("labels, empty list") << "Print5160HmLabels"
                                        << "Empty"
                                        << "" << 0;
    QTest::newRow("phone list, blank list") << "PrintCustomPhoneList1"
                                            << ""
                                            << "" << 0;
    QTest::newRow("details, blank list") << "PrintDetailedInfoByMailList"
                                         << ""
                                         << "" << 0;
    QTest::newRow("details, blank category") << "PrintDetailedInfoByCat"
                                             << ""
                                             << "" << 0;
    QTest::newRow("details, no such category") << "PrintDetailedInfoByCat"
                                               << ""
                                               << "Nope" << 0;
    QTest::newRow("one name, none") << "OneNameRept"
                                    << ""
                                    << "" << 0;
    QTest::newRow("one name, missing") << "OneNameRept"
                                       << ""
                                       << "" << 999;
}

void TestReports::emptySelectionsHaveNoRecords()
{
    QFETCH(QString, procedure);
    QFETCH(QString, list);
    QFETCH(QString, category);
    QFETCH(int, person);
    CardFile f;
    f.list(QStringLiteral("Empty"));
    // If a blank category were taken as a value to match, this person would be printed and the
    // blank category row would count one record. In the same way a blank list name must not mean
    // everyone.
    f.add(QStringLiteral("Blank"), QStringLiteral("Category")); // blank category, in no list
    f.t.ctx().globals.ListNameVar1 = list;
    f.t.ctx().globals.VarCategory1 = category;
    f.t.ctx().globals.VarReptRecord = person;
    auto job = ReportJob::create(procedure, f.t.ctx());
    QVERIFY(job);
    // Having nothing to print is no failure: the run ends well, with zero records and no page, not
    // even one with headers.
    QVERIFY(job->runToEnd());
    QCOMPARE(job->records(), 0);
    QVERIFY(job->pages().isEmpty());
}

// Labels follow last name, then first name, without regard to case. The members go in as Zed,
// adams, Adams; an order by character code would put Amy Zed between the other two, as capital
// letters come before small ones.
void TestReports::labelsFollowTheMembersNames()
{
    CardFile f;
    f.list(QStringLiteral("Club"));
    for (const auto& [last, first] : {std::pair{"Zed", "Amy"}, {"adams", "Bob"}, {"Adams", "Al"}})
        f.member(QStringLiteral("Club"),
                 f.add(QString::fromLatin1(last), QString::fromLatin1(first)));
    f.t.ctx().globals.ListNameVar1 = "Club";
    const QList<ReportPage> pages = f.run(QStringLiteral("Print5163CoLabels"));
    QCOMPARE(pages.size(), 1);
    QStringList names;
    for (const PlacedItem& i : pages[0].items)
        if (i.font.bold)
            names << i.text;
    QCOMPARE(names, QStringList({"Al Adams", "Bob adams", "Amy Zed"}));
}

void TestReports::listNameMatchesAsTheKeyDoes()
{
    // The custom reports window accepts "club" for the list "Club" (its key finds it), so the
    // report must print that list rather than say it has no records.
    CardFile f;
    f.listOf(QStringLiteral("Club"), 2);
    f.t.ctx().globals.ListNameVar1 = "club";
    QCOMPARE(
        textsStarting(f.run(QStringLiteral("Print5160DefLabels"))[0], QStringLiteral("Pat Member"))
            .size(),
        2);
}

void TestReports::cardsPerPage_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<int>("people");
    QTest::addColumn<int>("perPage");
    // The numbers leave a last page with a single card: 7 = 3 + 3 + 1, 4 = 3 + 1, 15 = 14 + 1 and
    // 29 = 14 + 14 + 1.
    QTest::newRow("address cards") << "PrintInfoByLName" << 7 << 3;
    QTest::newRow("by company") << "PrintByCompany" << 4 << 3;
    QTest::newRow("phone cards") << "PhoneListAll" << 15 << 14;
    QTest::newRow("list phone cards") << "PrintCustomPhoneList1" << 29 << 14;
}

void TestReports::cardsPerPage()
{
    QFETCH(QString, procedure);
    QFETCH(int, people);
    QFETCH(int, perPage);
    CardFile f;
    f.listOf(QStringLiteral("Xmas"), people);
    f.t.ctx().globals.ListNameVar1 = "Xmas";
    const QList<ReportPage> pages = f.run(procedure);
    const int expectedPages = (people + perPage - 1) / perPage;
    QCOMPARE(pages.size(), expectedPages);
    int seen = 0;
    for (const ReportPage& page : pages) {
        const int here = int(textsStarting(page, QStringLiteral("Pat Member")).size());
        // Each page but the last has to be full, so a card that moved to the next page too early
        // fails here even if the page count is right.
        QCOMPARE(here, std::min(perPage, people - seen));
        seen += here;
        // Page header and footer on every page; every item on the paper.
        QVERIFY(findText(page, QStringLiteral("Kenby")) ||
                findText(page, QStringLiteral("Kenby       Phone List:")));
        for (const PlacedItem& i : page.items)
            QVERIFY(QRect(0, 0, 8500, 11000).contains(i.rect));
    }
    QCOMPARE(seen, people);
    if (procedure == QLatin1String("PrintCustomPhoneList1"))
        QVERIFY(findText(pages[0], QStringLiteral("Xmas")));
    if (procedure.contains(QLatin1String("Phone"))) {
        // Two cards side by side.
        const QList<PlacedItem> names = textsStarting(pages[0], QStringLiteral("Pat Member"));
        QCOMPARE(names[1].rect.x() - names[0].rect.x(), 3646);
        QCOMPARE(names[1].rect.y(), names[0].rect.y());
    }
}

void TestReports::categoryReportJoinsPeopleToEveryCategory()
{
    CardFile f;
    f.category(QStringLiteral("Alone"));
    f.category(QStringLiteral("Friends"));
    // Four people try the join: Ann matches in full, Bob by a category that differs in case, Cy
    // has a category without a record and Di has none. The first two are printed.
    f.add(QStringLiteral("Young"), QStringLiteral("Ann"), QStringLiteral("Friends"));
    f.add(QStringLiteral("Old"), QStringLiteral("Bob"), QStringLiteral("friends"));
    f.add(QStringLiteral("Lost"), QStringLiteral("Cy"), QStringLiteral("Missing"));
    f.add(QStringLiteral("None"), QStringLiteral("Di"));
    const QList<ReportPage> pages = f.run(QStringLiteral("PrintByCategoryNm"));
    QCOMPARE(pages.size(), 1);
    const ReportPage& page = pages[0];
    QCOMPARE(textsStarting(page, QStringLiteral("Category:")).size(), 2);
    const PlacedItem* alone = findText(page, QStringLiteral("Alone"));
    const PlacedItem* friends = findText(page, QStringLiteral("Friends"));
    QVERIFY(alone && friends);
    const PlacedItem* bob = findText(page, QStringLiteral("Bob Old"));
    const PlacedItem* ann = findText(page, QStringLiteral("Ann Young"));
    QVERIFY(bob && ann);
    QVERIFY(alone->rect.y() < friends->rect.y());
    // Within the category the order is by last name, Old before Young, not the order of insertion.
    QVERIFY(friends->rect.y() < bob->rect.y() && bob->rect.y() < ann->rect.y());
    QVERIFY(!findText(page, QStringLiteral("Cy Lost")));
    QVERIFY(!findText(page, QStringLiteral("Di None")));
    // "Alone" gets one blank card: its captions, no fields, between the two group headers.
    int blankCards = 0;
    // A card carries the caption "Home Address:" whether it is filled or not. One found below the
    // heading Alone and above Friends is thus the card of a category without people.
    for (const PlacedItem& i : textsStarting(page, QStringLiteral("Home Address:")))
        if (i.rect.y() > alone->rect.y() && i.rect.y() < friends->rect.y())
            ++blankCards;
    QCOMPARE(blankCards, 1);
    // Group header 260 high, then the card; group footer line after the category's last card.
    QCOMPARE(alone->rect.topLeft(), QPoint(729 + 844, 938 + 42));
}

void TestReports::detailedReportsPrintOneGroupHeader()
{
    CardFile f;
    f.category(QStringLiteral("Friends"));
    f.listOf(QStringLiteral("Xmas"), 5);
    // The five Pals are in no list and the list members have no category, so both reports find
    // exactly five people, each from its own half of the data.
    for (int i = 0; i < 5; ++i)
        f.add(QStringLiteral("Pal%1").arg(i), QStringLiteral("Sue"), QStringLiteral("Friends"));
    f.t.ctx().globals.ListNameVar1 = "Xmas";
    f.t.ctx().globals.VarCategory1 = "Friends";
    for (const char* p : {"PrintDetailedInfoByMailList", "PrintDetailedInfoByCat"}) {
        const QList<ReportPage> pages = f.run(QString::fromLatin1(p));
        QCOMPARE(pages.size(), 2); // 5 cards of 2719 at 3 a page
        int headers = 0, cards = 0;
        for (const ReportPage& page : pages) {
            // The sum counts the group headers of either report, whichever caption it uses. It
            // must stay at 1 over two pages: the header is not repeated on the second.
            headers += int(textsStarting(page, QStringLiteral("Mailing List:")).size() +
                           textsStarting(page, QStringLiteral("Category:")).size());
            cards += int(textsStarting(page, QStringLiteral("Home Address:")).size());
        }
        QCOMPARE(headers, 1);
        QCOMPARE(cards, 5);
        QVERIFY(findText(pages[0], QString::fromLatin1(p).contains(QLatin1String("Cat"))
                                       ? QStringLiteral("Report by Category")
                                       : QStringLiteral("Report by Mailing List")));
    }
}

void TestReports::oneNameComposesItsLines()
{
    CardFile f;
    People plain = f.person(QStringLiteral("Lee"), QStringLiteral("Ann"));
    // The name line is looked for below as "Ann Lee", so the prefix must not be part of it.
    plain.NamePrefix = "Dr.";
    plain.CompanyCity.clear();
    plain.CompanyState.clear();
    plain.CompanyZipCode.clear();
    plain.NextCall = Dates::fromMdy(1, 15, 2026);
    plain.Birthday = Dates::fromMdy(3, 4, 1970);
    plain.Notes = "Likes tea";
    plain = f.add(plain);
    People initial = f.person(QStringLiteral("Lee"), QStringLiteral("Bo"));
    initial.MiddleIntial = "K";
    initial.NextCallTime = Times::fromHms(17, 30);
    initial = f.add(initial);

    f.t.ctx().globals.VarReptRecord = plain.CustomerNumber;
    QList<ReportPage> pages = f.run(QStringLiteral("OneNameRept"));
    QCOMPARE(pages.size(), 1);
    const PlacedItem* name = findText(pages[0], QStringLiteral("Ann Lee"));
    QVERIFY(name);
    // The corner of the report area, plus the box's place within it, plus 10 each way: (1063,
    // 1135).
    QCOMPARE(name->rect.topLeft(), QPoint(740 + 313 + 10, 1042 + 83 + 10));
    QVERIFY(findText(pages[0], QStringLiteral("01/15/2026")));
    QVERIFY(findText(pages[0], QStringLiteral("03/04/1970")));
    QVERIFY(findText(pages[0], QStringLiteral("Likes tea")));
    QVERIFY(findText(pages[0], QStringLiteral("Shelbyville IL 62565")));
    // Blank company city, state and zip: two spaces, which print as nothing.
    for (const PlacedItem& i : pages[0].items)
        QVERIFY(i.rect.topLeft() != QPoint(740 + 1302 + 10, 1042 + 1635 + 10));
    // No time: the time box stays blank.
    QVERIFY(textsStarting(pages[0], QStringLiteral("12:")).isEmpty());

    f.t.ctx().globals.VarReptRecord = initial.CustomerNumber;
    pages = f.run(QStringLiteral("OneNameRept"));
    QVERIFY(findText(pages[0], QStringLiteral("Bo K. Lee")));
    QVERIFY(findText(pages[0], QStringLiteral("5:30PM")));
}

void TestReports::longMemoGrowsTheCardAcrossPages()
{
    CardFile f;
    People p = f.person(QStringLiteral("Talker"), QStringLiteral("Tom"));
    QStringList words;
    // The words differ from one another, so a lost, doubled or misplaced one shows up when the two
    // lists are compared.
    for (int i = 0; i < 700; ++i)
        words << QStringLiteral("w%1").arg(i);
    p.Notes = words.join(u' '); // about 4000 characters: several pages of a 2.9 in column
    p.Memo = QStringLiteral("Short memo");
    p = f.add(p);
    f.t.ctx().globals.VarReptRecord = p.CustomerNumber;
    const QList<ReportPage> pages = f.run(QStringLiteral("OneNameRept"));
    QVERIFY(pages.size() >= 2);
    // Every word printed once, in order, inside the report area, none over the footer.
    QStringList printed;
    for (const ReportPage& page : pages) {
        QVERIFY(findText(page, QStringLiteral("Kenby -- Individual Details")));
        for (const PlacedItem& i : page.items) {
            if (i.kind != ReportItemKind::Text || !i.text.startsWith(u'w'))
                continue;
            // The report area runs from 1042 down to 10292, and the column of the notes ends at
            // 4459; a line past these limits would leave the area or its column.
            QVERIFY(i.rect.top() >= 1042);
            QVERIFY(i.rect.bottom() <= 1042 + 9250);
            QVERIFY(i.rect.right() <= 740 + 10 + 1042 + 2667);
            printed << i.text.split(u' ');
        }
    }
    QCOMPARE(printed, words);
    QVERIFY(findText(pages[0], QStringLiteral("Short memo")));
}

void TestReports::memoLinesKeepLeadingSpaces_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("indented line") << QStringLiteral("Call back\r\n    after the 5th")
                                   << QStringList{"Call back", "    after the 5th"};
    QTest::newRow("trailing spaces go")
        << QStringLiteral("  ends here   \r\n\r\nnext  ") << QStringList{"  ends here", "", "next"};
    // A run of spaces between words comes back as one, unlike spaces at the start of a line.
    QTest::newRow("spaces between words break")
        << QStringLiteral("one   two") << QStringList{"one two"};
    // A memo of blanks alone gives no lines at all, whereas the empty line between two filled ones
    // above is kept.
    QTest::newRow("blank memo") << QStringLiteral("   \r\n  ") << QStringList{};
}

// A memo prints as typed at the start of each of its lines (leading spaces are part of a text);
// trailing spaces never print.
void TestReports::memoLinesKeepLeadingSpaces()
{
    QFETCH(QString, memo);
    QFETCH(QStringList, lines);
    QCOMPARE(ReportPaginator::wrapped(memo, ReportFont{}, 5000), lines);
}

void TestReports::pageFooterShowsDateAndPageNumber()
{
    CardFile f;
    f.listOf(QStringLiteral("Xmas"), 7);
    const QList<ReportPage> pages = f.run(QStringLiteral("PrintInfoByLName"));
    QCOMPARE(pages.size(), 3);
    for (int n = 1; n <= 3; ++n) {
        const PlacedItem* page = findText(pages[n - 1], QStringLiteral("Page    %1").arg(n));
        QVERIFY(page);
        QCOMPARE(page->rect.topLeft(), QPoint(719 + 6146, 10083 + 31));
    }
    // The date comes from the test context's clock and not the system's, so the expected text does
    // not change with the day.
    const QString today =
        Picture::format(f.t.clock().today(), QStringLiteral("@D17")); // 15 June 2026
    // An empty text could match an item with no text and let the search below succeed for nothing.
    QVERIFY(!today.isEmpty());
    const PlacedItem* date = findText(pages[0], today);
    QVERIFY(date);
    QCOMPARE(date->rect.topLeft(), QPoint(719 + 1219, 10083 + 31));
}

void TestReports::emailIsCutAtFifty()
{
    CardFile f;
    People p = f.person(QStringLiteral("Long"), QStringLiteral("Em"));
    // 72 characters, of which the first 60 are x, so a cut at 50 leaves nothing but x and still
    // matches the beginning.
    const QString email = QString(60, u'x') + QStringLiteral("@example.com");
    p.EmailAddress = email;
    f.add(p);
    for (const char* report : {"PrintInfoByLName", "PhoneListAll"}) {
        const QList<ReportPage> pages = f.run(QString::fromLatin1(report));
        const QList<PlacedItem> mail = textsStarting(pages[0], QStringLiteral("xxxx"));
        QCOMPARE(mail.size(), 1);
        QVERIFY(mail[0].text.size() <= 50);
        QVERIFY(email.startsWith(mail[0].text));
    }
}

void TestReports::runCopiesTheSelectionWhenItStarts()
{
    CardFile f;
    f.listOf(QStringLiteral("Xmas"), 3);
    f.list(QStringLiteral("Other"));
    f.t.ctx().globals.ListNameVar1 = "Xmas";
    auto job = ReportJob::create(QStringLiteral("Print5160CoLabels"), f.t.ctx());
    QVERIFY(job->start());
    QCOMPARE(job->step(1), 1);
    f.t.ctx().globals.ListNameVar1 = "Other";
    // The run goes on from where it was, with the list it started with. Reading the global again
    // would lead to the list Other, which has no members, and not to 3 records.
    QVERIFY(job->runToEnd());
    QCOMPARE(job->records(), 3);
}

namespace {

struct Word {
    QString text;
    QRectF box; // points
};

// The words of a PDF with their boxes, by pdftotext -bbox.
QList<QList<Word>> pdfWords(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    // Empty on a missing tool, a wait of over 30 seconds or an error code; the callers then fail
    // on the page count or on the missing words.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<QList<Word>> pages;
    static const QRegularExpression page(QStringLiteral("<page "));
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // The text before the first page tag is dropped by mid(1), so the chunks match the pages in
    // order. A page without words still adds an empty list, which keeps the count of pages right.
    for (const QString& chunk : html.split(page).mid(1)) {
        QList<Word> words;
        for (auto it = word.globalMatch(chunk); it.hasNext();) {
            const auto m = it.next();
            // Groups 1 to 4 are the corners in points, from the top left of the page. The word is
            // taken as it stands in the HTML, so characters such as & stay escaped.
            words.append({m.captured(5),
                          QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                 QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
        }
        pages.append(words);
    }
    return pages;
}

const Word* findWord(const QList<Word>& words, const QString& text)
{
    for (const Word& w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

} // namespace

void TestReports::everyReportWritesItsWordsInPlace()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed (make deps installs it)");
    CardFile f;
    f.category(QStringLiteral("Friends"));
    f.list(QStringLiteral("Xmas"));
    for (int i = 1; i <= 4; ++i) {
        People p = f.person(QStringLiteral("Zimmer%1").arg(i), QStringLiteral("Quinn"),
                            QStringLiteral("Friends"));
        p.Title = "Engineer";
        p.OfficePhone = "(555) 123-4567";
        p.EmailAddress = "quinn@example.com";
        p.Notes = "Prefers mornings";
        Derived::names(p);
        f.member(QStringLiteral("Xmas"), f.add(p));
    }
    // The selection goes to the job directly here, without the globals. Person 1 is Zimmer1, as a
    // fresh CardFile counts from 1.
    ReportJob::Selection s;
    s.listName = QStringLiteral("Xmas");
    s.category = QStringLiteral("Friends");
    s.person = 1;
    // Takes the reports from the layouts themselves, so a new one is tested without a change here,
    // as long as it prints the name Quinn from this data and selection.
    for (const QString& procedure : ReportLayouts::procedures()) {
        const QString path = f.t.path(procedure + QStringLiteral(".pdf"));
        const ReportPdf::Result r =
            ReportPdf::write(procedure, f.t.db(), s, f.t.clock().today(), path);
        QVERIFY2(r.outcome == ReportPdf::Outcome::Written, qPrintable(procedure + r.error));
        const QList<QList<Word>> pages = pdfWords(path);
        QCOMPARE(pages.size(), r.pages);
        // The first person's name where the layout puts it: the name box's corner, in points.
        auto job = ReportJob::create(procedure, f.t.db(), s, f.t.clock().today());
        // The same selection is laid out a second time, without a PDF, and the positions of its
        // items serve as the expected ones.
        QVERIFY(job->runToEnd());
        const PlacedItem* placed = nullptr;
        // The name may be one text with the last name in it, or an item that is just the first
        // name; the first match in layout order is kept.
        for (const PlacedItem& i : job->pages()[0].items)
            if (i.text.contains(QLatin1String("Zimmer1")) || i.text == QLatin1String("Quinn"))
                placed = placed ? placed : &i;
        QVERIFY2(placed, qPrintable(procedure));
        const Word* w = findWord(pages[0], QStringLiteral("Quinn"));
        QVERIFY2(w, qPrintable(procedure));
        // An inch is 1000 layout units or 72 points, so one unit is 0.072 points: 281 units come
        // to about 20.2 points.
        const QPointF expected(placed->rect.x() * 0.072, placed->rect.y() * 0.072);
        // The left edge has to agree within 2 points, so Quinn must be the first word in its box.
        // The height allows for more, as the glyphs may sit anywhere between the box's top and
        // bottom.
        QVERIFY2(std::abs(w->box.left() - expected.x()) < 2, qPrintable(procedure));
        QVERIFY2(w->box.top() >= expected.y() - 1 &&
                     w->box.bottom() <= expected.y() + placed->rect.height() * 0.072 + 2,
                 qPrintable(procedure));
        QVERIFY2(findWord(pages[0], QStringLiteral("Unknown")) == nullptr, qPrintable(procedure));
    }
    // An unknown report and an empty one say so instead of writing a file.
    QCOMPARE(
        ReportPdf::write(QStringLiteral("NoSuchReport"), f.t.db(), s, 0, f.t.path("x.pdf")).outcome,
        ReportPdf::Outcome::UnknownReport);
    s.listName = QStringLiteral("Nobody");
    QCOMPARE(
        ReportPdf::write(QStringLiteral("Print5160CoLabels"), f.t.db(), s, 0, f.t.path("y.pdf"))
            .outcome,
        ReportPdf::Outcome::NoRecords);
    QVERIFY(!QFile::exists(f.t.path("y.pdf")));
}

void TestReports::chineseAndJapaneseNamesPrintInTheirGlyphs()
{
    for (const char* tool : {"pdftotext", "pdffonts"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("poppler-utils is not installed (make deps installs it)");
    CardFile f;
    People p = f.person(QStringLiteral("山田"), QStringLiteral("太郎"));
    p.CompanyName = QStringLiteral("北京公司");
    p.DefaultAddress = QStringLiteral("Company");
    Derived::names(p);
    f.add(p);
    const QString path = f.t.path(QStringLiteral("cjk.pdf"));
    QCOMPARE(ReportPdf::write(QStringLiteral("PrintByCompany"), f.t.db(), {}, 0, path).outcome,
             ReportPdf::Outcome::Written);
    // A font without the glyphs gives empty boxes, which read back as no text at all.
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {path});
    QVERIFY(fonts.waitForFinished(30000));
    // pdffonts lists the fonts used in the file; this name shows that the fallback font took part
    // and not just one without Chinese and Japanese glyphs.
    QVERIFY2(fonts.readAllStandardOutput().contains("WenQuanYi"),
             "the fallback font is not embedded (make deps installs fonts-wqy-microhei)");
    QStringList words;
    // value(0) gives an empty list when no page could be read, so the test fails with a message
    // instead of reading past the end.
    for (const Word& w : pdfWords(path).value(0))
        words.append(w.text);
    // The company is looked for as a word of its own, the name within the joined text, where it is
    // found even if it shares a word with what stands next to it.
    QVERIFY2(words.contains(QStringLiteral("北京公司")), qPrintable(words.join(u' ')));
    QVERIFY2(words.join(u' ').contains(QStringLiteral("山田")), qPrintable(words.join(u' ')));
}

namespace {

// Every placed item as text, so that two pages compare in one QCOMPARE with a readable diff.
QStringList described(const ReportPage& page)
{
    QStringList out{QString::number(page.number)};
    // Two pages count as the same if they agree in number and in the kind, place, text, font,
    // alignment, fill and outline of their items, in the same order. A fill that is not set is
    // written as "-", apart from the name of a colour. A further field would have to be added here
    // to be compared.
    for (const PlacedItem& i : page.items)
        out << QStringLiteral("%1 %2,%3 %4x%5 [%6] %7/%8/%9/%10 %11 %12 %13")
                   .arg(int(i.kind))
                   .arg(i.rect.x())
                   .arg(i.rect.y())
                   .arg(i.rect.width())
                   .arg(i.rect.height())
                   .arg(i.text, i.font.family)
                   .arg(i.font.points)
                   .arg(i.font.bold)
                   .arg(i.font.italic)
                   .arg(int(i.align))
                   .arg(i.fill.isValid() ? i.fill.name(QColor::HexArgb) : QStringLiteral("-"))
                   .arg(i.outline);
    return out;
}

// People enough for several pages of every kind: labels in cells, groups, a memo across pages.
void fillForManyPages(CardFile& f)
{
    f.category(QStringLiteral("Friends"));
    // 45 members need two label sheets, 30 + 15. With the 12 friends and the talker there are 58
    // people, which make five pages of phone cards at 14 a page.
    f.listOf(QStringLiteral("Xmas"), 45);
    for (int i = 0; i < 12; ++i)
        f.add(QStringLiteral("Friend%1").arg(i), QStringLiteral("Fay"), QStringLiteral("Friends"));
    People talker = f.person(QStringLiteral("Talker"), QStringLiteral("Tom"));
    QStringList words;
    for (int i = 0; i < 700; ++i)
        words << QStringLiteral("w%1").arg(i);
    talker.Notes = words.join(u' ');
    talker = f.add(talker);
    f.t.ctx().globals.VarReptRecord = talker.CustomerNumber;
    f.t.ctx().globals.ListNameVar1 = QStringLiteral("Xmas");
    f.t.ctx().globals.VarCategory1 = QStringLiteral("Friends");
}

} // namespace

void TestReports::spooledPagesAreTheLaidOutPages_data()
{
    QTest::addColumn<QString>("procedure");
    for (const char* p : {"Print5160CoLabels", "PrintDetailedInfoByCat", "PrintByCategoryNm",
                          "OneNameRept", "PhoneListAll"})
        QTest::newRow(p) << QString::fromLatin1(p);
}

// The preview's spool gives back exactly the pages laid out, while the run holds no more than the
// page being laid out.
void TestReports::spooledPagesAreTheLaidOutPages()
{
    QFETCH(QString, procedure);
    CardFile f;
    fillForManyPages(f);
    const QList<ReportPage> whole = f.run(procedure);
    QVERIFY(whole.size() >= 2);

    auto job = ReportJob::create(procedure, f.t.ctx());
    ReportPages spool = ReportPages::spooled();
    qsizetype held = 0;
    // Each finished page is moved out to the spool, and held records the most pages the job still
    // has at such a moment. The QVERIFY inside returns from the lambda alone, so a failed append
    // does not stop the run, though the test is marked as failed all the same.
    job->setPageSink([&](ReportPage&& page) {
        held = std::max(held, job->pages().size());
        QVERIFY(spool.append(page));
    });
    QVERIFY(job->runToEnd());
    // The last page has to go to the sink too, although no further page follows to push it out.
    QVERIFY(job->pages().isEmpty());
    QVERIFY(held <= 1);
    QVERIFY(spool.spooledBytes() > 0);
    QCOMPARE(spool.count(), int(whole.size()));
    // Read back out of order, as the preview's last-page and previous-page buttons do.
    for (int n = spool.count(); n >= 1; --n) {
        const std::optional<ReportPage> page = spool.page(n);
        QVERIFY(page);
        QCOMPARE(described(*page), described(whole.at(n - 1)));
    }
    QVERIFY(!spool.page(0) && !spool.page(spool.count() + 1));
}

// A full disk while pages are spooled or a PDF is written: the run says so, the pages spooled
// before stay readable, and a PDF that was there is left as it was.
void TestReports::fullDiskKeepsWhatWasThere()
{
    CardFile f;
    fillForManyPages(f);
    const QList<ReportPage> pages = f.run(QStringLiteral("PhoneListAll"));
    QVERIFY(pages.size() >= 2);
    ReportPages spool = ReportPages::spooled();
    QVERIFY(spool.append(pages[0]));
    {
        test::DiskFull full;
        // The append that fails must leave the spool as it was: the count stays at 1 and page 1
        // still reads back.
        QVERIFY(!spool.append(pages[1]));
    }
    QVERIFY2(spool.error().contains(QStringLiteral("could not be kept")),
             qPrintable(spool.error()));
    QCOMPARE(spool.count(), 1);
    QCOMPARE(described(spool.page(1).value()), described(pages[0]));
    // The same page goes in once there is room, as page 2, so the failed attempt left nothing that
    // shifts or spoils later pages.
    QVERIFY(spool.append(pages[1]));
    QCOMPARE(described(spool.page(2).value()), described(pages[1]));

    const QString path = f.t.path(QStringLiteral("listing.pdf"));
    {
        // In a block of its own so that the file is closed, and its text handed to the disk,
        // before the report is written to the same path.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the report of last week");
    }
    ReportPdf::Result r;
    {
        test::DiskFull full;
        r = ReportPdf::write(QStringLiteral("PhoneListAll"), f.t.db(), {}, 0, path);
    }
    QCOMPARE(r.outcome, ReportPdf::Outcome::Failed);
    QVERIFY(!r.error.isEmpty());
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    // The old bytes survive whole, which a write straight into the file could not ensure, as
    // opening it for writing would have emptied it first.
    QCOMPARE(old.readAll(), QByteArray("the report of last week"));
    // Hidden files are listed as well, so a half-written temporary file with .pdf in its name
    // would be found beside the old report.
    QCOMPARE(QDir(f.t.path({})).entryList(QDir::Files | QDir::Hidden).filter(".pdf"),
             QStringList{QStringLiteral("listing.pdf")});
}

QTEST_MAIN(TestReports)
#include "tst_reports.moc"
