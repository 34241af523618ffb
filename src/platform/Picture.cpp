/*
 * Converts values to display text and typed text back to values under a picture string. Both
 * format and parse first have parseSpec break the picture into a Spec, then switch on its kind to
 * a formatter or parser for text, numbers, dates, times or patterns. Numbers and patterns share
 * numberText, so they agree on what counts as a number. Dates and times travel as plain integers
 * in which 0 means none, and the date helpers also use 0 for "not understood". A parser signals
 * refusal by leaving its ok flag false, which parse turns into an invalid QVariant.
 */
#include "platform/Picture.h"

#include "platform/DateTime.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <cmath>
#include <limits>

namespace kenby::Picture {

namespace {

struct Spec {
    char kind = 0;
    int width = -1;   // text cut / number field width; -1 when not given
    int variant = -1; // date and time picture number; -1 when not given
    int places = -1;  // number decimals; -1 when not given
    bool grouping = true;
    bool trailingSign = false;
    bool blankZero = false;
    // For kind 'p' only: the text between the opening "@P" and the closing "P".
    QString pattern;
};

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool allDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

// Reads a run of digits at pos; -1 when there is none (or it is absurdly long).
int readNumber(const QString& s, qsizetype& pos)
{
    const qsizetype start = pos;
    while (pos < s.size() && isDigit(s.at(pos)))
        ++pos;
    // Six digits at most keep toInt in range. The position is left after the digits even when -1
    // is returned, so callers must give up on -1.
    if (pos == start || pos - start > 6)
        return -1;
    return s.mid(start, pos - start).toInt();
}

bool parseSpec(const QString& picture, Spec* spec)
{
    if (picture.size() < 2 || picture.at(0) != u'@')
        return false;
    const char kind = char(picture.at(1).toLower().unicode());
    QString rest = picture.mid(2);
    qsizetype pos = 0;
    // Consumes one character if it matches and otherwise leaves pos alone, which makes each part
    // of the picture optional. The text is upper-cased before comparing, so c must be given in
    // upper case.
    auto take = [&](QChar c) {
        if (pos < rest.size() && rest.at(pos).toUpper() == c) {
            ++pos;
            return true;
        }
        return false;
    };
    // Missing digits are fine and leave *out at its -1 default; only an overlong run fails.
    auto digitsIfAny = [&](int* out) {
        if (pos < rest.size() && isDigit(rest.at(pos))) {
            *out = readNumber(rest, pos);
            return *out >= 0;
        }
        return true;
    };

    switch (kind) {
    case 's':
        if (!digitsIfAny(&spec->width))
            return false;
        break;
    case 'n':
        take(u'-'); // a leading sign is shown anyway: a negative always shows its "-"
        // The order of the take calls is the grammar. "@n_8.2-B" gives no grouping, width 8, two
        // places, a trailing sign and blank for zero; the same marks in another order are left
        // over and fail the final check.
        if (take(u'_'))
            spec->grouping = false;
        if (!digitsIfAny(&spec->width))
            return false;
        if (take(u'.')) {
            // Without this check a bare point would reach readNumber and fail there; a point has
            // to be followed by its number of places.
            if (pos >= rest.size() || !isDigit(rest.at(pos)))
                return false;
            spec->places = readNumber(rest, pos);
            if (spec->places < 0 || spec->places > 15)
                return false;
        }
        spec->trailingSign = take(u'-');
        spec->blankZero = take(u'B');
        break;
    case 'd':
    case 't':
        if (!digitsIfAny(&spec->variant))
            return false;
        // A "-" is accepted in date and time pictures but changes nothing.
        take(u'-');
        spec->blankZero = take(u'B');
        break;
    case 'p': {
        // The final "B" counts as a mark only when it follows the closing "P": "@P###PB" has the
        // pattern "###" and blanks zero, while in "@P###BP" the "B" is a literal.
        if (rest.size() >= 2 && rest.back().toUpper() == u'B' &&
            rest.at(rest.size() - 2).toUpper() == u'P') {
            spec->blankZero = true;
            rest.chop(1);
        }
        if (rest.isEmpty() || rest.back().toUpper() != u'P')
            return false;
        spec->pattern = rest.chopped(1);
        // The pattern takes the whole rest, so pos is moved to the end to pass the leftover check
        // below.
        pos = rest.size();
        break;
    }
    default:
        return false;
    }
    // Anything unread makes the whole picture unknown: "@s25x" is not treated as "@s25".
    if (pos != rest.size())
        return false;
    spec->kind = kind;
    return true;
}

QString overflow(qsizetype width)
{
    // A missing width arrives as -1 and a width may be 0, so at least one "#" is shown to keep the
    // overflow visible.
    return QString(qMax<qsizetype>(width, 1), u'#');
}

// ---- numbers -------------------------------------------------------------------------------

// The platform's number syntax: an optional sign (before or after), digits and an optional
// decimal point. Blanks and grouping commas are dropped first.
bool numberText(const QString& text, QString* cleaned)
{
    QString t;
    t.reserve(text.size());
    for (QChar c : text) {
        if (c != u',' && !c.isSpace())
            t.append(c);
    }
    if (t.endsWith(u'-') && t.size() > 1 && !t.startsWith(u'-') && !t.startsWith(u'+')) {
        t.chop(1);
        t.prepend(u'-');
    }
    qsizetype i = (t.startsWith(u'-') || t.startsWith(u'+')) ? 1 : 0;
    bool digit = false;
    bool point = false;
    for (; i < t.size(); ++i) {
        if (isDigit(t.at(i)))
            digit = true;
        else if (t.at(i) == u'.' && !point)
            point = true;
        else
            return false;
    }
    *cleaned = t;
    // Requires at least one digit, so "", "-" and "." are not numbers. Exponents are refused in
    // the loop, since only digits and one point get through.
    return digit;
}

// real tells which of the two values holds the number; the other stays 0.
struct Number {
    bool real = false;
    qint64 integer = 0;
    double value = 0;
};

Number toNumber(const QVariant& v)
{
    Number n;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        n.real = true;
        n.value = v.toDouble();
        return n;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        QString t;
        if (!numberText(v.toString(), &t))
            return n; // text that is not a number is 0, as in every number conversion here
        bool ok = false;
        // The integer reading is tried first so that large whole numbers keep all their digits. It
        // fails on a decimal point and on values beyond 64 bits, and only those become a double.
        n.integer = t.toLongLong(&ok);
        if (!ok) {
            n.real = true;
            n.value = t.toDouble();
        }
        return n;
    }
    default:
        n.integer = v.toLongLong();
        return n;
    }
}

