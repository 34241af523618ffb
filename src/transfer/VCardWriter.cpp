/*
 * Builds a card line by line into one byte array: values are escaped first, then joined with the
 * separators of the format, then turned into UTF-8 and folded. That order matters, because
 * escaping a joined line would spoil its semicolons, and folding counts bytes rather than
 * characters. The two versions share one path and differ in date form, the case of type words and
 * the names of some properties. Optional values that are empty give no line, while N and FN are
 * written for every person.
 */
#include "transfer/VCardWriter.h"

#include "data/Derived.h"
#include "platform/DateTime.h"

#include <QSet>
#include <QStringList>

namespace kenby {

namespace {

// The caller must rule out an unset date. 5 March 1987 gives 1987-03-05 in V3 and 19870305 in V4;
// the yearless form, --0305, is the same in both.
QString date(Date d, VCardWriter::Version version)
{
    const int y = Dates::year(d);
    const int m = Dates::month(d);
    const int day = Dates::day(d);
    // A date kept without its year (1904) goes out without one.
    if (y == 1904)
        return QString::asprintf("--%02d%02d", m, day);
    return QString::asprintf(
        version == VCardWriter::Version::V3 ? "%04d-%02d-%02d" : "%04d%02d%02d", y, m, day);
}

bool looksLikeWebAddress(const QString& s)
{
    return !s.contains(QLatin1Char('@')) &&
           (s.contains(QLatin1String("://")) ||
            s.startsWith(QLatin1String("www."), Qt::CaseInsensitive));
}

} // namespace

// Works in a single pass, so the backslashes it adds are not escaped again: a;b becomes a\;b.
QString VCardWriter::escape(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\') || c == QLatin1Char(',') || c == QLatin1Char(';')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c == QLatin1Char('\r')) {
            // A CR LF pair counts as one break; without skipping the LF it would come out as two.
            out += QLatin1String("\\n");
            if (i + 1 < value.size() && value[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("\\n");
        } else {
            out += c;
        }
    }
    return out;
}

// Takes bytes already in UTF-8. 160 ASCII bytes become pieces of 75, 74 and 11, while a line of
// exactly 75 stays whole.
QByteArray VCardWriter::fold(const QByteArray& line)
{
    QByteArray out;
    out.reserve(line.size() + line.size() / 70 * 3 + 2);
    qsizetype pos = 0;
    qsizetype room = 75; // the first line; the others start with the space of the fold
    while (line.size() - pos > room) {
        // The loop condition keeps end inside the line. Stopping at pos + 1 guarantees progress
        // even on bytes that are all continuation bytes.
        qsizetype end = pos + room;
        // Back off to the start of a UTF-8 sequence so no character is split.
        while (end > pos + 1 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
            --end;
        out += line.mid(pos, end - pos);
        out += "\r\n ";
        pos = end;
        room = 74;
    }
    out += line.mid(pos);
    out += "\r\n";
    return out;
}

QByteArray VCardWriter::card(const People& p, Version version, const QList<Phones>& phones)
{
    const bool v4 = version == Version::V4;
    QByteArray out;
    auto line = [&out](const QString& text) { out += fold(text.toUtf8()); };
    auto type = [v4](const char* t) -> QString {
        const QString s = QString::fromLatin1(t);
        return QStringLiteral(";TYPE=") + (v4 ? s.toLower() : s);
    };
    // Drops the whole property when the value is empty, so callers need no test of their own.
    // Parameters are passed through unescaped.
    auto text = [&](const char* name, const QString& params, const QString& value) {
        if (!value.isEmpty())
            line(QString::fromLatin1(name) + params + QLatin1Char(':') + escape(value));
    };

    line(QStringLiteral("BEGIN:VCARD"));
    line(v4 ? QStringLiteral("VERSION:4.0") : QStringLiteral("VERSION:3.0"));
    // Parts are escaped before the join so that a semicolon inside a name does not start a new
    // part. Empty parts keep their place, since position alone tells a reader which is which.
    QStringList n = {p.LastName, p.FirstName, p.MiddleIntial, p.NamePrefix, p.NameSuffix};
    for (QString& part : n)
        part = escape(part);
    line(QStringLiteral("N:") + n.join(QLatin1Char(';')));
    // FN is mandatory in both versions, so a person without a name goes out under the company
    // name.
    QString full = Derived::fullName(p.FirstName, p.MiddleIntial, p.LastName);
    if (full.trimmed().isEmpty())
        full = p.CompanyName;
    line(QStringLiteral("FN:") + escape(full.trimmed()));
    if (!p.CompanyName.isEmpty() || !p.CoDepartment.isEmpty()) {
        // With a department alone the line reads ORG:;Sales, which keeps the department in second
        // place.
        line(QStringLiteral("ORG:") + escape(p.CompanyName) +
             (p.CoDepartment.isEmpty() ? QString()
                                       : QString(QLatin1Char(';') + escape(p.CoDepartment))));
    }
    text("TITLE", QString(), p.Title);

    auto address = [&](const char* kind, QStringList lines, const QString& city,
                       const QString& state, const QString& zip, const QString& country) {
        // Blank lines are dropped so that a filled second line closes up; an address with nothing
        // left in any part is not written.
        lines.removeAll(QString());
        if (lines.isEmpty() && city.isEmpty() && state.isEmpty() && zip.isEmpty() &&
            country.isEmpty())
            return;
        QStringList street;
        for (const QString& l : lines)
            street.append(escape(l));
        // The first two parts, post office box and extended address, stay empty. Street lines are
        // joined by an escaped break after their own escaping, which would otherwise double its
        // backslash.
        line(QStringLiteral("ADR") + type(kind) + QStringLiteral(":;;") +
             street.join(QLatin1String("\\n")) + QLatin1Char(';') + escape(city) +
             QLatin1Char(';') + escape(state) + QLatin1Char(';') + escape(zip) + QLatin1Char(';') +
             escape(country));
    };
    address("WORK", {p.CompanyAddress, p.CompanyAddress2, p.CompanyAddress3}, p.CompanyCity,
            p.CompanyState, p.CompanyZipCode, p.Country);
    address("HOME", {p.HomeAddress, p.HomeAddress2}, p.HomeCity, p.HomeState, p.HomeZipCode,
            p.HmCountry);

    QString office = p.OfficePhone;
    if (!p.OfficeExtn.isEmpty())
        office += QStringLiteral(" x") + p.OfficeExtn.str();
    // V4 numbers are marked as text because they are free-form, such as 555 0100 x12, and not tel:
    // URIs.
    const QString textValue = v4 ? QStringLiteral(";VALUE=text") : QString();
    text("TEL", type("WORK") + (v4 ? QString() : QStringLiteral(",VOICE")) + textValue, office);
    text("TEL", type("CELL") + textValue, p.MobilePhone);
    text("TEL", type("WORK") + QString::fromLatin1(v4 ? ",fax" : ",FAX") + textValue, p.OfficeFax);
    text("TEL", type("HOME") + (v4 ? QString() : QStringLiteral(",VOICE")) + textValue,
         p.HomePhone);

    // Lower case, to match the lowered description below. Only these words may become TYPE values;
    // other words survive in the label alone.
    static const QSet<QString> kinds = {
        QStringLiteral("work"), QStringLiteral("home"),  QStringLiteral("cell"),
        QStringLiteral("fax"),  QStringLiteral("pager"), QStringLiteral("voice"),
        QStringLiteral("car"),  QStringLiteral("video"), QStringLiteral("text"),
        QStringLiteral("isdn"), QStringLiteral("msg"),   QStringLiteral("textphone")};
    for (const Phones& ph : phones) {
        QStringList types;
        // A description of "Home, Fax" gives HOME,FAX in V3 and home,fax in V4.
        for (const QString& k : ph.PhoneDescription.str().toLower().split(QLatin1Char(','))) {
            if (kinds.contains(k.trimmed()))
                types.append(v4 ? k.trimmed() : k.trimmed().toUpper());
        }
        QString label = ph.PhoneDescription;
        // The label is written between double quotes, so a quote inside it would end the parameter
        // early. Commas and semicolons may stay.
        label.remove(QLatin1Char('"'));
        QString params =
            types.isEmpty() ? QString() : QStringLiteral(";TYPE=") + types.join(QLatin1Char(','));
        params += QStringLiteral(";X-KENBY-LABEL=\"") + label + QLatin1Char('"') + textValue;
        QString number = ph.PhoneNumber;
        if (ph.Extn)
            number += QStringLiteral(" x") + QString::number(ph.Extn);
        text("TEL", params, number);
    }

    text("EMAIL", v4 ? QString() : QStringLiteral(";TYPE=INTERNET"), p.EmailAddress);
    if (looksLikeWebAddress(p.Email2))
        text("URL", QString(), p.Email2);
    else
        text("EMAIL", v4 ? QString() : QStringLiteral(";TYPE=INTERNET"), p.Email2);

    // A zero date means unset and gives no line.
    if (p.Birthday)
        line(QStringLiteral("BDAY:") + date(p.Birthday, version));
    if (p.Anniversary)
        line((v4 ? QStringLiteral("ANNIVERSARY:") : QStringLiteral("X-ANNIVERSARY:")) +
             date(p.Anniversary, version));
    // V3 has no standard property for a spouse or an anniversary, hence the X- names there.
    if (v4)
        text("RELATED", QStringLiteral(";TYPE=spouse;VALUE=text"), p.SpouseName);
    else
        text("X-SPOUSE", QString(), p.SpouseName);
    text("CATEGORIES", QString(), p.Category);
    text("NOTE", QString(), p.Memo);
    text("X-KENBY-NOTES", QString(), p.Notes);
    line(QStringLiteral("END:VCARD"));
    return out;
}

} // namespace kenby
