#include "data/Collation.h"

#include "data/Schema.h"

#include <sqlite3.h>

#include <memory>

namespace kenby::Collation {

namespace {

qsizetype lengthWithoutTrailingSpaces(const QString& s)
{
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1) == QLatin1Char(' '))
        --end;
    return end;
}

// Per UTF-16 unit: its case-folded form, and its base letter (the folded letter without accents;
// 0 for an accent standing alone). Built once: keys compare millions of times on a bulk load.
struct FoldTables {
    char16_t folded[65536];
    char16_t base[65536];
};

const FoldTables& tables()
{
    static const FoldTables* built = [] {
        auto* t = new FoldTables;
        for (int c = 0; c < 65536; ++c) {
            const QChar ch{char16_t(c)};
            if (ch.isSurrogate()) {
                t->folded[c] = t->base[c] = char16_t(c);
                continue;
            }
            const char16_t folded = ch.toCaseFolded().unicode();
            char16_t b = folded;
            for (int depth = 0; depth < 4; ++depth) {
                const QChar bc(b);
                if (bc.category() == QChar::Mark_NonSpacing) {
                    b = 0;
                    break;
                }
                if (bc.decompositionTag() != QChar::Canonical)
                    break;
                // Folded again: a letter with no folding of its own (the dotted capital I) can
                // decompose to a capital, which would sort before every small letter.
                b = QChar::toCaseFolded(bc.decomposition().at(0).unicode());
            }
            t->folded[c] = folded;
            t->base[c] = b;
        }
        return t;
    }();
    return *built;
}

// Letters sort by their base letter first, so that "Émile" stands beside "Emile" rather than after
// "Zoe"; only when the base letters are all equal does the folded text decide, so the two stay
// two different names.
int foldedCompare(const QString& a, const QString& b)
{
    const FoldTables& t = tables();
    const qsizetype na = lengthWithoutTrailingSpaces(a), nb = lengthWithoutTrailingSpaces(b);
    const char16_t* pa = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* pb = reinterpret_cast<const char16_t*>(b.constData());
    qsizetype i = 0, j = 0;
    for (;;) {
        while (i < na && t.base[pa[i]] == 0)
            ++i;
        while (j < nb && t.base[pb[j]] == 0)
            ++j;
        if (i == na || j == nb) {
            if (i != na)
                return 1;
            if (j != nb)
                return -1;
            break;
        }
        const char16_t ca = t.base[pa[i++]], cb = t.base[pb[j++]];
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    for (qsizetype k = 0; k < na && k < nb; ++k) {
        const char16_t ca = t.folded[pa[k]], cb = t.folded[pb[k]];
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

inline unsigned char lowerAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

bool onlySpaces(const unsigned char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] != ' ')
            return false;
    return true;
}

// Keys are compared millions of times on a bulk load: plain ASCII is compared in place and only
// the rest of a text that holds another letter is decoded and folded.
int collate(void*, int lenA, const void* va, int lenB, const void* vb)
{
    const auto* a = static_cast<const unsigned char*>(va);
    const auto* b = static_cast<const unsigned char*>(vb);
    int i = 0;
    const int n = lenA < lenB ? lenA : lenB;
    for (; i < n; ++i) {
        const unsigned char ca = a[i], cb = b[i];
        if ((ca | cb) & 0x80)
            return foldedCompare(QString::fromUtf8(reinterpret_cast<const char*>(a + i), lenA - i),
                                 QString::fromUtf8(reinterpret_cast<const char*>(b + i), lenB - i));
        const unsigned char la = lowerAscii(ca), lb = lowerAscii(cb);
        if (la != lb)
            return la < lb ? -1 : 1;
    }
    // A trailing run of spaces equals the end of the other text.
    if (lenA == lenB)
        return 0;
    if (lenA > lenB) {
        if (onlySpaces(a + i, lenA - i))
            return 0;
        return foldedCompare(QString::fromUtf8(reinterpret_cast<const char*>(a + i), lenA - i),
                             QString());
    }
    if (onlySpaces(b + i, lenB - i))
        return 0;
    return foldedCompare(QString(),
                         QString::fromUtf8(reinterpret_cast<const char*>(b + i), lenB - i));
}

// One UTF-16 unit of a sort key, in an encoding whose byte order is the units' order and that
// never holds a zero byte: printable ASCII as itself (so keys stay readable), control characters
// behind 0x02, everything else as UTF-8 spells a code point of that value. 0x01 stays free to
// part the base letters from the folded text.
void appendUnit(QByteArray& out, char16_t u)
{
    if (u >= 0x20 && u < 0x80) {
        out.append(char(u));
    } else if (u < 0x20) {
        out.append('\x02');
        out.append(char(u + 1));
    } else if (u < 0x800) {
        out.append(char(0xC0 | (u >> 6)));
        out.append(char(0x80 | (u & 0x3F)));
    } else {
        out.append(char(0xE0 | (u >> 12)));
        out.append(char(0x80 | ((u >> 6) & 0x3F)));
        out.append(char(0x80 | (u & 0x3F)));
    }
}

bool printableAscii(const char16_t* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] < 0x20 || p[i] >= 0x80)
            return false;
    return true;
}