bool onlyZeros(QStringView digits)
{
    for (QChar c : digits) {
        if (c != u'0')
            return false;
    }
    return true;
}

// The pictures' own forms are fixed and never follow the user's locale: the C locale with its
// "," grouping switched on.
const QLocale& fixedLocale()
{
    static const QLocale locale = [] {
        QLocale c = QLocale::c();
        c.setNumberOptions({});
        return c;
    }();
    return locale;
}

// Digits of a magnitude below 10^18 (the callers' bound), grouped in threes with ",".
QString group(const QString& digits)
{
    return fixedLocale().toString(digits.toULongLong());
}

QString formatNumber(const QVariant& value, const Spec& spec)
{
    const Number n = toNumber(value);
    const int places = qMax(spec.places, 0);
    bool negative = false;
    QString intDigits;
    QString fraction;
    if (n.real && !std::isfinite(n.value))
        return overflow(spec.width);
    // Decimal places force the double path even for an integer, because QString::number then
    // writes the fraction. Whole numbers without places stay in integer arithmetic and are exact.
    if (n.real || places > 0) {
        const double v = n.real ? n.value : double(n.integer);
        // Checked before conversion, so the digits handed to group() fit an unsigned 64-bit
        // number.
        if (std::fabs(v) >= 1e18)
            return overflow(spec.width);
        // Whole-number pictures round half away from zero, as people expect of 2.5.
        const QString text =
            QString::number(std::fabs(places > 0 ? v : std::round(v)), 'f', places);
        const qsizetype dot = text.indexOf(u'.');
        intDigits = dot < 0 ? text : text.left(dot);
        fraction = dot < 0 ? QString() : text.mid(dot + 1);
        // The text was made from the absolute value, so the sign is noted apart and added after
        // grouping.
        negative = v < 0;
    } else {
        negative = n.integer < 0;
        // Subtracting in unsigned arithmetic gives the right magnitude even for the smallest
        // qint64, whose negation would overflow a signed type.
        const quint64 magnitude = negative ? quint64(0) - quint64(n.integer) : quint64(n.integer);
        intDigits = QString::number(magnitude);
    }
    // Judged on the rounded digits, not on the value: 0.004 with two places counts as zero and is
    // blanked by "B". An empty fraction passes as zeros, which is what whole numbers need.
    const bool zero = onlyZeros(intDigits) && onlyZeros(fraction);
    if (zero) {
        if (spec.blankZero)
            return QString();
        negative = false; // -0.001 shown with two places is 0.00, not -0.00
    }
    QString text = spec.grouping ? group(intDigits) : intDigits;
    if (places > 0)
        text += u'.' + fraction;
    if (negative && spec.trailingSign)
        text.append(u'-');
    else if (negative)
        text.prepend(u'-');
    // The width covers commas, point and sign. Under "@n9", 1234567 becomes "1,234,567" and just
    // fits, while -1234567 needs ten characters and shows nine "#".
    if (spec.width >= 0) {
        if (text.size() > spec.width)
            return overflow(spec.width);
        text = text.rightJustified(spec.width, u' ');
    }
    return text;
}

