/*
 * Builds the page description of each report: page area, header and footer, detail band and, for
 * some, group bands. layout() picks a builder by procedure name; the builders start from a shared
 * page (labels, address cards, phone cards) or set up their own, and fill its bands through small
 * item helpers. The field names are a contract with ReportJob, which selects a column for every
 * name with a table prefix and supplies the others itself. Nothing here reads data or keeps state
 * between calls, so a caller may change the definition it gets, as nudge() does.
 */
#include "reports/ReportLayouts.h"

namespace kenby::ReportLayouts {

namespace {

const QColor kGrey(0xC0, 0xC0, 0xC0);
const QString kProduct = QStringLiteral("Kenby");

// Sets size and style only; the typeface stays at ReportFont's default, whatever this function's
// name suggests.
ReportFont arial(double points, bool bold = false, bool italic = false)
{
    ReportFont f;
    f.points = points;
    f.bold = bold;
    f.italic = italic;
    return f;
}

// The name is either a column with its table prefix, such as PEO:Title, or a value ReportJob or
// the paginator provides, such as ListNameVar1. A misspelt column name shows up only when the
// report's SELECT is prepared. The picture is the display format and may be left empty.
ReportItem field(const char* name, int x, int y, int w, int h, const ReportFont& font,
                 const char* picture = "")
{
    ReportItem i;
    i.field = QString::fromLatin1(name);
    i.x = x;
    i.y = y;
    i.width = w;
    i.height = h;
    i.font = font;
    i.picture = QString::fromLatin1(picture);
    return i;
}

// Fixed text. The field name stays empty, which is how ReportJob knows there is no column to read
// for it.
ReportItem caption(const QString& text, int x, int y, int w, int h, const ReportFont& font)
{
    ReportItem i;
    i.text = text;
    i.x = x;
    i.y = y;
    i.width = w;
    i.height = h;
    i.font = font;
    return i;
}

// A field marked to grow, used for the two free texts Notes and Memo, whose length is not known in
// advance.
ReportItem memo(const char* name, int x, int y, int w, int h, const ReportFont& font)
{
    ReportItem i = field(name, x, y, w, h, font);
    i.grows = true;
    return i;
}

// A height of 0 makes a horizontal rule and a width of 0 a vertical one: the phone cards use
// line(0, 1199, 3650, 0) below and line(3649, 0, 0, 1205) at the side.
ReportItem line(int x, int y, int w, int h)
{
    ReportItem i;
    i.kind = ReportItemKind::Line;
    i.x = x;
    i.y = y;
    i.width = w;
    i.height = h;
    return i;
}

// Carries neither text nor field, only a fill; the page headers use it as the bar beneath their
// captions.
ReportItem greyBox(int x, int y, int w, int h)
{
    ReportItem i;
    i.kind = ReportItemKind::Box;
    i.x = x;
    i.y = y;
    i.width = w;
    i.height = h;
    i.fill = kGrey;
    return i;
}

// ---------------------------------------------------------------------------------------------
// Labels

enum class Address { Company, Home, Default };

// n counts from 1 and must stay within 1 to 6, as the tables are indexed with n - 1 unchecked.
// Default leaves the switch and is answered by the last return, so an enumerator added without its
// own case would also get the default address lines.
const char* addressLine(Address a, int n)
{
    static const char* const company[] = {"PEO:CompanyLine1", "PEO:CompanyLine2",
                                          "PEO:CompanyLine3", "PEO:CompanyLine4",
                                          "PEO:CompanyLine5", "PEO:CompanyLine6"};
    static const char* const home[] = {"PEO:HomeLine1", "PEO:HomeLine2", "PEO:HomeLine3",
                                       "PEO:HomeLine4", "PEO:HomeLine5", "PEO:HomeLine6"};
    static const char* const def[] = {"PEO:DefaultLine1", "PEO:DefaultLine2", "PEO:DefaultLine3",
                                      "PEO:DefaultLine4", "PEO:DefaultLine5", "PEO:DefaultLine6"};
    switch (a) {
    case Address::Company:
        return company[n - 1];
    case Address::Home:
        return home[n - 1];
    case Address::Default:
        break;
    }
    return def[n - 1];
}

// The bare sheet for both label sizes, without page header or footer; callers add the items of a
// single cell. The cells must fit the area: 3 x 2833 = 8499 and 2 x 4250 = 8500 within a width of
// 8500. In height, 10000 holds 10 rows of 1000 or 5 rows of 2000, which makes 30 or 10 labels a
// page.
ReportDefinition labelSheet(int across, int cellWidth, int cellHeight)
{
    ReportDefinition d;
    d.title = QStringLiteral("Kenby Label List");
    d.area = QRect(0, 500, 8500, 10000);
    d.baseFont = arial(9);
    d.across = across;
    d.detail.width = cellWidth;
    d.detail.height = cellHeight;
    return d;
}

ReportDefinition labels5160(Address a)
{
    ReportDefinition d = labelSheet(3, 2833, 1000);
    auto& items = d.detail.items;
    items << field("PEO:FullName", 281, 135, 0, 0, arial(9, true), "@s58");
    // Tops of the five lines. The last starts at 760 and is 188 high, so it ends at 948, inside
    // the cell's 1000; a sixth at the same spacing would not fit.
    const int ys[] = {250, 375, 500, 625, 760};
    for (int n = 1; n <= 5; ++n) {
        const int x = (n == 4 && a != Address::Company) ? 292 : 281;
        items << field(addressLine(a, n), x, ys[n - 1], 2500, 188, arial(9), "@s50");
    }
    return d;
}

// The larger label, two across, with all six address lines. The values set first are those of the
// default address; the company and home branches replace them.
ReportDefinition labels5163(Address a)
{
    ReportDefinition d = labelSheet(2, 4250, 2000);
    auto& items = d.detail.items;
    const int x = 469;
    int name = 417;
    // Needs six entries in every branch, since ys[5] is read for the last line. A QList lets a
    // branch assign a whole new set.
    QList<int> ys = {594, 781, 969, 1156, 1323, 1500};
    int width6 = 3635;
    // The company label alone prints a title, so its name moves up and its lines move down to make
    // room: name at 344, title at 531, first line at 719, about 188 apart.
    if (a == Address::Company) {
        name = 344;
        ys = {719, 906, 1094, 1281, 1458, 1625};
        width6 = 3656;
    } else if (a == Address::Home) {
        name = 396;
        ys = {563, 750, 938, 1125, 1302, 1479};
        width6 = 3615;
    }
    items << field("PEO:FullName", x, name, 3635, 188, arial(11, true), "@s58");
    if (a == Address::Company)
        items << field("PEO:Title", x, 531, 3635, 188, arial(11), "@s40");
    for (int n = 1; n <= 5; ++n)
        items << field(addressLine(a, n), x, ys[n - 1], 3635, 188, arial(11), "@s50");
    items << field(addressLine(a, 6), x, ys[5], width6, 188, arial(9), "@s50");
    return d;
}

// ---------------------------------------------------------------------------------------------
// Address cards

struct Footer {
    // Positions inside the page footer, where the address reports differ slightly. The defaults
    // serve the reports built on reportByCategoryPage(); the mailing list report passes its own.
    int lineY = 10;
    QPoint product{42, 31};
    int productWidth = 1292;
    QPoint date{1219, 31};
    QPoint page{6146, 31};
};

// The page shared by all address card reports, still without a detail band. The three zones must
// not overlap: the header runs from 521 to 906, the area from 938 to 10063, and the footer starts
// at 10083. Changing the height or position of one means checking the others.
ReportDefinition addressPage(const QString& headerCaption, QRect captionRect,
                             const Footer& footer = {})
{
    ReportDefinition d;
    d.title = QStringLiteral("Kenby - Report by Category");
    d.area = QRect(729, 938, 7010, 9125);
    d.baseFont = arial(10);
    d.pageHeader.pos = QPoint(729, 521);
    d.pageHeader.band.width = 7010;
    d.pageHeader.band.height = 385;
    d.pageHeader.band.items << caption(kProduct, 0, 10, 1177, 240, arial(14, true))
                            << caption(headerCaption, captionRect.x(), captionRect.y(),
                                       captionRect.width(), captionRect.height(), arial(12))
                            << greyBox(0, 260, 7000, 94);
    d.pageFooter.pos = QPoint(719, 10083);
    d.pageFooter.band.width = 7021;
    d.pageFooter.band.height = 219;
    d.pageFooter.band.items << line(0, footer.lineY, 7000, 0)
                            << caption(kProduct, footer.product.x(), footer.product.y(),
                                       footer.productWidth, 188, arial(8))
                            << field(ReportValue::kToday, footer.date.x(), footer.date.y(), 0, 188,
                                     arial(8), "@D17")
                            << field(ReportValue::kPage, footer.page.x(), footer.page.y(), 698, 188,
                                     arial(8), "@pPage <<<#p");
    return d;
}

// Four builders start from this page, grouped or not, so a change here reaches all of them.
ReportDefinition reportByCategoryPage()
{
    return addressPage(QStringLiteral("Report by Category"), QRect(5417, 31, 1542, 208));
}

struct Card {
    // The parts of an address card that vary between reports; everything else is fixed in
    // addressCard(). The defaults are themselves a complete card, the one PrintInfoByLName uses
    // unchanged, so altering a default changes that report and each one that does not override it.
    int height = 2573;
    QRect name{52, 73, 4667, 208};
    ReportFont nameFont = arial(11, true);
    QPoint title{177, 260};
    QRect company{177, 417, 2979, 188};
    ReportFont companyFont = arial(10, true);
    // Left edge shared by the company and home address lines, so that one value moves both blocks.
    int column = 344;
    QRect homeCaption{83, 1406, 1021, 135};
    QPoint officeCaption{4010, 760};
    int extnWidth = 292;
    // Adds the two note texts at the bottom. They start at 2542 and are 146 high, ending at 2688,
    // so a card with notes needs more than the default height of 2573; the reports that set this
    // use 2719.
    bool notes = false;
};

// Lays out one person's card: a rule on top, name, title and company, then addresses on the left
// and phones on the right, with the email lines below. The city lines come from the stored columns
// PEO:CoCityStateZip and PEO:HmCityStateZip, unlike the single-person report, which composes its
// own. Captions are plain items, so they appear even when the value beside them is blank.
ReportBand addressCard(const Card& c)
{
    const ReportFont cap = arial(8, false, true);
    const ReportFont f = arial(10);
    const ReportFont bold = arial(10, true);
    const int col = c.column;
    ReportBand b;
    b.height = c.height;
    b.items << line(52, 42, 6823, 0)
            << field("PEO:FullName", c.name.x(), c.name.y(), c.name.width(), c.name.height(),
                     c.nameFont)
            << field("PEO:Title", c.title.x(), c.title.y(), 3031, 167, f)
            << field("PEO:CompanyName", c.company.x(), c.company.y(), c.company.width(),
                     c.company.height(), c.companyFont)
            << field("PEO:CoDepartment", 177, 573, 3000, 167, f)
            << field("PEO:CompanyAddress", col, 760, 2979, 208, f)
            << field("PEO:CompanyAddress2", col, 906, 3010, 208, f)
            << field("PEO:CompanyAddress3", col, 1052, 2969, 208, f)
            << field("PEO:CoCityStateZip", col, 1198, 3760, 177, f)
            << caption(QStringLiteral("Home Address:"), c.homeCaption.x(), c.homeCaption.y(),
                       c.homeCaption.width(), c.homeCaption.height(), cap)
            << field("PEO:HomeAddress", col, 1521, 2979, 208, f)
            << field("PEO:HomeAddress2", col, 1677, 3177, 208, f)
            << field("PEO:HmCityStateZip", col, 1833, 3719, 167, f)
            << caption(QStringLiteral("Office Phone:"), c.officeCaption.x(), c.officeCaption.y(),
                       750, 167, cap)
            << field("PEO:OfficePhone", 4802, 760, 1885, 167, bold)
            << caption(QStringLiteral("Extn:"), 4427, 917, c.extnWidth, 167, cap)
            << field("PEO:OfficeExtn", 5563, 906, 1094, 167, f)
            << caption(QStringLiteral("Office Fax:"), 4115, 1063, 625, 167, cap)
            << field("PEO:OfficeFax", 4802, 1052, 1990, 167, f)
            << caption(QStringLiteral("Home Phone:"), 4010, 1531, 740, 167, cap)
            << field("PEO:HomePhone", 4802, 1521, 1917, 167, f)
            << caption(QStringLiteral("Mobile:"), 4302, 1698, 448, 167, cap)
            << field("PEO:MobilePhone", 4802, 1677, 2010, 167, f)
            << caption(QStringLiteral("Email:"), 115, 2115, 396, 167, cap)
            << field("PEO:EmailAddress", 656, 2104, 3740, 167, bold, "@s50")
            << caption(QStringLiteral("Alt Email:"), 115, 2313, 521, 167, cap)
            << field("PEO:Email2", 656, 2302, 3750, 208, f, "@s50");
    // Notes and Memo stand side by side, at 656 and 3865, each 2906 wide: the first ends at 3562,
    // clear of the second.
    if (c.notes)
        b.items << caption(QStringLiteral("Notes:"), 115, 2531, 521, 167, cap)
                << memo("PEO:Notes", 656, 2542, 2906, 146, arial(8))
                << memo("PEO:Memo", 3865, 2542, 2906, 146, arial(8));
    return b;
}

// Adds the category heading and closing rule to a finished page. The report's query must join
// Category as c, and its rows must arrive with each category together, or a heading would be
// repeated; ReportJob::create() sees to both by its joins and by its order or its choice of a
// single category.
void categoryGroup(ReportDefinition& d)
{
    d.groupField = QStringLiteral("CAT:Category");
    d.groupHeader.height = 260;
    d.groupHeader.items << caption(QStringLiteral("Category:"), 31, 31, 948, 229,
                                   arial(10, false, true))
                        << field("CAT:Category", 844, 42, 0, 0, arial(12, true), "@s25");
    d.groupFooter.height = 104;
    d.groupFooter.items << line(52, 21, 6823, 0);
}

ReportDefinition printInfoByLName()
{
    ReportDefinition d = reportByCategoryPage();
    d.detail = addressCard({});
    return d;
}

// The default card with small shifts, plus the category group. At 2531 a card, three take 7593 of
// the area's 9125, which leaves room for the group's heading and closing rule.
ReportDefinition printByCategoryNm()
{
    ReportDefinition d = reportByCategoryPage();
    Card c;
    c.height = 2531;
    c.name = QRect(31, 73, 4927, 177);
    c.company = QRect(188, 417, 3104, 167);
    c.column = 333;
    c.homeCaption = QRect(94, 1396, 1021, 146);
    // Moves the caption sideways only; its height on the card stays at the default 760.
    c.officeCaption.setX(4000);
    d.detail = addressCard(c);
    categoryGroup(d);
    return d;
}

// Puts the company first: it takes the top place at 83 with the larger bold font, while the name
// drops to 271 in the smaller one and the title to 427. This matches the query, which sorts by
// company name before last name.
ReportDefinition printByCompany()
{
    ReportDefinition d = reportByCategoryPage();
    Card c;
    c.name = QRect(177, 271, 4542, 167);
    c.nameFont = arial(10, true);
    c.title = QPoint(177, 427);
    c.company = QRect(42, 83, 3698, 188);
    c.companyFont = arial(11, true);
    c.column = 406;
    c.homeCaption = QRect(42, 1406, 1021, 146);
    d.detail = addressCard(c);
    return d;
}

// The category card with notes. The height must be raised together with the notes flag, or the two
// texts would lie below the card's end.
ReportDefinition detailedInfoByCat()
{
    ReportDefinition d = reportByCategoryPage();
    Card c;
    c.height = 2719;
    c.name = QRect(42, 73, 5146, 198);
    c.company = QRect(188, 417, 3000, 167);
    c.column = 385;
    c.homeCaption = QRect(63, 1406, 1021, 135);
    c.officeCaption.setX(4000);
    c.notes = true;
    d.detail = addressCard(c);
    categoryGroup(d);
    return d;
}

// The card with notes again, but under a mailing list heading and with its own footer, whose rule
// and texts sit 11 lower than the defaults.
ReportDefinition detailedInfoByMailList()
{
    Footer footer;
    footer.lineY = 21;
    footer.product = QPoint(42, 42);
    footer.productWidth = 1042;
    footer.date = QPoint(1219, 42);
    footer.page = QPoint(6146, 42);
    ReportDefinition d =
        addressPage(QStringLiteral("Report by Mailing List"), QRect(5271, 31, 1698, 208), footer);
    Card c;
    c.height = 2719;
    c.name = QRect(31, 73, 5146, 208);
    c.company = QRect(188, 417, 3000, 167);
    c.column = 365;
    c.homeCaption = QRect(83, 1406, 1021, 167);
    c.officeCaption = QPoint(4000, 771);
    c.extnWidth = 333;
    c.notes = true;
    d.detail = addressCard(c);
    // MEM:ListName exists only where the query reads Members, as ReportJob::create() arranges for
    // this report. The rows all belong to the one chosen list, so its name heads them.
    d.groupField = QStringLiteral("MEM:ListName");
    d.groupHeader.width = 6990;
    d.groupHeader.height = 260;
    d.groupHeader.items << caption(QStringLiteral("Mailing List:"), 31, 42, 948, 229,
                                   arial(10, false, true))
                        << field("MEM:ListName", 1073, 42, 2729, 229, arial(12, true), "@s25");
    d.groupFooter.height = 115;
    d.groupFooter.items << line(52, 52, 6823, 0);
    return d;
}

// ---------------------------------------------------------------------------------------------
// Phone cards

ReportDefinition phonePage(bool forList)
{
    // Both phone lists share this page and its cards; forList changes only the header and the
    // footer positions. The area ends at 896 + 9365 = 10261, just above the footer at 10271.
    ReportDefinition d;
    d.title = QStringLiteral("Kenby -- Simple Phone List");
    d.area = QRect(604, 896, 7302, 9365);
    d.baseFont = arial(10);
    d.pageHeader.pos = QPoint(615, 490);
    d.pageHeader.band.width = 7292;
    auto& head = d.pageHeader.band.items;
    // The list version shows the chosen list's name through ListNameVar1, which is no column:
    // ReportJob sets it on the paginator before any record is read. The taller header of the other
    // version ends at 490 + 406 = 896, exactly where the area begins, so it cannot grow without
    // moving the area.
    if (forList) {
        d.pageHeader.band.height = 375;
        head << caption(QStringLiteral("Kenby       Phone List: "), 0, 42, 2479, 250,
                        arial(14, true))
             << field("ListNameVar1", 2500, 42, 0, 250, arial(14, true, true), "@s35")
             << greyBox(10, 292, 7271, 52);
    } else {
        d.pageHeader.band.height = 406;
        head << caption(kProduct, 0, 63, 1125, 250, arial(14, true))
             << caption(QStringLiteral("Simple Phone List"), 5792, 73, 1479, 229, arial(12))
             << greyBox(10, 333, 7271, 52);
    }
    d.pageFooter.pos = QPoint(615, 10271);
    d.pageFooter.band.width = 7292;
    d.pageFooter.band.height = 219;
    auto& foot = d.pageFooter.band.items;
    foot << line(10, 21, 7271, 0);
    if (forList)
        foot << caption(kProduct, 21, 31, 990, 188, arial(8))
             << field(ReportValue::kToday, 1021, 31, 0, 188, arial(8), "@D17");
    else
        foot << caption(kProduct, 31, 42, 927, 188, arial(8))
             << field(ReportValue::kToday, 1042, 42, 0, 188, arial(8), "@D17");
    foot << field(ReportValue::kPage, 6563, 42, 0, 188, arial(8), "@pPage <<<#p");

    const ReportFont f = arial(8);
    const ReportFont cap = arial(6, false, true);
    // Two cards of 3646 make 7292, within the area's 7302. Seven rows of 1198 take 8386 of 9365
    // and an eighth would not fit, so a page holds up to 14 cards.
    d.across = 2;
    d.detail.width = 3646;
    d.detail.height = 1198;
    // The last two items are the rules between cards. They lie just past the cell's right and
    // bottom edges, at 3649 and 1199, so a change of the cell size must move them too.
    d.detail.items << field("PEO:FullName", 63, 21, 3552, 167, arial(8, true))
                   << field("PEO:Title", 146, 167, 2552, 167, f)
                   << field("PEO:CompanyName", 146, 313, 2573, 167, f)
                   << caption(QStringLiteral("Office Phone:"), 260, 469, 510, 167, cap)
                   << field("PEO:OfficePhone", 927, 448, 1615, 167, f)
                   << field("PEO:OfficeExtn", 2510, 448, 781, 167, f)
                   << caption(QStringLiteral("Mobile:"), 260, 615, 313, 167, cap)
                   << field("PEO:MobilePhone", 927, 594, 1625, 167, f)
                   << caption(QStringLiteral("Office Fax:"), 260, 760, 448, 167, cap)
                   << field("PEO:OfficeFax", 927, 740, 1604, 167, f)
                   << caption(QStringLiteral("Home Phone:"), 260, 906, 531, 167, cap)
                   << field("PEO:HomePhone", 927, 885, 1625, 167, f)
                   << field("PEO:EmailAddress", 146, 1031, 3260, 167, f, "@s50")
                   << line(3649, 0, 0, 1205) << line(0, 1199, 3650, 0);
    return d;
}

// ---------------------------------------------------------------------------------------------
// One person

ReportDefinition oneNameRept()
{
    // Details of one person. Three of its values, FullNameVar, CoCityStateZipVar and
    // HmCityStateZip, are composed by the function ReportJob installs for this report, so a name
    // changed here must change there as well.
    ReportDefinition d;
    d.area = QRect(740, 1042, 7000, 9250);
    d.baseFont = arial(10);
    d.pageHeader.pos = QPoint(740, 604);
    d.pageHeader.band.width = 7000;
    d.pageHeader.band.height = 417;
    d.pageHeader.band.items << caption(QStringLiteral("Kenby -- Individual Details"), 0, 21, 6990,
                                       219, arial(14, true))
                            << greyBox(0, 260, 6990, 115);
    d.pageFooter.pos = QPoint(740, 10313);
    d.pageFooter.band.width = 7000;
    d.pageFooter.band.height = 219;
    d.pageFooter.band.items << line(21, 10, 6948, 0)
                            << field(ReportValue::kPage, 6250, 42, 700, 135, arial(8),
                                     "@pPage <<<#p")
                            << caption(kProduct, 52, 42, 1021, 146, arial(8))
                            << field(ReportValue::kToday, 1167, 42, 0, 146, arial(8), "@D17");

    const ReportFont cap = arial(8);
    const ReportFont f = arial(10);
    // Collected in a list of their own first, so that the loop at the end can shift all of them
    // before they enter the band.
    QList<ReportItem> items;
    // Appends a caption with no size of its own, in the small font. The many calls below rely on
    // it writing to the same list as the fields between them.
    auto captionAt = [&](const char* text, int x, int y) {
        items << caption(QString::fromLatin1(text), x, y, 0, 0, cap);
    };
    items << field("FullNameVar", 313, 83, 3010, 229, arial(11, true), "@s35");
    captionAt("Title:", 313, 385);
    items << field("PEO:Title", 1000, 375, 2969, 167, f);
    captionAt("Category:", 4406, 385);
    items << field("PEO:Category", 4969, 375, 1875, 167, f);
    captionAt("Company:", 313, 552);
    items << field("PEO:CompanyName", 1000, 542, 2979, 167, f);
    captionAt("Department:", 313, 740);
    items << field("PEO:CoDepartment", 1000, 719, 2948, 167, f);
    captionAt("Co. Address:", 469, 1115);
    items << field("PEO:CompanyAddress", 1302, 1104, 2979, 167, f)
          << field("PEO:CompanyAddress2", 1302, 1281, 2990, 167, f)
          << field("PEO:CompanyAddress3", 1302, 1458, 2958, 167, f)
          << field("CoCityStateZipVar", 1302, 1635, 0, 0, f, "@s40")
          << field("PEO:Country", 1302, 1813, 2260, 167, f) << line(458, 2083, 6010, 0);
    captionAt("Office Phone:", 469, 2219);
    items << field("PEO:OfficePhone", 1292, 2208, 1875, 167, f)
          << field("PEO:OfficeExtn", 3177, 2208, 927, 167, f);
    captionAt("Next Call:", 4854, 2219);
    items << field("PEO:NextCall", 5542, 2208, 0, 0, f, "@d2")
          << field("PEO:NextCallTime", 5542, 2385, 667, 167, f, "@T3-B");
    captionAt("Office Fax:", 469, 2396);
    items << field("PEO:OfficeFax", 1292, 2385, 1906, 167, f);
    captionAt("Mobile:", 469, 2573);
    items << field("PEO:MobilePhone", 1292, 2552, 1885, 167, f) << line(458, 2844, 6010, 0);
    captionAt("Hm. Address:", 469, 3000);
    // HmCityStateZip, without a prefix, is the composed value; with PEO: in front it would be read
    // from the column the address cards use.
    items << field("PEO:HomeAddress", 1260, 2990, 2969, 167, f)
          << field("PEO:HomeAddress2", 1260, 3167, 2969, 167, f)
          << field("HmCityStateZip", 1260, 3354, 0, 0, f, "@s40")
          << field("PEO:HmCountry", 1260, 3542, 2240, 167, f);
    captionAt("Birthday:", 4854, 3000);
    items << field("PEO:Birthday", 5542, 2990, 813, 167, f, "@d2");
    captionAt("Spouse:", 4854, 3177);
    items << field("PEO:SpouseName", 5542, 3167, 1313, 167, f);
    captionAt("Anniversary:", 4854, 3354);
    items << field("PEO:Anniversary", 5542, 3344, 771, 167, f, "@d2");
    captionAt("Hm. Phone:", 469, 3938);
    items << field("PEO:HomePhone", 1260, 3927, 1885, 167, f) << line(458, 4208, 6010, 0);
    captionAt("Email:", 469, 4333);
    items << field("PEO:EmailAddress", 1250, 4323, 3750, 167, f, "@s50");
    captionAt("Alt. Email/Web:", 469, 4510);
    items << field("PEO:Email2", 1250, 4500, 3719, 167, f, "@s50");
    // Two captions stacked at 4823 and 4958 form one label for PEO:Notes. The later "Notes:" at
    // 3760 belongs to PEO:Memo.
    captionAt("Personal ", 469, 4823);
    captionAt("Notes:", 469, 4958);
    items << memo("PEO:Notes", 1042, 4833, 2667, 167, arial(8));
    captionAt("Notes:", 3760, 4823);
    items << memo("PEO:Memo", 4115, 4833, 2667, 167, arial(8));

    // The band itself sits 10 in and 10 down from the report area's corner.
    for (ReportItem& i : items) {
        // Changes the list's own items, so the coordinates above are not the final ones: the name
        // written at 313, 83 ends up at 323, 93.
        i.x += 10;
        i.y += 10;
    }
    d.detail.width = 7177;
    // Leaves room below the lowest items: after the shift the two memos start at 4843 and, 167
    // high, end at 5010.
    d.detail.height = 5145;
    d.detail.items = items;
    return d;
}

} // namespace

// ReportJob::create() refuses any name not listed here. A new report needs the same spelling in
// this list, in layout() and in the branch of create() that builds its query.
QStringList procedures()
{
    return {QStringLiteral("Print5160CoLabels"),
            QStringLiteral("Print5160HmLabels"),
            QStringLiteral("Print5160DefLabels"),
            QStringLiteral("Print5163CoLabels"),
            QStringLiteral("Print5163HmLabels"),
            QStringLiteral("Print5163DefLabels"),
            QStringLiteral("PrintInfoByLName"),
            QStringLiteral("PrintByCategoryNm"),
            QStringLiteral("PrintByCompany"),
            QStringLiteral("PhoneListAll"),
            QStringLiteral("PrintCustomPhoneList1"),
            QStringLiteral("PrintDetailedInfoByCat"),
            QStringLiteral("PrintDetailedInfoByMailList"),
            QStringLiteral("OneNameRept")};
}

// A test on the start of the name, covering both label sizes. ReportJob uses it to read list
// members and to apply the nudge, so a new procedure whose name begins this way gets both.
bool isLabelReport(const QString& procedure)
{
    return procedure.startsWith(QLatin1String("Print516"));
}

// Compares whole names, with case. Every call builds a fresh definition.
ReportDefinition layout(const QString& p)
{
    if (p == QLatin1String("Print5160CoLabels"))
        return labels5160(Address::Company);
    if (p == QLatin1String("Print5160HmLabels"))
        return labels5160(Address::Home);
    if (p == QLatin1String("Print5160DefLabels"))
        return labels5160(Address::Default);
    if (p == QLatin1String("Print5163CoLabels"))
        return labels5163(Address::Company);
    if (p == QLatin1String("Print5163HmLabels"))
        return labels5163(Address::Home);
    if (p == QLatin1String("Print5163DefLabels"))
        return labels5163(Address::Default);
    if (p == QLatin1String("PrintInfoByLName"))
        return printInfoByLName();
    if (p == QLatin1String("PrintByCategoryNm"))
        return printByCategoryNm();
    if (p == QLatin1String("PrintByCompany"))
        return printByCompany();
    if (p == QLatin1String("PhoneListAll"))
        return phonePage(false);
    if (p == QLatin1String("PrintCustomPhoneList1"))
        return phonePage(true);
    if (p == QLatin1String("PrintDetailedInfoByCat"))
        return detailedInfoByCat();
    if (p == QLatin1String("PrintDetailedInfoByMailList"))
        return detailedInfoByMailList();
    if (p == QLatin1String("OneNameRept"))
        return oneNameRept();
    // An unknown name gives an empty definition, not an error; callers must check procedures() to
    // tell.
    return {};
}

// Moves the print area and keeps its size; negative values go left and up. An area at 0, 500
// nudged by 20 and -30 starts at 20, 470. Page header and footer have positions of their own and
// stay put, which does not matter for labels, as they have neither.
void nudge(ReportDefinition& definition, int right, int down)
{
    definition.area.translate(right, down);
}

} // namespace kenby::ReportLayouts
