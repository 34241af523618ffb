#pragma once

#include "data/Record.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace kenby {

struct KeyComponent {
    QString field;
    bool descending = false;
};

struct KeyDef {
    QString name;  // "PEO:KeyLastName"
    QString table; // "People"
    QList<KeyComponent> components;
    bool unique = false;
    bool primary = false;
    bool optional = false;
    QString description; // named by the duplicate-key message

    QString indexName() const; // "PEO_KeyLastName"
    // The SQL term component i is ordered and compared by: Schema::compareTerm() of its field.
    QString term(int component, const QString& alias = {}) const;
    // "ORDER BY" terms in key order (the terms above, "DESC" where the key or reverse says so),
    // the row id last for a stable order among equal keys. The key's index serves this order.
    QString orderBy(bool reverse = false, const QString& alias = {}) const;
    // "term1 = kenby_key(?) AND term2 = ?" for the first n components: bind the typed values as
    // they are (text as text, numbers as numbers).
    QString condition(int components, const QString& alias = {}) const;
    // For an optional key: the condition that leaves out records whose components are all empty
    // ("" when the key is not optional). A browse in this key's order applies it too, so that the
    // engine may use the key's partial index.
    QString presentCondition(const QString& alias = {}) const;
};

struct TableDef {
    QString name;   // "People"
    QString prefix; // "PEO"
    QList<FieldInfo> fields;
    QList<const KeyDef*> keys;

    int fieldIndex(const QString& field) const; // -1 when unknown
    const FieldInfo* field(const QString& name) const;
    const KeyDef* uniqueKey() const; // each table has at most one
    // "People" as the messages name a table.
    const QString& label() const { return name; }
    // Column list in record order, quoted, for SELECT/INSERT.
    QString columnList(const QString& alias = {}) const;
};

// The tables and their keys: the six of the card file, and the merge's own.
namespace Schema {

const QList<const TableDef*>& tables();
const TableDef* table(const QString& name);
// By its full name ("PEO:KeyLastName").
const KeyDef* key(const QString& name);
const QList<KeyDef>& keys();

// Empty value of a field's type: "" for text, 0 for numbers and dates.
QVariant emptyValue(const FieldInfo& field);

// A name quoted for SQL ("LastName" becomes "\"LastName\""), qualified by alias when given.
QString quoted(const QString& name, const QString& alias = {});

// How keys compare, as SQL. Text key components are kept beside their field as sort keys
// (Collation::sortKey(), stored in "_key_<Field>" columns by every write of the field), so that
// SQLite orders and compares them by their bytes and the keys' indexes hold them. Every query that
// orders or compares as a key does must use these terms, or it neither uses the index nor agrees
// with it:
//   compareTerm(People, "LastName", "t")  gives  t."_key_LastName"
//   compareTerm(People, "Memo")           gives  kenby_key("Memo")  (no key holds it)
//   compareTerm(People, "NextCall")       gives  "NextCall"
//   compareParam(LastName)                gives  kenby_key(?)  (bind the typed text as it is)
// so "term >= param" locates a typed text, "term = param" finds it regardless of letter case.
QString sortKeyColumn(const QString& field); // "_key_LastName"
bool hasSortKey(const TableDef& table, const QString& field);
QString compareTerm(const TableDef& table, const QString& field, const QString& alias = {});
QString compareParam(const FieldInfo& field);
// "term = param" for one field: the one spelling of "equal as the keys compare".
QString equalTerm(const TableDef& table, const QString& field, const QString& alias = {});
// The value compareTerm() holds for a typed value: Collation::sortKey() of a text, the number
// itself otherwise. For comparing in C++ (a keyset page's boundary kept in memory, a test).
QVariant compareValue(const FieldInfo& field, const QVariant& typed);

// 1: keys compared by the KENBY collation, row ids reusable. 2: keys over stored sort keys, row ids
// never given twice. 3: the tables of dismissed duplicates and of merges that can be undone. 4: a
// new person's search row written by the insert path, not by a trigger. 5: a changed person's
// search row written by the update paths too. 6: the sort keys written by the write paths, not
// computed by the file. 7: the same on PostgreSQL, whose server computed them up to 6 (the data
// file's layout is 6's). 8: the keys and search texts of texts that hold the dotted capital I
// folded as they are now. Older files are upgraded when opened.
inline constexpr int kVersion = 8;
inline constexpr quint32 kApplicationId = 0x4B4E4259; // "KNBY"
// Collation every key and every name comparison uses: case-insensitive for every letter.
inline constexpr const char* kCollation = "KENBY";

} // namespace Schema

} // namespace kenby