// The base letters, then 0x01, then the folded text: byte order is compare()'s order. Text that
// folds to plain ASCII, whose folded text is its base letters, keeps the base letters alone: any
// other text with the same base letters has a folded text that sorts after them, as compare()
// puts it. (A NUL
// character, which no entry lets through, is the one exception to that.)
QByteArray sortKeyOf(const char16_t* p, qsizetype length)
{
    qsizetype n = length;
    while (n > 0 && p[n - 1] == u' ')
        --n;
    QByteArray out;
    if (printableAscii(p, n)) {
        out.resize(n);
        for (qsizetype i = 0; i < n; ++i)
            out[i] = char(lowerAscii((unsigned char)p[i]));
        return out;
    }
    const FoldTables& t = tables();
    out.reserve(n * 4 + 1);
    for (qsizetype i = 0; i < n; ++i)
        if (const char16_t b = t.base[p[i]])
            appendUnit(out, b);
    const qsizetype baseLength = out.size();
    bool asciiFold = true;
    for (qsizetype i = 0; i < n && asciiFold; ++i)
        asciiFold = t.folded[p[i]] >= 0x20 && t.folded[p[i]] < 0x80;
    if (asciiFold && baseLength == n)
        return out; // folds to plain ASCII (the Kelvin sign to k): keyed as that ASCII text
    out.append('\x01');
    for (qsizetype i = 0; i < n; ++i)
        appendUnit(out, t.folded[p[i]]);
    return out;
}

// Reads back what appendUnit() wrote.
QString unitsOf(const char* p, qsizetype n)
{
    QString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = (unsigned char)p[i];
        if (c == 0x02 && i + 1 < n) {
            out.append(QChar(char16_t((unsigned char)p[i + 1] - 1)));
            i += 2;
        } else if (c >= 0xE0 && i + 2 < n) {
            out.append(
                QChar(char16_t(((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F))));
            i += 3;
        } else if (c >= 0xC0 && i + 1 < n) {
            out.append(QChar(char16_t(((c & 0x1F) << 6) | (p[i + 1] & 0x3F))));
            i += 2;
        } else {
            out.append(QChar(char16_t(c)));
            ++i;
        }
    }
    return out;
}

void sortKeyFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        // Numbers compare as numbers.
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const auto* text = reinterpret_cast<const unsigned char*>(sqlite3_value_text(argv[0]));
    int bytes = sqlite3_value_bytes(argv[0]);
    while (bytes > 0 && text[bytes - 1] == ' ')
        --bytes;
    bool ascii = true;
    for (int i = 0; i < bytes && ascii; ++i)
        ascii = text[i] >= 0x20 && text[i] < 0x80;
    if (ascii) {
        // The common case, without a detour through UTF-16.
        char buffer[256];
        std::unique_ptr<char[]> large;
        char* out = buffer;
        if (bytes > int(sizeof buffer)) {
            large.reset(new char[size_t(bytes)]);
            out = large.get();
        }
        for (int i = 0; i < bytes; ++i)
            out[i] = char(lowerAscii(text[i]));
        sqlite3_result_text(ctx, out, bytes, SQLITE_TRANSIENT);
        return;
    }
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(text), bytes);
    const QByteArray key = sortKeyOf(reinterpret_cast<const char16_t*>(s.constData()), s.size());
    sqlite3_result_text(ctx, key.constData(), int(key.size()), SQLITE_TRANSIENT);
}

void foldFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    bool ascii = true;
    for (int i = 0; i < bytes && ascii; ++i)
        ascii = (unsigned char)text[i] < 0x80;
    if (ascii) {
        // Case folding of plain ASCII is lowering A to Z.
        char buffer[256];
        std::unique_ptr<char[]> large;
        char* out = buffer;
        if (bytes > int(sizeof buffer)) {
            large.reset(new char[size_t(bytes)]);
            out = large.get();
        }
        for (int i = 0; i < bytes; ++i)
            out[i] = char(lowerAscii((unsigned char)text[i]));
        sqlite3_result_text(ctx, out, bytes, SQLITE_TRANSIENT);
        return;
    }
    const QByteArray folded = fold(QString::fromUtf8(text, bytes)).toUtf8();
    sqlite3_result_text(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

} // namespace

namespace {

void appendLowerAscii(QByteArray& out, const unsigned char* text, qsizetype bytes)
{
    const qsizetype at = out.size();
    out.resize(at + bytes);
    char* to = out.data() + at;
    for (qsizetype i = 0; i < bytes; ++i)
        to[i] = char(lowerAscii(text[i]));
}

} // namespace

// As sortKeyFunction() and foldFunction() work them out, into a buffer that outlives the text.
void appendSortKey(QByteArray& out, const char* utf8, qsizetype bytes)
{
    const auto* text = reinterpret_cast<const unsigned char*>(utf8);
    while (bytes > 0 && text[bytes - 1] == ' ')
        --bytes;
    bool ascii = true;
    for (qsizetype i = 0; i < bytes && ascii; ++i)
        ascii = text[i] >= 0x20 && text[i] < 0x80;
    if (ascii) {
        appendLowerAscii(out, text, bytes);
        return;
    }
    const QString s = QString::fromUtf8(utf8, bytes);
    out += sortKeyOf(reinterpret_cast<const char16_t*>(s.constData()), s.size());
}

void appendFolded(QByteArray& out, const char* utf8, qsizetype bytes)
{
    const auto* text = reinterpret_cast<const unsigned char*>(utf8);
    bool ascii = true;
    for (qsizetype i = 0; i < bytes && ascii; ++i)
        ascii = text[i] < 0x80;
    if (ascii) {
        appendLowerAscii(out, text, bytes);
        return;
    }
    out += fold(QString::fromUtf8(utf8, bytes)).toUtf8();
}

QString fold(const QString& text)
{
    QString folded = text.toCaseFolded();
    // The dotted capital I has no simple folding: its small letter is a plain i, which is what
    // anyone searching for the name types.
    if (folded.contains(QChar(kDottedCapitalI)))
        folded.replace(QChar(kDottedCapitalI), QLatin1Char('i'));
    return folded;
}

char32_t foldedPoint(char32_t c)
{
    return c == kDottedCapitalI ? U'i' : QChar::toCaseFolded(c);
}

int compare(const QString& a, const QString& b)
{
    return foldedCompare(a, b);
}

bool equal(const QString& a, const QString& b)
{
    return foldedCompare(a, b) == 0;
}

QString foldedOfSortKey(const QByteArray& key)
{
    // Plain keys are the folded text itself; the others carry it after the base letters, folded
    // unit by unit as keys fold (which keeps the dotted capital I apart from i).
    const qsizetype split = key.indexOf('\x01');
    if (split < 0)
        return unitsOf(key.constData(), key.size());
    QString folded = unitsOf(key.constData() + split + 1, key.size() - split - 1);
    if (folded.contains(QChar(kDottedCapitalI)))
        folded.replace(QChar(kDottedCapitalI), QLatin1Char('i'));
    return folded;
}

QByteArray sortKey(const QString& text)
{
    return sortKeyOf(reinterpret_cast<const char16_t*>(text.constData()), text.size());
}

char16_t foldedUnit(char16_t unit)
{
    return tables().folded[unit];
}

char16_t baseUnit(char16_t unit)
{
    return tables().base[unit];
}

bool install(sqlite3* handle)
{
    if (sqlite3_create_collation_v2(handle, Schema::kCollation, SQLITE_UTF8, nullptr, &collate,
                                    nullptr) != SQLITE_OK)
        return false;
    if (sqlite3_create_function_v2(handle, "kenby_key", 1,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   &sortKeyFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    return sqlite3_create_function_v2(
               handle, "kenby_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
               nullptr, &foldFunction, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace kenby::Collation
