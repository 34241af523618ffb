#pragma once

#include <QString>

struct sqlite3;

namespace kenby::Collation {

// Folds text for comparisons that ignore letter case for every letter (É and é too).
QString fold(const QString& text);
// Compares as the keys do: case-insensitive for every letter, blind to trailing spaces.
int compare(const QString& a, const QString& b);
bool equal(const QString& a, const QString& b);

// Registers the key collation and the fold() SQL function on a connection.
bool install(sqlite3* handle);

} // namespace kenby::Collation
