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
    // "ORDER BY" terms in key order (text compared by the key collation), rowid last for a stable
    // order among equal keys.
    QString orderBy(bool reverse = false) const;
    // For an optional key: the condition that leaves out records whose components are all empty
    // ("" when the key is not optional). A browse in this key's order applies it too.
    QString presentCondition() const;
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

// The six tables and their keys.
namespace Schema {

const QList<const TableDef*>& tables();
const TableDef* table(const QString& name);
// By its full name ("PEO:KeyLastName").
const KeyDef* key(const QString& name);
const QList<KeyDef>& keys();

// Empty value of a field's type: "" for text, 0 for numbers and dates.
QVariant emptyValue(const FieldInfo& field);

inline constexpr int kVersion = 1;
inline constexpr quint32 kApplicationId = 0x4B4E4259; // "KNBY"
// Collation every key and every name comparison uses: case-insensitive for every letter.
inline constexpr const char* kCollation = "KENBY";

} // namespace Schema

} // namespace kenby
