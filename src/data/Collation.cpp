#include "data/Collation.h"

#include "data/Schema.h"

#include <sqlite3.h>

namespace kenby::Collation {

namespace {

QString trimmedRight(const QString& s)
{
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1) == QLatin1Char(' '))
        --end;
    return s.left(end);
}

// Letters sort by their base letter first, so that "Émile" stands beside "Emile" rather than after
// "Zoe"; only when the base letters are all equal do the accents decide, so the two stay two
// different names.
QString baseLetters(const QString& folded)
{
    const QString decomposed = folded.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    return out;
}

int foldedCompare(const QString& a, const QString& b)
{
    const QString fa = trimmedRight(a).toCaseFolded();
    const QString fb = trimmedRight(b).toCaseFolded();
    int r = QString::compare(baseLetters(fa), baseLetters(fb), Qt::CaseSensitive);
    if (r == 0)
        r = QString::compare(fa, fb, Qt::CaseSensitive);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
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

void foldFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    const QByteArray folded = fold(QString::fromUtf8(text, bytes)).toUtf8();
    sqlite3_result_text(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

} // namespace

QString fold(const QString& text)
{
    return text.toCaseFolded();
}

int compare(const QString& a, const QString& b)
{
    return foldedCompare(a, b);
}

bool equal(const QString& a, const QString& b)
{
    return foldedCompare(a, b) == 0;
}

bool install(sqlite3* handle)
{
    if (sqlite3_create_collation_v2(handle, Schema::kCollation, SQLITE_UTF8, nullptr, &collate,
                                    nullptr) != SQLITE_OK)
        return false;
    return sqlite3_create_function_v2(
               handle, "kenby_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
               nullptr, &foldFunction, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace kenby::Collation
