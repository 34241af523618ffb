/*
 * Turns the spelled-out name of a US or Canadian region into its two-letter code by a hash lookup.
 * The names in the table and the name asked for both pass through key(), so differences in case,
 * accents and punctuation are gone before the two are compared. The table is built on the first
 * lookup and kept for the rest of the run.
 */
#include "transfer/VCardCodes.h"

#include <QHash>

namespace kenby::VCardCodes {

namespace {

// Names are compared in lower case with accents and punctuation dropped.
QString key(const QString& name)
{
    // Form D splits an accented letter into its base letter and a combining mark. The mark is no
    // letter and falls away, so "Québec" becomes "quebec". Runs of spaces shrink to one: "U.S.
    // Virgin Islands" becomes "us virgin islands" and meets the table's "US Virgin Islands".
    QString out;
    for (const QChar c : name.normalized(QString::NormalizationForm_D)) {
        if (c.isLetter())
            out += c.toLower();
        else if (c.isSpace() && !out.isEmpty() && !out.endsWith(QLatin1Char(' ')))
            out += QLatin1Char(' ');
    }
    // A space can be left at the end when what followed it was dropped: "Ohio 43" is "ohio " at
    // this point.
    return out.trimmed();
}

const QHash<QString, QString>& table()
{
    static const QHash<QString, QString> codes = [] {
        // Several names may lead to one code, as both Yukon entries do, because the lookup only
        // goes from name to code. Two names with the same key() would overwrite each other.
        static const char* const pairs[][2] = {
            {"Alabama", "AL"},
            {"Alaska", "AK"},
            {"Arizona", "AZ"},
            {"Arkansas", "AR"},
            {"California", "CA"},
            {"Colorado", "CO"},
            {"Connecticut", "CT"},
            {"Delaware", "DE"},
            {"District of Columbia", "DC"},
            {"Florida", "FL"},
            {"Georgia", "GA"},
            {"Hawaii", "HI"},
            {"Idaho", "ID"},
            {"Illinois", "IL"},
            {"Indiana", "IN"},
            {"Iowa", "IA"},
            {"Kansas", "KS"},
            {"Kentucky", "KY"},
            {"Louisiana", "LA"},
            {"Maine", "ME"},
            {"Maryland", "MD"},
            {"Massachusetts", "MA"},
            {"Michigan", "MI"},
            {"Minnesota", "MN"},
            {"Mississippi", "MS"},
            {"Missouri", "MO"},
            {"Montana", "MT"},
            {"Nebraska", "NE"},
            {"Nevada", "NV"},
            {"New Hampshire", "NH"},
            {"New Jersey", "NJ"},
            {"New Mexico", "NM"},
            {"New York", "NY"},
            {"North Carolina", "NC"},
            {"North Dakota", "ND"},
            {"Ohio", "OH"},
            {"Oklahoma", "OK"},
            {"Oregon", "OR"},
            {"Pennsylvania", "PA"},
            {"Rhode Island", "RI"},
            {"South Carolina", "SC"},
            {"South Dakota", "SD"},
            {"Tennessee", "TN"},
            {"Texas", "TX"},
            {"Utah", "UT"},
            {"Vermont", "VT"},
            {"Virginia", "VA"},
            {"Washington", "WA"},
            {"West Virginia", "WV"},
            {"Wisconsin", "WI"},
            {"Wyoming", "WY"},
            {"American Samoa", "AS"},
            {"Guam", "GU"},
            {"Northern Mariana Islands", "MP"},
            {"Puerto Rico", "PR"},
            {"Virgin Islands", "VI"},
            {"US Virgin Islands", "VI"},
            {"Alberta", "AB"},
            {"British Columbia", "BC"},
            {"Manitoba", "MB"},
            {"New Brunswick", "NB"},
            {"Newfoundland and Labrador", "NL"},
            {"Newfoundland", "NL"},
            {"Nova Scotia", "NS"},
            {"Northwest Territories", "NT"},
            {"Nunavut", "NU"},
            {"Ontario", "ON"},
            {"Prince Edward Island", "PE"},
            {"Quebec", "QC"},
            {"Saskatchewan", "SK"},
            {"Yukon", "YT"},
            {"Yukon Territory", "YT"},
        };
        QHash<QString, QString> h;
        for (const auto& p : pairs)
            h.insert(key(QString::fromLatin1(p[0])), QString::fromLatin1(p[1]));
        return h;
    }();
    return codes;
}

} // namespace

// The codes themselves are not keys, so "NY" gives an empty string; a caller has to keep a state
// that is already a code, as address() in the card reader does.
QString regionCode(const QString& name)
{
    return table().value(key(name));
}

} // namespace kenby::VCardCodes