QVariant parseNumber(const QString& text, const Spec& spec, bool* ok)
{
    const bool real = spec.places > 0;
    if (text.trimmed().isEmpty()) {
        *ok = true;
        return real ? QVariant(0.0) : QVariant(qint64(0));
    }
    QString t;
    // numberText has already dropped commas and blanks, so "1,234.00" goes on as "1234.00".
    if (!numberText(text, &t))
        return {};
    if (real) {
        const double v = t.toDouble(ok);
        return *ok ? QVariant(v) : QVariant();
    }
    const qsizetype dot = t.indexOf(u'.');
    if (dot >= 0) {
        // A whole-number picture takes "12.0" but not "12.5": dropping a fraction loses data.
        for (qsizetype i = dot + 1; i < t.size(); ++i) {
            if (t.at(i) != u'0')
                return {};
        }
        // Cutting at the point can leave no digit at all: ".0" becomes "" and "-.0" becomes "-".
        // The added "0" keeps these readable as zero.
        t.truncate(dot);
        if (t.isEmpty() || t == u"-" || t == u"+")
            t += u'0';
    }
    // Fails for whole numbers outside 64 bits, which are refused and not clipped.
    const qint64 v = t.toLongLong(ok);
    return *ok ? QVariant(v) : QVariant();
}

// ---- dates ---------------------------------------------------------------------------------

// Walks a Qt date format, skipping quoted literal text.
template <typename Fn> void forEachField(const QString& fmt, Fn fn)
{
    // Calls fn once per run of equal characters with its start and length, so "dd/MM/yyyy" gives
    // five calls. The quote marks themselves are not reported; they only switch the quoted
    // argument.
    bool quoted = false;
    for (qsizetype i = 0; i < fmt.size();) {
        const QChar c = fmt.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < fmt.size() && fmt.at(j) == c)
            ++j;
        fn(quoted, c, i, j - i);
        i = j;
    }
}

// The order of day, month and year in a format ("mdy", "dmy", "ymd"); "mdy" when unclear.
QString fieldOrder(const QString& fmt)
{
    QString order;
    forEachField(fmt, [&](bool quoted, QChar c, qsizetype, qsizetype) {
        if (quoted)
            return;
        const char f = c == u'd' ? 'd' : c == u'M' ? 'm' : c == u'y' ? 'y' : 0;
        // Only the first appearance of each letter counts, so a field that is repeated does not
        // change the order or the length.
        if (f && !order.contains(QLatin1Char(f)))
            order.append(QLatin1Char(f));
    });
    // Callers index three letters, so the result must always have exactly three; a format lacking
    // one of the fields falls back as a whole.
    return order.size() == 3 ? order : QStringLiteral("mdy");
}

Date validDate(int month, int day, int year)
{
    // The month is tested first because the chain stops at the first failure: daysInMonth is never
    // asked about a month outside 1 to 12. Month 0, left by a name that matched nothing, is
    // refused here too.
    if (month < 1 || month > 12 || year < 1800 || year > 9999 || day < 1 ||
        day > Dates::daysInMonth(month, year))
        return 0;
    const Date d = Dates::fromMdy(month, day, year);
    return d >= 1 ? d : 0;
}

// Two-digit years: 50 to 99 are 1950 to 1999, 00 to 49 are 2000 to 2049.
int fullYear(const QString& digits)
{
    const int y = digits.toInt();
    // The number of digits typed decides, not the value: "05" is 2005, but "0005" stays 5 and is
    // then refused by validDate.
    if (digits.size() == 2)
        return y >= 50 ? 1900 + y : 2000 + y;
    return y;
}

