/*
 * Checks the fields that Derived fills in on a People record: the month, day and day-of-year
 * numbers, the full name, the city lines, the address blocks and the update stamp. Most tests are
 * table-driven: a _data() function declares typed columns and rows, and the function of the same
 * name runs once per row, sets the source fields, calls Derived and compares the results with the
 * columns. blocks() instead keeps one record and changes it step by step, so its order matters.
 */
#include "data/Derived.h"

#include <QTest>

using namespace kenby;

class TestDerived : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dayOfYear_data();
    void dayOfYear();
    void fullName_data();
    void fullName();
    void cityLine_data();
    void cityLine();
    void blocks();
    void stamp_data();
    void stamp();
};

void TestDerived::dayOfYear_data()
{
    // The column names are looked up as strings by QFETCH and QTEST in dayOfYear(), and the types
    // must match there too.
    QTest::addColumn<int>("birthday");
    QTest::addColumn<int>("savedYear");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("dayOfYear");
    // The day is counted in the year of the save, not the year of birth. 2003 has no 29 Feb, yet
    // the count still runs 31 + 29 = 60, the same number 1 Mar gets in that year.
    QTest::newRow("29 Feb saved in 2003") << Dates::fromMdy(2, 29, 1980) << 2003 << 2 << 29 << 60;
    QTest::newRow("29 Feb saved in 2004") << Dates::fromMdy(2, 29, 1980) << 2004 << 2 << 29 << 60;
    // In a leap year 1 Mar comes after 31 + 29 days and is day 61; in 2003, the next row, it is 31
    // + 28 + 1 = 60.
    QTest::newRow("1 Mar saved in 2004") << Dates::fromMdy(3, 1, 1970) << 2004 << 3 << 1 << 61;
    QTest::newRow("1 Mar saved in 2003") << Dates::fromMdy(3, 1, 1970) << 2003 << 3 << 1 << 60;
    QTest::newRow("1 Jan") << Dates::fromMdy(1, 1, 1990) << 2026 << 1 << 1 << 1;
    // 1990 is a common year, so 366 can only come from the saved year 2028.
    QTest::newRow("31 Dec leap") << Dates::fromMdy(12, 31, 1990) << 2028 << 12 << 31 << 366;
    // A zero date means no birthday, and the three derived numbers must then be zero as well.
    QTest::newRow("no birthday") << 0 << 2026 << 0 << 0 << 0;
}

void TestDerived::dayOfYear()
{
    QFETCH(int, birthday);
    QFETCH(int, savedYear);
    People p;
    p.Birthday = birthday;
    // Both dates get the same value, so one row of data checks the birthday and the anniversary
    // fields against the same expectations.
    p.Anniversary = birthday;
    Derived::daysOfYear(p, Dates::fromMdy(1, 1, savedYear));
    // QTEST reads the column with the type of its first argument, so the fields are cast to int to
    // match addColumn<int>.
    QTEST(int(p.BirthMonth), "month");
    QTEST(int(p.Birth_Day), "day");
    QTEST(int(p.BDayDayOfYear), "dayOfYear");
    QTEST(int(p.AnnivMonth), "month");
    QTEST(int(p.AnnivDay), "day");
    QTEST(int(p.AnnivDayOfYear), "dayOfYear");
}

void TestDerived::fullName_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("full");
    QTest::newRow("with initial") << "Ann"
                                  << "B"
                                  << "Lee"
                                  << "Ann B. Lee";
    QTest::newRow("without initial") << "Ann"
                                     << ""
                                     << "Lee"
                                     << "Ann Lee";
    // The space after the first name stays even when there is no first name, so the result starts
    // with a blank.
    QTest::newRow("without first name") << ""
                                        << ""
                                        << "Lee"
                                        << " Lee";
    // Uncut, the name would be 20 + 4 + 35 = 59 characters, with " Q. " counting as 4. The
    // expected text has 34 of the 35 letters of the last name, which makes 58.
    QTest::newRow("cut to 58") << QString(20, QLatin1Char('f')) << "Q"
                               << QString(35, QLatin1Char('l'))
                               << QString(20, QLatin1Char('f')) + " Q. " +
                                      QString(34, QLatin1Char('l'));
}

void TestDerived::fullName()
{
    QFETCH(QString, first);
    QFETCH(QString, initial);
    QFETCH(QString, last);
    People p;
    p.FirstName = first;
    p.MiddleIntial = initial;
    p.LastName = last;
    Derived::names(p);
    QTEST(p.FullName.str(), "full");
}

void TestDerived::cityLine_data()
{
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("zip");
    QTest::addColumn<QString>("line");
    QTest::newRow("full") << "Dayton"
                          << "OH"
                          << "45402"
                          << "Dayton OH 45402";
    // An empty state takes its separator with it, leaving one space between city and zip rather
    // than two.
    QTest::newRow("no state") << "Dayton"
                              << ""
                              << "45402"
                              << "Dayton 45402";
    // A state of one letter still fills two places: "O" and a blank, then the separator, which
    // gives two spaces before the zip.
    QTest::newRow("one-letter state unclipped") << "Dayton"
                                                << "O"
                                                << "45402"
                                                << "Dayton O  45402";
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << "";
}

