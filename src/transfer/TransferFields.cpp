/*
 * Ties each transferable person field to a title, a picture and its index in People::fields(), and
 * reads or writes a person through that index. The list is built on the first call of all() and
 * shared from then on. Both lookups return pointers into it, which callers must not delete.
 */
#include "transfer/TransferFields.h"

#include "platform/Text.h"

namespace kenby {

namespace {

// The list keeps the table's order, not that of People::fields(). The third column must match a
// field's name letter for letter, "MiddleIntial" included; it also forms the target, such as
// "PEO:HomeZipCode".
QList<TransferField> build()
{
    static const char* const table[][3] = {
        {"Last Name", "@s35", "LastName"},
        {"First Name", "@s20", "FirstName"},
        {"Middle Initial", "@s1", "MiddleIntial"},
        {"Title", "@s40", "Title"},
        {"Company Department", "@s40", "CoDepartment"},
        {"Company Name", "@s40", "CompanyName"},
        {"Category", "@s25", "Category"},
        {"Company Address", "@s40", "CompanyAddress"},
        {"Company Address 2", "@s40", "CompanyAddress2"},
        {"Company Address 3", "@s40", "CompanyAddress3"},
        {"Company City", "@s25", "CompanyCity"},
        {"Company State", "@s2", "CompanyState"},
        {"Co Zip Code", "@s20", "CompanyZipCode"},
        {"Country", "@s30", "Country"},
        {"Office Phone", "@s25", "OfficePhone"},
        {"Office Extn", "@s12", "OfficeExtn"},
        {"Mobile", "@s25", "MobilePhone"},
        {"Office Fax", "@s25", "OfficeFax"},
        {"Home Address", "@s40", "HomeAddress"},
        {"Home Address 2", "@s40", "HomeAddress2"},
        {"Home City", "@s25", "HomeCity"},
        {"Home State", "@s2", "HomeState"},
        {"Hm Zip Code", "@s20", "HomeZipCode"},
        {"Home Country", "@s30", "HmCountry"},
        {"Home Phone", "@s25", "HomePhone"},
        {"Email Address", "@s75", "EmailAddress"},
        {"Web Site or Alt Email", "@s75", "Email2"},
        {"Birthday", "@d2", "Birthday"},
        {"Spouse Name", "@s20", "SpouseName"},
        {"Anniversary", "@d2", "Anniversary"},
        {"General Notes", "@s255", "Memo"},
        {"Personal Notes", "@s255", "Notes"},
    };
    const auto& fields = People::fields();
    QList<TransferField> out;
    for (const auto& row : table) {
        TransferField f;
        f.title = QString::fromLatin1(row[0]);
        f.picture = QString::fromLatin1(row[1]);
        const QString name = QString::fromLatin1(row[2]);
        f.target = QStringLiteral("PEO:") + name;
        for (int i = 0; i < fields.size(); ++i) {
            if (fields[i].info.name == name)
                f.field = i;
        }
        // Stops a debug build when a name in the table matches no field. The accessors below use
        // the index without testing it.
        Q_ASSERT(f.field >= 0);
        out.append(f);
    }
    return out;
}

} // namespace

const FieldInfo& TransferField::info() const
{
    return People::fields()[field].info;
}

QVariant TransferField::value(const People& p) const
{
    return People::fields()[field].get(p);
}

// Text loses its trailing spaces but keeps leading ones. Other fields take a whole number from 0
// to INT32_MAX: the text "12.7" gives 12, while "abc" and "-5" give 0.
void TransferField::store(People& p, const QVariant& value) const
{
    const auto& access = People::fields()[field];
    if (access.info.isText()) {
        QString text = value.toString();
        qsizetype n = text.size();
        while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
            --n;
        text.truncate(n);
        access.set(p, text);
        return;
    }
    // A date takes a number; text that is no number gives 0, as the conversion of other
    // programs' text does.
    bool ok = false;
    qint64 n = value.toLongLong(&ok);
    if (!ok) {
        const QString text = value.toString().trimmed();
        const double d = text.toDouble(&ok);
        // The range is tested before the cast, since converting a double that does not fit the
        // integer is undefined. NaN fails both comparisons and gives 0.
        n = ok && d > -2147483648.0 && d < 2147483648.0 ? qint64(d) : 0;
    }
    if (n < 0 || n > INT32_MAX)
        n = 0;
    access.set(p, n);
}

// Unlike store(), this does no number conversion itself: the trimmed text goes to the field's own
// setText().
void TransferField::storeText(People& p, QStringView text) const
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    People::fields()[field].setText(p, text.first(n).toString());
}

namespace TransferFields {

const QList<TransferField>& all()
{
    static const QList<TransferField> fields = build();
    return fields;
}

const TransferField* byTitle(const QString& title)
{
    const QString wanted = fitText(title, int(title.size()));
    for (const auto& f : all()) {
        if (f.title == wanted)
            return &f;
    }
    return nullptr;
}

// Ignores case and surrounding spaces, so " peo:lastname " finds "PEO:LastName". An unknown target
// gives nullptr, which callers have to test for.
const TransferField* byTarget(const QString& target)
{
    for (const auto& f : all()) {
        if (f.target.compare(target.trimmed(), Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

} // namespace TransferFields

} // namespace kenby