// Three numbers in the given order, separated by "/", "-", "." or blanks: 1/15/2000, 01-15-00.
Date parseNumericDate(const QString& text, const QString& order)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,4})\\s*[/.\\-\\s]\\s*(\\d{1,4})\\s*[/.\\-\\s]\\s*(\\d{1,4})$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return 0;
    int month = 0;
    int day = 0;
    int year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString part = m.captured(i + 1);
        // The order string says what each captured part means. With "dmy", "15/1/00" is 15 January
        // 2000. A part too long for its field fails instead of being reinterpreted, so
        // "2000/01/15" under "mdy" gives 0.
        switch (order.at(i).unicode()) {
        case 'm':
            if (part.size() > 2)
                return 0;
            month = part.toInt();
            break;
        case 'd':
            if (part.size() > 2)
                return 0;
            day = part.toInt();
            break;
        default:
            if (part.size() != 2 && part.size() != 4)
                return 0;
            year = fullYear(part);
        }
    }
    return validDate(month, day, year);
}

// "January 15, 2000", "Jan 15 2000", "jan. 15, 00".
Date parseNamedDate(const QString& text)
{
    // At least three letters are required because that is enough to tell all English month names
    // apart, as in "Jun" and "Jul".
    static const QRegularExpression re(
        QStringLiteral("^([A-Za-z]{3,})\\.?\\s*(\\d{1,2})\\s*,?\\s*(\\d{2}|\\d{4})$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return 0;
    const QString name = m.captured(1);
    int month = 0;
    for (int i = 0; i < 12; ++i) {
        // The typed name may be any beginning of the full name, so "Sept" works and "Janx" does
        // not. With no match month stays 0 and validDate refuses the date.
        if (QLocale::c().monthName(i + 1).startsWith(name, Qt::CaseInsensitive)) {
            month = i + 1;
            break;
        }
    }
    return validDate(month, m.captured(2).toInt(), fullYear(m.captured(3)));
}

// Lets callers pass Qt date and time values as well as the plain numbers; anything else is read as
// an integer.
qint64 intValue(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return Dates::fromQDate(v.toDate());
    if (v.typeId() == QMetaType::QTime)
        return Times::fromQTime(v.toTime());
    return v.toLongLong();
}

QString formatDate(const QVariant& value, const Spec& spec)
{
    const qint64 n = intValue(value);
    // The range is checked on the 64-bit value, before the cast to Date below could wrap a large
    // number into a plausible day.
    if (n == 0 || n < std::numeric_limits<Date>::min() || n > std::numeric_limits<Date>::max())
        return QString();
    const QDate q = Dates::toQDate(Date(n));
    if (!q.isValid())
        return QString();
    switch (spec.variant) {
    case 4:
        // The C locale keeps the month name in English whatever the system language is, and
        // parseNamedDate reads that same form back.
        return QLocale::c().toString(q, u"MMMM d, yyyy");
    case 17:
        return QLocale::system().toString(q, shortDateFormat(QLocale::system()));
    default:
        return QLocale::c().toString(q, u"MM/dd/yyyy");
    }
}

QVariant parseDate(const QString& text, const Spec& spec, bool* ok)
{
    const QString t = text.simplified();
    if (t.isEmpty()) {
        *ok = true;
        return QVariant(Date(0));
    }
    QString order = QStringLiteral("mdy");
    if (spec.variant == 17) {
        const QLocale locale = QLocale::system();
        const QString fmt = shortDateFormat(locale);
        // The system's own form is tried first. Text it cannot read, or a date outside validDate's
        // years, falls through to the general forms, now with the locale's order of day and month.
        if (const QDate q = locale.toDate(t, fmt); q.isValid()) {
            if (const Date d = validDate(q.month(), q.day(), q.year())) {
                *ok = true;
                return QVariant(d);
            }
        }
        order = fieldOrder(fmt);
    }
    Date d = parseNumericDate(t, order);
    // 0 means the numeric form did not match or named an impossible date, so the month-name form
    // gets its turn.
    if (!d)
        d = parseNamedDate(t);
    if (!d)
        return {};
    *ok = true;
    return QVariant(d);
}

// ---- times ---------------------------------------------------------------------------------

QString formatTime(const QVariant& value, const Spec& spec)
{
    const qint64 n = intValue(value);
    // Zero and negative numbers are no time and show blank; the upper bound protects the cast to
    // Time below.
    if (n <= 0 || n > std::numeric_limits<Time>::max())
        return QString();
    const QTime q = Times::toQTime(Time(n));
    if (!q.isValid())
        return QString();
    if (spec.variant == 7)
        return QLocale::system().toString(q, QLocale::ShortFormat);
    return QLocale::c().toString(q, u"h:mmAP");
}

QVariant parseTime(const QString& text, const Spec& spec, bool* ok)
{
    const QString t = text.simplified();
    if (t.isEmpty()) {
        *ok = true;
        return QVariant(Time(0));
    }
    if (spec.variant == 7) {
        // For "@t7" the system's form is only a first attempt; "5:30pm" and "17:30" are still
        // accepted through the expression below.
        if (const QTime q = QLocale::system().toTime(t, QLocale::ShortFormat); q.isValid()) {
            *ok = true;
            return QVariant(Times::fromQTime(q));
        }
    }
    // The captures are hour, minutes, seconds and the "a" or "p". Seconds need minutes before
    // them, and the "m" and the dots are optional, so "5p" and "5:30 p.m." both match.
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,2})(?::(\\d{2})(?::(\\d{2}))?)?\\s*(?:([ap])\\.?\\s*m?\\.?)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch())
        return {};
    const bool hasMinutes = m.capturedLength(2) > 0;
    const QString half = m.captured(4).toLower();
    if (!hasMinutes && half.isEmpty())
        return {}; // a bare number is not a time
    int h = m.captured(1).toInt();
    const int min = hasMinutes ? m.captured(2).toInt() : 0;
    const int sec = m.capturedLength(3) > 0 ? m.captured(3).toInt() : 0;
    if (!half.isEmpty()) {
        if (h < 1 || h > 12)
            return {};
        // The remainder turns 12 into 0 before the half day is added: 12am gives 0, 12pm gives 12
        // and 5pm gives 17.
        h = h % 12 + (half == u"p" ? 12 : 0);
    }
    // Still needed for 24-hour input, where "24:00" and "9:75" match the expression.
    if (h > 23 || min > 59 || sec > 59)
        return {};
    *ok = true;
    return QVariant(Times::fromHms(h, min, sec));
}

