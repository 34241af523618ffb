/*
 * Fills the columns of a People record that are worked out from its other columns: calendar parts
 * of two dates, the update stamp, the joined name and city texts, and the six-line address blocks.
 * names() builds the joined texts first and then places the two city lines inside the blocks, so
 * it has to run again once a source field changes. daysOfYear() and stamp() write fields of their
 * own and depend on no call order.
 */
#include "data/Derived.h"

#include <algorithm>

namespace kenby::Derived {

namespace {

struct DayParts {
    quint16 month = 0;
    qint32 day = 0;
    qint16 dayOfYear = 0;
};

DayParts partsOf(Date date, Date firstOfYear)
{
    // Zero stands for no date and leaves all three parts 0, which no real date gives.
    if (date == 0)
        return {};
    DayParts parts;
    parts.month = quint16(Dates::month(date));
    parts.day = Dates::day(date);
    // 29 February in a year without it rolls over into 1 March.
    const Date thisYear = Dates::fromMdy(parts.month, parts.day, Dates::year(firstOfYear));
    // Counted from 1, so 1 January gives 1. For 29 February in 2023 this is 31 + 28 + 1 = 60,
    // while month and day stay 2 and 29.
    parts.dayOfYear = qint16(thisYear - firstOfYear + 1);
    return parts;
}

using Lines = Text<50> People::*[6];
const Lines kCompanyLines = {&People::CompanyLine1, &People::CompanyLine2, &People::CompanyLine3,
                             &People::CompanyLine4, &People::CompanyLine5, &People::CompanyLine6};
const Lines kHomeLines = {&People::HomeLine1, &People::HomeLine2, &People::HomeLine3,
                          &People::HomeLine4, &People::HomeLine5, &People::HomeLine6};
const Lines kDefaultLines = {&People::DefaultLine1, &People::DefaultLine2, &People::DefaultLine3,
                             &People::DefaultLine4, &People::DefaultLine5, &People::DefaultLine6};

// values must hold six entries. All six are written, so empty ones clear text left from a longer
// address.
void setLines(People& p, const Lines& lines, const QString* values)
{
    for (int i = 0; i < 6; ++i)
        p.*lines[i] = values[i];
}

} // namespace

void daysOfYear(People& p, Date firstOfYear)
{
    const DayParts birth = partsOf(p.Birthday, firstOfYear);
    p.BirthMonth = birth.month;
    p.Birth_Day = birth.day;
    p.BDayDayOfYear = birth.dayOfYear;
    const DayParts anniv = partsOf(p.Anniversary, firstOfYear);
    p.AnnivMonth = anniv.month;
    p.AnnivDay = anniv.day;
    p.AnnivDayOfYear = anniv.dayOfYear;
}

void stamp(People& p, Date today, Time now)
{
    // A later day takes the new time even if it is smaller: 23:50 yesterday becomes 00:10 today.
    if (p.UpdateDate < today) {
        p.UpdateDate = today;
        p.UpdateTime = now;
    } else if (p.UpdateDate == today && p.UpdateTime < now) {
        p.UpdateTime = now;
    }
}

// Both made in one allocation: a bulk insert works them out for every person.
QString fullName(const QString& first, const QString& initial, const QString& last)
{
    QString out;
    out.reserve(first.size() + initial.size() + last.size() + 3);
    out += first;
    out += QLatin1Char(' ');
    if (!initial.isEmpty()) {
        out += initial;
        out += QLatin1String(". ");
    }
    out += last;
    return out;
}

QString cityStateZip(const QString& city, const QString& state, const QString& zip)
{
    QString out;
    // Four more for two spaces and a two-character state.
    out.reserve(city.size() + zip.size() + 4);
    out += city;
    out += QLatin1Char(' ');
    if (!state.isEmpty()) {
        // The state in two places exactly.
        out += QStringView(state).first(std::min<qsizetype>(state.size(), 2));
        // A one-letter state is padded, so the zip starts at the same offset after the city.
        if (state.size() < 2)
            out += QLatin1Char(' ');
        out += QLatin1Char(' ');
    }
    out += zip;
    return out;
}

void names(People& p)
{
    p.FullName = fullName(p.FirstName, p.MiddleIntial, p.LastName);
    p.CoCityStateZip = cityStateZip(p.CompanyCity, p.CompanyState, p.CompanyZipCode);
    p.HmCityStateZip = cityStateZip(p.HomeCity, p.HomeState, p.HomeZipCode);

    QString co[6] = {p.CompanyName, p.CompanyAddress};
    // The last filled address line decides how far down city and country go; unset entries stay
    // empty.
    if (!p.CompanyAddress3.isEmpty()) {
        co[2] = p.CompanyAddress2;
        co[3] = p.CompanyAddress3;
        co[4] = p.CoCityStateZip;
        co[5] = p.Country;
    } else if (!p.CompanyAddress2.isEmpty()) {
        co[2] = p.CompanyAddress2;
        co[3] = p.CoCityStateZip;
        co[4] = p.Country;
    } else {
        co[2] = p.CoCityStateZip;
        co[3] = p.Country;
    }
    setLines(p, kCompanyLines, co);

    QString hm[6] = {p.HomeAddress};
    if (!p.HomeAddress2.isEmpty()) {
        hm[1] = p.HomeAddress2;
        hm[2] = p.HmCityStateZip;
        hm[3] = p.HmCountry;
    } else {
        hm[1] = p.HmCityStateZip;
        hm[2] = p.HmCountry;
    }
    setLines(p, kHomeLines, hm);

    // Any value other than exactly "Home", including an empty one, selects the company block.
    const QString* def = p.DefaultAddress.str() == QLatin1String("Home") ? hm : co;
    setLines(p, kDefaultLines, def);
}

} // namespace kenby::Derived
