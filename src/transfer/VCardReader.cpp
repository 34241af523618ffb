/*
 * Takes the bytes of a vCard file apart into people, their extra phones and a list of lines it
 * could not read. read() gets whole lines from logicalLines(), has parseProperty() split each into
 * name, group, parameters and raw value, and queues the result in a CardBuilder. When the card
 * closes, finish() gathers the group labels first and then applies the properties in card order,
 * decoding each value only then. The first value for a field usually gets it; what finds no room
 * is mostly kept as a labelled line in the memo.
 */
#include "transfer/VCardReader.h"

#include "platform/DateTime.h"
#include "platform/Text.h"
#include "transfer/CsvLineReader.h"
#include "transfer/NoteLines.h"
#include "transfer/VCardCodes.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <optional>

namespace kenby {

namespace {

// Windows-1252 at 0x80..0x9F, for cards that are not UTF-8 (2.1 files of older programs).
constexpr char16_t kCp1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Each byte gives exactly one character, so the length is known beforehand and no input can fail.
// Outside 0x80..0x9F a byte is its own code point, as in Latin-1.
QString fromCp1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* d = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Plain char may be signed; without the cast a byte such as 0x92 would be negative and
        // miss the range test.
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252[b - 0x80]) : QChar(b);
    }
    return text;
}

// A Latin-1 or Windows-1252 label is taken at its word. With any other label, or none, the bytes
// must prove to be valid UTF-8, and otherwise are read as Windows-1252, so a wrong "UTF-8" label
// still gives readable text.
QString decodeText(const QByteArray& bytes, const QByteArray& charset)
{
    const QByteArray cs = charset.toLower();
    if (cs == "iso-8859-1" || cs == "windows-1252" || cs == "latin1" || cs == "cp1252")
        return fromCp1252(bytes);
    if (!CsvLineReader::isValidUtf8(bytes.constData(), bytes.size()))
        return fromCp1252(bytes);
    return QString::fromUtf8(bytes);
}

// Gives -1 for a character that is no hex digit, which callers test before using the value.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Works on bytes because one character may take several codes: "=C3=A9" becomes two bytes, which
// only decodeText() turns into one "é".
QByteArray decodeQuotedPrintable(const QByteArray& raw)
{
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '=') {
            out += c;
            continue;
        }
        // Both digits must be present and valid, so "=4" at the end of a value stays as written.
        if (i + 2 < raw.size() + 0 && hexValue(raw[i + 1]) >= 0 && hexValue(raw[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
            i += 2;
        } else if (i + 1 == raw.size()) {
            // a soft break left at the very end
        } else {
            out += c; // a lone "=" that encodes nothing: keep it rather than lose it
        }
    }
    return out;
}

// A property after its folded lines are joined. The number is that of its first line in the file,
// which is what the problem messages quote.
struct Line {
    int number = 0;
    QByteArray bytes;
};

// The header of a content line (before the value's colon) names quoted-printable or base64.
qsizetype valueColon(const QByteArray& line)
{
    // A colon within double quotes belongs to a parameter: in X;P="a:b":c the value starts after
    // the second colon. The result is -1 when no colon stands outside quotes.
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i;
    }
    return -1;
}

// Ignores case and finds the word wherever it stands in the header, so ENCODING=BASE64 and a bare
// BASE64 both match. The same word in the value does not count, and a line without a colon never
// matches.
bool headerHas(const QByteArray& line, const char* word)
{
    const qsizetype colon = valueColon(line);
    const auto n = qsizetype(qstrlen(word));
    for (qsizetype i = 0; i + n <= colon; ++i) {
        if (qstrnicmp(line.constData() + i, word, n) == 0)
            return true;
    }
    return false;
}

bool isBlank(const QByteArray& line)
{
    for (const char c : line) {
        if (c != ' ' && c != '\t' && c != '\r')
            return false;
    }
    return true;
}