// ---- patterns ------------------------------------------------------------------------------

bool isDigitPosition(QChar c)
{
    return c == u'#' || c == u'<';
}

QString formatPattern(const QVariant& value, const Spec& spec)
{
    const QString& pattern = spec.pattern;
    qsizetype positions = 0;
    for (QChar c : pattern)
        positions += isDigitPosition(c) ? 1 : 0;

    QString digits;
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        const QString t = value.toString().trimmed();
        if (t.isEmpty())
            digits = QStringLiteral("0");
        else if (allDigits(t))
            digits = t; // digit strings may be longer than any integer type holds
        else {
            QString cleaned;
            if (!numberText(t, &cleaned))
                return value.toString(); // not a number: nothing to put through the pattern
            const double v = cleaned.toDouble();
            // The sign is tested before truncating, so -0.5 also shows as overflow and not as 0.
            if (v < 0)
                return overflow(pattern.size());
            digits = QString::number(std::trunc(v), 'f', 0);
        }
    } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double v = value.toDouble();
        if (!std::isfinite(v) || v < 0 || v >= 1e18)
            return overflow(pattern.size());
        // The fraction is cut off, not rounded: 12.9 goes through the pattern as 12.
        digits = QString::number(std::trunc(v), 'f', 0);
    } else {
        const qint64 v = value.toLongLong();
        if (v < 0)
            return overflow(pattern.size());
        digits = QString::number(v);
    }

    qsizetype lead = 0;
    // Leading zeros are dropped so that they cannot cause an overflow, but the last digit always
    // stays: "000" becomes "0", which is what the blank test below compares with.
    while (lead < digits.size() - 1 && digits.at(lead) == u'0')
        ++lead;
    digits = digits.mid(lead);
    if (spec.blankZero && digits == u"0")
        return QString();
    if (digits.size() > positions)
        return overflow(pattern.size());
    // Padding gives exactly one digit per position, which keeps next within bounds in the loop
    // below.
    digits = digits.rightJustified(positions, u'0');

    QString out;
    out.reserve(pattern.size());
    qsizetype next = 0;
    bool leading = true;
    for (QChar c : pattern) {
        if (!isDigitPosition(c)) {
            out.append(c);
            continue;
        }
        const QChar d = digits.at(next++);
        // Only zeros before the first digit shown become spaces, and a "#" ends that stretch even
        // when its digit is 0. Under "<#:##", 930 shows as " 9:30" and 5 as " 0:05".
        if (c == u'<' && leading && d == u'0') {
            out.append(u' ');
            continue;
        }
        leading = false;
        out.append(d);
    }
    return out;
}

