#include "data/Derived.h"

namespace kenby::Derived {

namespace {

struct DayParts {
    quint16 month = 0;
    qint32 day = 0;
    qint16 dayOfYear = 0;
};

DayParts partsOf(Date date, Date firstOfYear)
{
    if (date == 0)
        return {};
    DayParts parts;
    parts.month = quint16(Dates::month(date));
    parts.day = Dates::day(date);
    // 29 February in a year without it rolls over into 1 March.
    const Date thisYear = Dates::fromMdy(parts.month, parts.day, Dates::year(firstOfYear));
    parts.dayOfYear = qint16(thisYear - firstOfYear + 1);
    return parts;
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
    if (p.UpdateDate < today) {
        p.UpdateDate = today;
        p.UpdateTime = now;
    } else if (p.UpdateDate == today && p.UpdateTime < now) {
        p.UpdateTime = now;
    }
}

QString fullName(const QString& first, const QString& initial, const QString& last)
{
    QString out = first + QLatin1Char(' ');
    if (!initial.isEmpty())
        out += initial + QStringLiteral(". ");
    return out + last;
}

QString cityStateZip(const QString& city, const QString& state, const QString& zip)
{
    QString out = city + QLatin1Char(' ');
    if (!state.isEmpty())
        out += state.leftJustified(2, QLatin1Char(' '), true) + QLatin1Char(' ');
    return out + zip;
}

void names(People& p)
{
    p.FullName = fullName(p.FirstName, p.MiddleIntial, p.LastName);
    p.CoCityStateZip = cityStateZip(p.CompanyCity, p.CompanyState, p.CompanyZipCode);
    p.HmCityStateZip = cityStateZip(p.HomeCity, p.HomeState, p.HomeZipCode);

    QString co[6] = {p.CompanyName, p.CompanyAddress};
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
    p.CompanyLine1 = co[0];
    p.CompanyLine2 = co[1];
    p.CompanyLine3 = co[2];
    p.CompanyLine4 = co[3];
    p.CompanyLine5 = co[4];
    p.CompanyLine6 = co[5];

    QString hm[6] = {p.HomeAddress};
    if (!p.HomeAddress2.isEmpty()) {
        hm[1] = p.HomeAddress2;
        hm[2] = p.HmCityStateZip;
        hm[3] = p.HmCountry;
    } else {
        hm[1] = p.HmCityStateZip;
        hm[2] = p.HmCountry;
    }
    p.HomeLine1 = hm[0];
    p.HomeLine2 = hm[1];
    p.HomeLine3 = hm[2];
    p.HomeLine4 = hm[3];
    p.HomeLine5 = hm[4];
    p.HomeLine6 = hm[5];

    const QString* def = p.DefaultAddress == "Home" ? hm : co;
    p.DefaultLine1 = def[0];
    p.DefaultLine2 = def[1];
    p.DefaultLine3 = def[2];
    p.DefaultLine4 = def[3];
    p.DefaultLine5 = def[4];
    p.DefaultLine6 = def[5];
}

} // namespace kenby::Derived