// Turns physical lines into properties. The order of the tests matters: a line starting with a
// space or tab is treated as a continuation before it can count as blank, so a line holding one
// space does not end base64 data.
QList<Line> logicalLines(const QByteArray& data)
{
    QList<Line> out;
    qsizetype i = 0;
    int number = 0;
    bool softBreak = false;
    bool binary = false;
    while (i < data.size()) {
        qsizetype e = data.indexOf('\n', i);
        // The last line may lack its newline; the end of the data closes it.
        if (e < 0)
            e = data.size();
        QByteArray line = data.mid(i, e - i);
        if (line.endsWith('\r'))
            line.chop(1);
        i = e + 1;
        // Blank and continued lines are counted too, so that the numbers agree with what a text
        // editor shows.
        ++number;
        if (softBreak && !out.isEmpty()) {
            out.last().bytes += line;
            softBreak = line.endsWith('=');
            continue;
        }
        // Only the first space or tab marks the fold; a second one is text. "NOTE:ab" followed by
        // a line of two spaces and "c" gives "NOTE:ab c".
        if (!out.isEmpty() && !line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
            out.last().bytes += line.mid(1);
            continue;
        }
        if (isBlank(line)) {
            binary = false;
            continue;
        }
        // 2.1 base64 data may run on unindented lines until a blank one.
        if (binary && valueColon(line) < 0) {
            // Base64 text contains no colon, so a line that has one outside quotes is taken as the
            // next property.
            out.last().bytes += line.trimmed();
            continue;
        }
        out.append({number, line});
        binary = headerHas(line, "BASE64");
        // A trailing "=" means a soft break only in a quoted-printable property. Without the
        // header test, a web address ending in "=" would swallow the line after it.
        softBreak = line.endsWith('=') && headerHas(line, "QUOTED-PRINTABLE");
        if (softBreak)
            out.last().bytes.chop(1);
    }
    // Soft breaks were kept as "=" followed by the next line; drop them now that lines are whole.
    return out;
}

// One content line taken apart but not decoded: how to read the value depends on the ENCODING and
// CHARSET parameters, which are applied later in CardBuilder::apply().
struct Property {
    QByteArray name;  // upper case, without its group
    QByteArray group; // upper case: "ITEM1" of "item1.TEL"
    // A few parameters a property: a list is quicker to fill and scan than a map.
    QList<std::pair<QByteArray, QByteArray>> params;
    // Holds the types from either notation: "TEL;WORK;VOICE" and "TEL;TYPE=work,voice" both give
    // work and voice.
    QSet<QString> types; // lower case
    QByteArray raw;

    // The key must be given in upper case, as parseProperty() stores it. The first match wins, and
    // a missing parameter looks the same as an empty one.
    QByteArray param(const char* key) const
    {
        for (const auto& [k, v] : params) {
            if (k == key)
                return v;
        }
        return {};
    }
};

QByteArray unquote(QByteArray v)
{
    v = v.trimmed();
    // The length test keeps a single quote mark from being taken as both the opening and the
    // closing one.
    if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
        v = v.mid(1, v.size() - 2);
    return v;
}