QVariant parsePattern(const QString& text, const Spec& spec, bool* ok)
{
    const QString& pattern = spec.pattern;
    if (text.trimmed().isEmpty()) {
        *ok = true;
        return QVariant(qint64(0));
    }
    QString digits;
    bool fits = text.size() <= pattern.size();
    if (fits) {
        // Shorter text is padded so that every pattern position has a character to compare;
        // trailing blanks lost in typing then still match blanks in the pattern, while a missing
        // digit at "#" fails.
        const QString t = text.leftJustified(pattern.size(), u' ');
        for (qsizetype i = 0; i < pattern.size() && fits; ++i) {
            const QChar p = pattern.at(i);
            const QChar c = t.at(i);
            if (isDigitPosition(p)) {
                // Mirrors formatPattern: a blank stands for a zero only at "<" and only before the
                // first digit.
                if (isDigit(c))
                    digits.append(c);
                else if (!(p == u'<' && c == u' ' && digits.isEmpty()))
                    fits = false;
            } else if (c.toUpper() != p.toUpper()) {
                fits = false;
            }
        }
    }
    if (!fits) {
        // The bare digits, as typed before the pattern was applied.
        qsizetype positions = 0;
        for (QChar c : pattern)
            positions += isDigitPosition(c) ? 1 : 0;
        // Replaces the digits gathered before the mismatch. Under "@P###-####P", "12345" fails at
        // the "-", is then taken as bare digits within the seven positions, and gives 12345.
        digits = text.trimmed();
        if (!allDigits(digits) || digits.size() > positions)
            return {};
    }
    // Text can match without holding a digit: under "<<%", "  %" is how 0 is shown, so it must
    // read back as 0.
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    // formatPattern accepts digit strings of any length, but the result here is a 64-bit integer,
    // so longer ones are refused.
    const qint64 v = digits.toLongLong(ok);
    return *ok ? QVariant(v) : QVariant();
}

} // namespace

// Both formatDate and parseDate take the "@d17" form from here, and parseDate also derives the
// field order from it, so a change affects display and input alike.
QString shortDateFormat(const QLocale& locale)
{
    const QString fmt = locale.dateFormat(QLocale::ShortFormat);
    QString out;
    forEachField(fmt, [&](bool quoted, QChar c, qsizetype start, qsizetype length) {
        if (!quoted && c == u'y')
            out += QStringLiteral("yyyy");
        else
            out += fmt.mid(start, length);
    });
    return out;
}

char kind(const QString& picture)
{
    Spec spec;
    return parseSpec(picture, &spec) ? spec.kind : 0;
}

QString format(const QVariant& value, const QString& picture)
{
    Spec spec;
    if (!parseSpec(picture, &spec))
        return value.toString();
    switch (spec.kind) {
    case 's': {
        const QString text = value.toString();
        // The -1 of a missing width must not reach the cut; a given width of 0 yields empty text.
        return spec.width >= 0 ? text.left(spec.width) : text;
    }
    case 'n':
        return formatNumber(value, spec);
    case 'd':
        return formatDate(value, spec);
    case 't':
        return formatTime(value, spec);
    default:
        return formatPattern(value, spec);
    }
}

QVariant parse(const QString& text, const QString& picture, bool* ok)
{
    // Starts false because the parsers return early on bad text without touching their ok
    // argument; they rely on this value.
    bool fine = false;
    QVariant result;
    Spec spec;
    if (parseSpec(picture, &spec)) {
        switch (spec.kind) {
        case 's':
            fine = true;
            result = spec.width >= 0 ? text.left(spec.width) : text;
            break;
        case 'n':
            result = parseNumber(text, spec, &fine);
            break;
        case 'd':
            result = parseDate(text, spec, &fine);
            break;
        case 't':
            result = parseTime(text, spec, &fine);
            break;
        default:
            result = parsePattern(text, spec, &fine);
        }
    }
    // Ensures that a refused text never hands back a partial value, and covers an unknown picture,
    // where no parser ran.
    if (!fine)
        result = QVariant();
    if (ok)
        *ok = fine;
    return result;
}

} // namespace kenby::Picture
