#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;

namespace kenby::Collation {

// Folds text for comparisons that ignore letter case for every letter (É and é too).
QString fold(const QString& text);
// fold() of one code point.
char32_t foldedPoint(char32_t c);
// U+0130, the one letter whose search text folds apart from its sort key's folded text.
inline constexpr char16_t kDottedCapitalI = 0x130;
// Compares as the keys do: case-insensitive for every letter, blind to trailing spaces.
int compare(const QString& a, const QString& b);
bool equal(const QString& a, const QString& b);

// The sort key of a text: bytes whose plain byte order is compare()'s order, equal exactly when
// compare() says equal. Text key components are stored as these keys (their sort key columns), so
// that SQLite compares keys itself. The SQL function kenby_key(text) gives the same bytes.
QByteArray sortKey(const QString& text);
// The folded text a sort key was made from (fold() of the text without its trailing spaces), so
// that the distinct keys of an index can be searched without reading the records.
QString foldedOfSortKey(const QByteArray& key);

// kenby_key() and kenby_fold() of a text given as the engine holds it (UTF-8), appended to out:
// a write that binds a record's keys itself stores exactly the bytes the SQL functions give.
void appendSortKey(QByteArray& out, const char* utf8, qsizetype bytes);
void appendFolded(QByteArray& out, const char* utf8, qsizetype bytes);

// One UTF-16 unit as sort keys see it: case-folded, and its base letter (0 for an accent standing
// alone). For writing the same folding in another engine's language.
char16_t foldedUnit(char16_t unit);
char16_t baseUnit(char16_t unit);

// Registers the key collation, kenby_key() and kenby_fold() on a connection.
bool install(sqlite3* handle);

} // namespace kenby::Collation