// The quotes stay in the parts for unquote() to remove. There is at least one part even for an
// empty string, which lets parseProperty() call first() without a test.
QList<QByteArray> splitOutsideQuotes(const QByteArray& s, char sep)
{
    QList<QByteArray> parts;
    QByteArray cur;
    bool quoted = false;
    for (const char c : s) {
        if (c == '"')
            quoted = !quoted;
        if (c == sep && !quoted) {
            parts.append(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.append(cur);
    return parts;
}

bool parseProperty(const QByteArray& line, Property& p)
{
    const qsizetype colon = valueColon(line);
    // Zero means that nothing stands before the colon; such a line has no name and is reported
    // like one without a colon.
    if (colon <= 0)
        return false;
    const QList<QByteArray> head = splitOutsideQuotes(line.left(colon), ';');
    p.name = head.first().trimmed().toUpper();
    const qsizetype dot = p.name.lastIndexOf('.');
    if (dot >= 0) {
        p.group = p.name.left(dot);
        p.name = p.name.mid(dot + 1);
    }
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QByteArray& part = head[i];
        const qsizetype eq = part.indexOf('=');
        // vCard 2.1 writes parameters without a name. "TEL;CELL" is read as TYPE=CELL, while the
        // four encoding words below become an ENCODING, so "PHOTO;BASE64" is recognised as binary.
        QByteArray key = eq < 0 ? QByteArray("TYPE") : part.left(eq).trimmed().toUpper();
        const QByteArray value = eq < 0 ? part.trimmed() : part.mid(eq + 1);
        if (eq < 0) {
            const QByteArray bare = value.toUpper();
            if (bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT" || bare == "7BIT")
                key = "ENCODING";
        }
        for (const QByteArray& v : splitOutsideQuotes(value, ',')) {
            // A quoted list ("work,voice") is a list as well.
            const QByteArray bare = unquote(v);
            // Only TYPE is split again inside its quotes; in other quoted parameters a comma is
            // part of the text.
            for (const QByteArray& u : key == "TYPE" ? bare.split(',') : QList<QByteArray>{bare}) {
                p.params.append({key, u});
                if (key == "TYPE")
                    p.types.insert(QString::fromUtf8(u).trimmed().toLower());
            }
        }
    }
    p.raw = line.mid(colon + 1);
    return true;
}

// Splits at separators that are not escaped; the escapes stay for unescape().
QStringList splitUnescaped(const QString& s, QChar sep)
{
    // A backslash and the character after it are copied as a pair, so "a\;b;c" gives "a\;b" and
    // "c". This has to happen before unescape(), after which a semicolon in the text could not be
    // told from a separator.
    QStringList parts;
    QString cur;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
            cur += s[i];
            cur += s[++i];
        } else if (s[i] == sep) {
            parts.append(cur);
            cur.clear();
        } else {
            cur += s[i];
        }
    }
    parts.append(cur);
    return parts;
}

QString unescape(const QString& s)
{
    if (!s.contains(QLatin1Char('\\')))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (s[i] != QLatin1Char('\\') || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const QChar n = s[i + 1];
        if (n == QLatin1Char('n') || n == QLatin1Char('N')) {
            out += QLatin1Char('\n');
            ++i;
        } else if (n == QLatin1Char(',') || n == QLatin1Char(';') || n == QLatin1Char('\\') ||
                   n == QLatin1Char(':')) {
            out += n;
            ++i;
        } else {
            // Only the backslash is written here; the character after it is handled by the next
            // round of the loop.
            out += s[i]; // not an escape (a Windows path in a note): keep the backslash
        }
    }
    return out;
}

// "1970-04-05", "19700405", "--0405", "--04-05" (no year: kept as 1904, a leap year).
Date parseDate(QString s)
{
    // A result of 0 means that no date could be read; date() relies on this.
    s = s.trimmed();
    // A time of day is dropped: "1970-04-05T00:00:00Z" is read as "1970-04-05".
    const qsizetype t = s.indexOf(QLatin1Char('T'));
    if (t >= 0)
        s.truncate(t);
    static const QRegularExpression full(QStringLiteral("^(\\d{4})-?(\\d{2})-?(\\d{2})$"));
    static const QRegularExpression noYear(QStringLiteral("^--(\\d{2})-?(\\d{2})$"));
    int y = 0;
    int m = 0;
    int d = 0;
    if (const auto f = full.match(s); f.hasMatch()) {
        y = f.captured(1).toInt();
        m = f.captured(2).toInt();
        d = f.captured(3).toInt();
    } else if (const auto n = noYear.match(s); n.hasMatch()) {
        y = 1904;
        m = n.captured(1).toInt();
        d = n.captured(2).toInt();
    } else {
        return 0;
    }
    // The month is tested before daysInMonth() is called, so that function only sees 1 to 12. Text
    // of the right shape but with no such day, as 1970-02-30, gives 0, and so does a year before
    // 1801.
    if (y < 1801 || m < 1 || m > 12 || d < 1 || d > Dates::daysInMonth(m, y))
        return 0;
    return Dates::fromMdy(m, d, y);
}

// Gives a suffix with its own leading space, ready to be appended to a label: work and pref give "
// (work)". It is empty when no telling type is left.
QString typeList(const QSet<QString>& types)
{
    QStringList t;
    for (const QString& s : types) {
        if (s != QLatin1String("pref") && s != QLatin1String("internet") && !s.isEmpty())
            t.append(s);
    }
    // A QSet has no fixed order; sorting makes the same card give the same note each time.
    t.sort();
    return t.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(t.join(QStringLiteral(", ")));
}

QString propertyLabel(const QByteArray& name)
{
    static const QMap<QByteArray, QString> labels = {
        {"NICKNAME", QStringLiteral("Nickname")},
        {"EMAIL", QStringLiteral("E-mail")},
        {"TEL", QStringLiteral("Phone")},
        {"ADR", QStringLiteral("Address")},
        {"URL", QStringLiteral("Web page")},
        {"IMPP", QStringLiteral("Instant messaging")},
        {"ROLE", QStringLiteral("Role")},
        {"BDAY", QStringLiteral("Birthday")},
        {"ORG", QStringLiteral("Organization")},
        {"CATEGORIES", QStringLiteral("Categories")},
        {"TZ", QStringLiteral("Time zone")},
        {"GEO", QStringLiteral("Location")},
        {"LANG", QStringLiteral("Language")},
        {"GENDER", QStringLiteral("Gender")},
        {"RELATED", QStringLiteral("Related")},
        {"MAILER", QStringLiteral("Mailer")},
        {"TITLE", QStringLiteral("Title")},
        {"X-SPOUSE", QStringLiteral("Spouse")},
        {"ANNIVERSARY", QStringLiteral("Anniversary")},
        {"X-ABDATE", QStringLiteral("Date")},
        {"X-ABRELATEDNAMES", QStringLiteral("Related")},
    };
    const auto it = labels.constFind(name);
    if (it != labels.constEnd())
        return *it;
    // A name not in the table is shown in lower case with a capital first letter: "X-FOO" becomes
    // "X-foo".
    QString s = QString::fromUtf8(name).toLower();
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

// Builds one person from one card. add() only queues; the work is done in finish(), which moves
// the person out and so may be called once. phones() and notesCut() have their results only after
// it.
class CardBuilder {
public:
    // Properties are kept until the card ends: a label of a group may follow its value.
    void add(Property&& prop) { m_props.append(std::move(prop)); }
    People finish();
    const QList<Phones>& phones() const { return m_phones; }
    bool notesCut() const { return m_notesCut; }

private:
    template <int N> void put(Text<N>& field, const QString& value, const QString& label)
    {
        const QString v = value.trimmed();
        if (v.isEmpty())
            return;
        // The first value keeps the field; a later one goes to the notes instead of replacing it.
        if (!field.isEmpty()) {
            note(label, v);
            return;
        }
        field = v;
        // Reading the field back shows whether the value was shortened on the way in. If so, the
        // field keeps the short form and the notes get the full one.
        if (field.str() != v)
            note(label, v);
    }
    // Fills a field if the value fits whole; false (field untouched) otherwise.
    template <int N> static bool fits(Text<N>& field, const QString& value)
    {
        // Trailing spaces are left out of the comparison, so a value that is too long only by them
        // still fits.
        if (fitText(value, N) != withoutTrailingSpaces(value))
            return false;
        field = value;
        return true;
    }
    void note(const QString& label, const QString& value)
    {
        // These lines are put below the card's own NOTE text in finish().
        m_extras.append(noteLine(label, value));
    }
    void address(const Property& prop, const QStringList& parts);
    void phone(const Property& prop, const QString& value);
    void date(Date& field, const QString& value, const QString& label, bool vendorCopy);

    People m_p;
    QStringList m_notes;
    QStringList m_extras;
    // Held back until all properties are applied, because a web address may take Email2 only if no
    // second e-mail wanted it.
    QStringList m_urls;
    QList<Phones> m_phones;
    QList<Property> m_props;
    QMap<QByteArray, QString> m_labels; // group to its label
    void apply(const Property& prop);
    // The FN text, used for the name only when N gave neither a first nor a last name.
    QString m_formatted;
    int m_emails = 0;
    // Set once an address has been given to the company fields, whether or not all of its parts
    // fitted. m_homeAddress does the same for the home fields.
    bool m_companyAddress = false;
    bool m_homeAddress = false;
    bool m_notesCut = false;
};

void CardBuilder::date(Date& field, const QString& value, const QString& label, bool vendorCopy)
{
    // Zero stands both for an unreadable text and for an empty field. An unreadable date, or a
    // second one for a field already filled, is noted as the card wrote it.
    const Date d = parseDate(value);
    if (d && field == d && vendorCopy)
        return; // the same date again under another program's name
    if (!d || field) {
        note(label, value.trimmed());
        return;
    }
    field = d;
}

// Separates number and extension, then tries the person's own field for the phone's type, then a
// record among the extra phones. Only a number too long for that record ends up in the notes.
void CardBuilder::phone(const Property& prop, const QString& value)
{
    QString number = value.trimmed();
    QString extension;
    // The URI form: "tel:+1-555-0100;ext=12" gives the number "+1-555-0100" and the extension
    // "12".
    if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) {
        number = number.mid(4);
        const qsizetype ext = number.indexOf(QLatin1String(";ext="), 0, Qt::CaseInsensitive);
        if (ext >= 0) {
            extension = number.mid(ext + 5);
            number.truncate(ext);
        }
    }
    if (number.isEmpty())
        return;
    const auto& t = prop.types;
    const bool fax = t.contains(QStringLiteral("fax"));
    const bool work = t.contains(QStringLiteral("work"));
    const bool home = t.contains(QStringLiteral("home"));
    const bool cell = t.contains(QStringLiteral("cell"));
    bool plain = true; // no type beyond voice and pref
    for (const QString& s : t) {
        if (s != QLatin1String("voice") && s != QLatin1String("pref"))
            plain = false;
    }
    static const QRegularExpression ext(QStringLiteral("^(.*\\S)\\s*(?:x|ext\\.?)\\s*(\\d+)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    // Otherwise an extension written after the number is looked for: "555-0100 x12" and "555-0100
    // ext. 12" both give 555-0100 and 12.
    if (extension.isEmpty()) {
        if (const auto m = ext.match(number); m.hasMatch()) {
            number = m.captured(1);
            extension = m.captured(2);
        }
    }
    const QString whole =
        extension.isEmpty() ? number : QString(number + QStringLiteral(" x") + extension);
    // Tests that the field is free before filling it. When either test fails, the code falls
    // through to the extra phones, so no number is cut or overwritten.
    auto take = [&](auto& field, const QString& v) { return field.isEmpty() && fits(field, v); };
    // Our own cards name an extra phone's description: it goes back among the extra phones.
    const QString custom = QString::fromUtf8(prop.param("X-KENBY-LABEL")).trimmed();
    if (custom.isEmpty()) {
        // The order of these tests settles mixed types: a work fax goes to the fax field and not
        // to the office phone, and a work cell phone counts as mobile. A home fax matches no
        // branch and becomes an extra phone.
        if (fax && !home) {
            if (take(m_p.OfficeFax, whole))
                return;
        } else if (cell && !fax) {
            if (take(m_p.MobilePhone, whole))
                return;
        } else if ((work || plain) && !fax) {
            // The office phone has an extension field of its own, so the number is stored without
            // it; the other fields take both in one text.
            if (m_p.OfficePhone.isEmpty() && fits(m_p.OfficePhone, number)) {
                put(m_p.OfficeExtn, extension, QStringLiteral("Extension"));
                return;
            }
        } else if (home && !fax) {
            if (take(m_p.HomePhone, whole))
                return;
        }
    }
    QStringList kinds;
    for (const QString& s : t) {
        // "voice" is named only when it is the sole type. home with voice gives "Home", and cell
        // with work gives "Cell, work".
        if (s != QLatin1String("pref") && (s != QLatin1String("voice") || t.size() == 1))
            kinds.append(s);
    }
    kinds.sort();
    QString description = custom.isEmpty() ? kinds.join(QStringLiteral(", ")) : custom;
    // Also guarantees a first character for the capital letter set next.
    if (description.isEmpty())
        description = QStringLiteral("Phone");
    description[0] = description[0].toUpper();
    Phones extra;
    bool ok = false;
    const int extn = extension.toInt(&ok);
    // The extension goes into its number field only when it is numeric and at most nine digits
    // long, which an int can hold. Otherwise the extra phone's number is stored with " x" and the
    // extension in the same text.
    if (!extension.isEmpty() && ok && extension.size() <= 9 && fits(extra.PhoneNumber, number)) {
        extra.Extn = extn;
    } else if (!fits(extra.PhoneNumber, whole)) {
        note(QStringLiteral("Phone") + typeList(t), whole);
        return;
    }
    // The phone is still stored with a description that was too long; the note carries the full
    // wording together with the number.
    if (!fits(extra.PhoneDescription, description)) {
        extra.PhoneDescription = description;
        note(QStringLiteral("Phone"), description + QStringLiteral(": ") + whole);
    }
    m_phones.append(extra);
}

// Takes the seven parts of an ADR value: the first three become address lines, then city, state,
// postal code and country. One address goes to the company fields and one to the home fields;
// further ones become notes.
void CardBuilder::address(const Property& prop, const QStringList& raw)
{
    QStringList parts;
    for (const QString& r : raw)
        parts.append(unescape(r).trimmed());
    // Missing parts are filled up as empty, so that the fixed indexes below are valid for a short
    // value.
    while (parts.size() < 7)
        parts.append(QString());
    QStringList lines;
    for (int i = 0; i < 3; ++i) {
        // One part may hold several lines: "1 Main St\nSuite 5" makes two address lines.
        for (QString l : parts[i].split(QLatin1Char('\n'))) {
            l = l.trimmed();
            if (!l.isEmpty())
                lines.append(l);
        }
    }
    QStringList shown = lines;
    for (int i = 3; i < 7; ++i) {
        if (!parts[i].isEmpty())
            shown.append(parts[i]);
    }
    // An address with only empty parts must not use up the company or home place.
    if (shown.isEmpty())
        return;
    const QString label = QStringLiteral("Address") + typeList(prop.types);
    const QString whole = shown.join(QStringLiteral(", "));

    bool work = prop.types.contains(QStringLiteral("work"));
    bool home = prop.types.contains(QStringLiteral("home"));
    if (!work && !home) {
        // A card with no kind on its addresses: the first is the company's, a second the home.
        if (!m_companyAddress)
            work = true;
        else
            home = true;
    }
    // An address typed both work and home is treated as work. Once the matching place is taken,
    // the address is noted whole.
    if ((work && m_companyAddress) || (!work && (!home || m_homeAddress))) {
        note(label, whole);
        return;
    }
    // Two characters or fewer are kept as they are and longer names are looked up, so "New York"
    // becomes "NY". An unknown name leaves state empty, which makes wholeFits false and puts the
    // full address in the notes.
    QString state = parts[4];
    if (state.size() > 2)
        state = VCardCodes::regionCode(state);
    bool wholeFits = lines.size() <= 3 && (parts[4].isEmpty() || !state.isEmpty());
    auto fill = [&](auto& a1, auto& a2, Text<40>* a3, auto& city, auto& st, auto& zip,
                    auto& country) {
        // fits() stands to the left of && on purpose: the other way round, the first part that did
        // not fit would stop all the later ones from being stored.
        if (lines.size() > 0)
            wholeFits = fits(a1, lines[0]) && wholeFits;
        if (lines.size() > 1)
            wholeFits = fits(a2, lines[1]) && wholeFits;
        // a3 is null for the home address, so a third line there counts as not fitting.
        if (lines.size() > 2)
            wholeFits = a3 && fits(*a3, lines[2]) && wholeFits;
        wholeFits = fits(city, parts[3]) && wholeFits;
        if (!state.isEmpty())
            wholeFits = fits(st, state) && wholeFits;
        wholeFits = fits(zip, parts[5]) && wholeFits;
        wholeFits = fits(country, parts[6]) && wholeFits;
    };
    if (work) {
        m_companyAddress = true;
        fill(m_p.CompanyAddress, m_p.CompanyAddress2, &m_p.CompanyAddress3, m_p.CompanyCity,
             m_p.CompanyState, m_p.CompanyZipCode, m_p.Country);
    } else {
        m_homeAddress = true; // the home address has two lines
        fill(m_p.HomeAddress, m_p.HomeAddress2, nullptr, m_p.HomeCity, m_p.HomeState,
             m_p.HomeZipCode, m_p.HmCountry);
    }
    // The parts that fitted stay in their fields, and the note repeats the whole address so that
    // the missing one can be found.
    if (!wholeFits)
        note(label, whole);
}

// Sends one property to its field. Those named in the ignored set and binary data are dropped
// without a trace; a name that no branch knows becomes a labelled note.
void CardBuilder::apply(const Property& prop)
{
    const QByteArray& name = prop.name;
    static const QSet<QByteArray> ignored = {
        "BEGIN", "END",   "VERSION", "PRODID",       "REV",         "UID",  "PHOTO",
        "LOGO",  "SOUND", "KEY",     "CLIENTPIDMAP", "LABEL",       "KIND", "SORT-STRING",
        "AGENT", "NAME",  "PROFILE", "SOURCE",       "X-KENBY-CARD"};
    if (ignored.contains(name))
        return;
    const QByteArray encoding = prop.param("ENCODING").toUpper();
    if (encoding == "B" || encoding == "BASE64" || prop.param("VALUE").toLower() == "binary")
        return;
    if (prop.raw.startsWith("data:"))
        return; // an inline picture or sound of 4.0
    const QByteArray bytes =
        encoding == "QUOTED-PRINTABLE" ? decodeQuotedPrintable(prop.raw) : prop.raw;
    // The order is fixed: quoted-printable gives bytes, the charset gives text, and escapes come
    // last. Branches with several parts split text, not value, because in value the escaped
    // separators already look like real ones.
    const QString text = decodeText(bytes, prop.param("CHARSET"));
    const QString value = unescape(text);
    if (value.trimmed().isEmpty())
        return;

    // A label given to a group ("item2.X-ABLABEL:_$!<Anniversary>!$_") says what a date or a
    // name of that group is.
    if (name == "X-ABDATE" || name == "X-ABRELATEDNAMES") {
        // finish() has filled the labels before any property is applied, so the label is found
        // even when it follows its value in the card.
        const QString label = m_labels.value(prop.group);
        const QString kind = label.toLower();
        if (name == "X-ABDATE" && kind == QLatin1String("anniversary"))
            date(m_p.Anniversary, value, QStringLiteral("Anniversary"), true);
        else if (name == "X-ABRELATEDNAMES" && kind == QLatin1String("spouse"))
            put(m_p.SpouseName, value, QStringLiteral("Spouse"));
        else
            note(label.isEmpty() ? propertyLabel(name) : label, value.trimmed());
        return;
    }
    if (name == "N") {
        const QStringList n = splitUnescaped(text, QLatin1Char(';'));
        // Cards often leave off trailing parts of N; a missing one reads as empty, which put()
        // ignores.
        auto part = [&](int i) { return i < n.size() ? unescape(n[i]).trimmed() : QString(); };
        put(m_p.LastName, part(0), QStringLiteral("Last name"));
        put(m_p.FirstName, part(1), QStringLiteral("First name"));
        QString middle = part(2);
        if (!middle.isEmpty()) {
            // The field takes the initial only. "J." leaves one letter without its dot and needs
            // no note, while "James" stores "J" and keeps the full name in the notes.
            m_p.MiddleIntial = middle.left(1).toUpper();
            QString bare = middle;
            bare.remove(QLatin1Char('.'));
            if (bare.trimmed().size() > 1)
                note(QStringLiteral("Middle name"), middle);
        }
        put(m_p.NamePrefix, part(3), QStringLiteral("Name prefix"));
        put(m_p.NameSuffix, part(4), QStringLiteral("Name suffix"));
        for (qsizetype i = 5; i < n.size(); ++i)
            note(QStringLiteral("Name"), unescape(n[i]));
    } else if (name == "FN") {
        m_formatted = value.trimmed();
    } else if (name == "ORG") {
        const QStringList o = splitUnescaped(text, QLatin1Char(';'));
        // value() gives an empty string for a missing part. "Acme;Sales;West" fills company and
        // department, and "West" goes to the notes.
        put(m_p.CompanyName, unescape(o.value(0)), QStringLiteral("Company"));
        put(m_p.CoDepartment, unescape(o.value(1)), QStringLiteral("Department"));
        for (qsizetype i = 2; i < o.size(); ++i) {
            if (!o[i].trimmed().isEmpty())
                note(QStringLiteral("Organization unit"), unescape(o[i]).trimmed());
        }
    } else if (name == "TITLE") {
        put(m_p.Title, value, QStringLiteral("Title"));
    } else if (name == "ADR") {
        address(prop, splitUnescaped(text, QLatin1Char(';')));
    } else if (name == "TEL") {
        phone(prop, value);
    } else if (name == "EMAIL") {
        const QString label = QStringLiteral("E-mail") + typeList(prop.types);
        // Counts the e-mails in the card, not the fields filled, so the second one is meant for
        // Email2 and the third is noted.
        ++m_emails;
        if (m_emails == 1)
            put(m_p.EmailAddress, value, label);
        else if (m_emails == 2)
            put(m_p.Email2, value, label);
        else
            note(label, value.trimmed());
    } else if (name == "URL") {
        m_urls.append(value.trimmed());
    } else if (name == "BDAY") {
        date(m_p.Birthday, value, QStringLiteral("Birthday"), false);
    } else if (name == "ANNIVERSARY" || name == "X-MS-ANNIVERSARY" ||
               name == "X-EVOLUTION-ANNIVERSARY" || name == "X-ANNIVERSARY") {
        date(m_p.Anniversary, value, QStringLiteral("Anniversary"), true);
    } else if (name == "X-MS-SPOUSE" || name == "X-EVOLUTION-SPOUSE" || name == "X-SPOUSE" ||
               (name == "RELATED" && prop.types.contains(QStringLiteral("spouse")))) {
        // RELATED holds a URI unless VALUE says text, so a value with a colon, such as a urn:uuid
        // reference, is noted and not stored as a name.
        const bool uri = name == "RELATED" && prop.param("VALUE").toLower() != "text" &&
                         value.contains(QLatin1Char(':'));
        if (uri || m_p.SpouseName == value.trimmed())
            note(QStringLiteral("Spouse"), value.trimmed());
        else
            put(m_p.SpouseName, value, QStringLiteral("Spouse"));
    } else if (name == "CATEGORIES") {
        QStringList rest;
        // Cards separate categories by commas or by semicolons, so both are split. The escapes
        // survive the first split, which is what lets the second one respect them.
        for (const QString& c : splitUnescaped(text, QLatin1Char(','))) {
            for (const QString& part : splitUnescaped(c, QLatin1Char(';'))) {
                const QString cat = unescape(part).trimmed();
                if (cat.isEmpty())
                    continue;
                // The first category that fits whole gets the field. One that is too long is
                // passed over, and a later one may still take it.
                if (m_p.Category.isEmpty() && fits(m_p.Category, cat))
                    continue;
                rest.append(cat);
            }
        }
        if (!rest.isEmpty())
            note(QStringLiteral("Categories"), rest.join(QStringLiteral(", ")));
    } else if (name == "NOTE") {
        m_notes.append(value);
    } else if (name == "X-KENBY-NOTES") {
        if (m_p.Notes.isEmpty()) {
            m_p.Notes = value;
            // The flag is only ever switched on, since either the notes or the memo may have been
            // cut.
            m_notesCut = m_notesCut || m_p.Notes.str().size() < value.size();
        } else
            note(QStringLiteral("Personal notes"), value);
    } else {
        note(propertyLabel(name) + typeList(prop.types), value.trimmed());
    }
}

// Runs in a fixed order: labels, then properties, then the fallbacks for name and web address, and
// last the memo, which needs the notes that all earlier steps add.
People CardBuilder::finish()
{
    for (const Property& prop : m_props) {
        if (prop.name == "X-ABLABEL" && !prop.group.isEmpty()) {
            QString l = unescape(decodeText(prop.raw, prop.param("CHARSET"))).trimmed();
            if (l.startsWith(QLatin1String("_$!<")) && l.endsWith(QLatin1String(">!$_")))
                l = l.mid(4, l.size() - 8);
            m_labels.insert(prop.group, l);
        }
    }
    for (const Property& prop : m_props) {
        // A label without a group belongs to no other property, so it is applied like the rest and
        // ends up as a note.
        if (prop.name != "X-ABLABEL" || prop.group.isEmpty())
            apply(prop);
    }
    // When FN only repeats the company name, the card is for a company and no person's name is
    // made from it.
    if (m_p.LastName.isEmpty() && m_p.FirstName.isEmpty() && !m_formatted.isEmpty() &&
        m_formatted != m_p.CompanyName.str()) {
        // The last word becomes the last name: "One Two Three" gives "One Two" and "Three". A
        // single word is taken as the last name.
        const qsizetype space = m_formatted.lastIndexOf(QLatin1Char(' '));
        if (space < 0) {
            put(m_p.LastName, m_formatted, QStringLiteral("Name"));
        } else {
            put(m_p.FirstName, m_formatted.left(space), QStringLiteral("First name"));
            put(m_p.LastName, m_formatted.mid(space + 1), QStringLiteral("Last name"));
        }
    }
    for (const QString& url : m_urls) {
        // The first web address that fits takes an empty Email2; the others are noted.
        if (m_p.Email2.isEmpty() && fits(m_p.Email2, url))
            continue;
        note(QStringLiteral("Web page"), url);
    }
    // The card's own notes come first and the labelled lines after them.
    QStringList all = m_notes;
    all += m_extras;
    const QString memo = all.join(QLatin1Char('\n'));
    m_p.Memo = memo;
    // A stored memo shorter than the text given to it means that something was cut.
    m_notesCut = m_notesCut || m_p.Memo.str().size() < memo.size();
    return std::move(m_p);
}

} // namespace

VCardReader::Outcome VCardReader::read(const QByteArray& data)
{
    Outcome out;
    // Growing the list copies every person so far: make room for about as many as there are.
    const qsizetype expected = data.count("BEGIN:VCARD") + data.count("begin:vcard");
    // This is only an estimate. Cards written in another mix of case are still read, just without
    // room reserved for them.
    out.people.reserve(expected);
    out.phones.reserve(expected);
    out.notesCut.reserve(expected);
    std::optional<CardBuilder> card;
    int nested = 0;
    int lastLine = 0;
    for (const Line& line : logicalLines(data)) {
        lastLine = line.number;
        Property prop;
        if (!parseProperty(line.bytes, prop)) {
            out.problems.append(
                QStringLiteral("line %1: no property (a name and a colon)").arg(line.number));
            // Only this line is lost; the card around it goes on.
            continue;
        }
        const bool edge = prop.name == "BEGIN" || prop.name == "END";
        const QByteArray value = edge ? prop.raw.trimmed().toUpper() : QByteArray();
        if (prop.name == "BEGIN" && value == "VCARD") {
            if (card)
                ++nested; // a card inside a card (an agent): its lines are not this person's
            else
                card.emplace();
            continue;
        }
        if (prop.name == "END" && value == "VCARD") {
            // An END closes the innermost card, so BEGIN, BEGIN, END, END gives one person. An END
            // with no card open is passed over.
            if (nested > 0) {
                --nested;
            } else if (card) {
                // finish() has to run first, because it fills the phones and the flag read next.
                // The three lists must grow together: the import matches them by index.
                out.people.append(card->finish());
                out.phones.append(card->phones());
                out.notesCut.append(card->notesCut());
                card.reset();
            }
            continue;
        }
        if (!card) {
            out.problems.append(QStringLiteral("line %1: outside a card").arg(line.number));
            continue;
        }
        if (nested == 0)
            card->add(std::move(prop));
    }
    // The file ended inside a card. What was gathered is kept as a person, and since line numbers
    // start at 1, an unendedAt above zero tells the caller.
    if (card) {
        out.people.append(card->finish());
        out.phones.append(card->phones());
        out.notesCut.append(card->notesCut());
        out.unendedAt = lastLine;
    }
    return out;
}

} // namespace kenby