void TestDerived::cityLine()
{
    QFETCH(QString, city);
    QFETCH(QString, state);
    QFETCH(QString, zip);
    People p;
    // Company and home get the same parts, so both lines are held to the one expected text.
    p.CompanyCity = city;
    p.CompanyState = state;
    p.CompanyZipCode = zip;
    p.HomeCity = city;
    p.HomeState = state;
    p.HomeZipCode = zip;
    Derived::names(p);
    QTEST(p.CoCityStateZip.str(), "line");
    QTEST(p.HmCityStateZip.str(), "line");
}

void TestDerived::blocks()
{
    // No default address and no home state or zip are set, so the first round covers those blanks
    // too.
    People p;
    p.CompanyName = "Acme";
    p.CompanyAddress = "1 Main St";
    p.CompanyCity = "Dayton";
    p.CompanyState = "OH";
    p.CompanyZipCode = "45402";
    p.Country = "USA";
    p.HomeAddress = "9 Elm";
    p.HomeCity = "Xenia";
    p.HmCountry = "USA";

    // Each lambda gathers the six lines of a block into one list, so a comparison also catches a
    // line that should have been empty.
    auto company = [](const People& r) {
        return QStringList{r.CompanyLine1, r.CompanyLine2, r.CompanyLine3,
                           r.CompanyLine4, r.CompanyLine5, r.CompanyLine6};
    };
    auto home = [](const People& r) {
        return QStringList{r.HomeLine1, r.HomeLine2, r.HomeLine3,
                           r.HomeLine4, r.HomeLine5, r.HomeLine6};
    };
    auto deflt = [](const People& r) {
        return QStringList{r.DefaultLine1, r.DefaultLine2, r.DefaultLine3,
                           r.DefaultLine4, r.DefaultLine5, r.DefaultLine6};
    };

    Derived::names(p);
    QCOMPARE(company(p), (QStringList{"Acme", "1 Main St", "Dayton OH 45402", "USA", "", ""}));
    // The home block has no name line and starts with the street, so it is one line shorter than
    // the company block.
    QCOMPARE(home(p), (QStringList{"9 Elm", "Xenia", "USA", "", "", ""}));
    QCOMPARE(deflt(p), company(p)); // empty default address

    // A second address line is put in after the first and pushes the city and country lines down
    // by one.
    p.CompanyAddress2 = "Suite 5";
    p.HomeAddress2 = "Apt 2";
    Derived::names(p);
    QCOMPARE(company(p),
             (QStringList{"Acme", "1 Main St", "Suite 5", "Dayton OH 45402", "USA", ""}));
    QCOMPARE(home(p), (QStringList{"9 Elm", "Apt 2", "Xenia", "USA", "", ""}));

    // With three address lines the company block uses all six lines; the country lands on the last
    // one.
    p.CompanyAddress3 = "Floor 3";
    Derived::names(p);
    QCOMPARE(company(p),
             (QStringList{"Acme", "1 Main St", "Suite 5", "Floor 3", "Dayton OH 45402", "USA"}));

    p.CompanyAddress = "";
    p.CompanyAddress2 = "";
    p.CompanyAddress3 = "";
    Derived::names(p);
    QCOMPARE(company(p), (QStringList{"Acme", "", "Dayton OH 45402", "USA", "", ""}));

    // The home block now differs from the company block, so this shows which of the two the
    // default lines were copied from.
    p.DefaultAddress = "Home";
    Derived::names(p);
    QCOMPARE(deflt(p), home(p));
    p.DefaultAddress = "home"; // only the exact word selects the home block
    Derived::names(p);
    QCOMPARE(deflt(p), company(p));
    p.DefaultAddress = "Office";
    Derived::names(p);
    QCOMPARE(deflt(p), company(p));
}

void TestDerived::stamp_data()
{
    QTest::addColumn<int>("date");
    QTest::addColumn<int>("time");
    QTest::addColumn<int>("expectedDate");
    QTest::addColumn<int>("expectedTime");
    // These must stay equal to the date and time that stamp() passes to Derived::stamp(), or the
    // expected values no longer fit.
    const int today = Dates::fromMdy(6, 15, 2026);
    const int now = Times::fromHms(10, 0);
    QTest::newRow("never stamped") << 0 << 0 << today << now;
    // 23:00 is later than 10:00 but on an earlier day, so the date must decide before the time is
    // looked at.
    QTest::newRow("earlier day") << today - 3 << Times::fromHms(23, 0) << today << now;
    QTest::newRow("earlier today") << today << Times::fromHms(9, 0) << today << now;
    // A stamp already later than the present moment is kept, so stamping never moves a record back
    // in time.
    QTest::newRow("later today") << today << Times::fromHms(11, 0) << today
                                 << Times::fromHms(11, 0);
    // 8:00 is earlier than 10:00, but the day is later; date and time are kept together and not
    // mixed.
    QTest::newRow("future day") << today + 2 << Times::fromHms(8, 0) << today + 2
                                << Times::fromHms(8, 0);
}

void TestDerived::stamp()
{
    QFETCH(int, date);
    QFETCH(int, time);
    People p;
    p.UpdateDate = date;
    p.UpdateTime = time;
    Derived::stamp(p, Dates::fromMdy(6, 15, 2026), Times::fromHms(10, 0));
    QTEST(int(p.UpdateDate), "expectedDate");
    QTEST(int(p.UpdateTime), "expectedTime");
}

// The test class is declared in this source file, so the moc output has to be included here, after
// the class.
QTEST_GUILESS_MAIN(TestDerived)
#include "tst_derived.moc"
