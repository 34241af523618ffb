/*
 * Defines the card file's tables and keys and spells the SQL terms by which queries order and
 * compare records. The key list is built once, on first use; the table definitions take their
 * fields from the record types and point into that list. KeyDef's methods turn a key into ORDER BY
 * and WHERE fragments by way of compareTerm() and compareParam(), which put the column and the
 * bound value into the same form. Nothing here touches a database: callers get strings, values and
 * pointers to definitions that last for the whole run.
 */
#include "data/Schema.h"

#include "data/Collation.h"
#include "data/Records.h"

namespace kenby {

namespace {

KeyDef makeKey(const char* name, const char* table, std::initializer_list<KeyComponent> parts,
               bool unique, bool primary, bool optional, const char* description)
{
    KeyDef k;
    k.name = QString::fromLatin1(name);
    k.table = QString::fromLatin1(table);
    k.components = parts;
    k.unique = unique;
    k.primary = primary;
    k.optional = optional;
    k.description = QString::fromLatin1(description);
    return k;
}

// Descending is set for CallDate in LOG:KeyCustomerNum, so that a customer's latest calls come
// first in that key's order.
KeyComponent c(const char* field, bool descending = false)
{
    return {QString::fromLatin1(field), descending};
}

// The order of the rows counts: makeTable() keeps it, and uniqueKey() returns the first unique key
// it meets. Naming a plain text field in a key also makes hasSortKey() true for it, so its
// comparisons move to a "_key_" column, which must then exist and be filled.
QList<KeyDef> buildKeys()
{
    // The flags are passed as unique, primary, optional, with _ for one that is off: "U, _, O" is
    // a unique, optional key that is not primary.
    constexpr bool U = true, P = true, O = true, _ = false;
    return {
        makeKey("PEO:KeyCustomerNumber", "People", {c("CustomerNumber")}, U, P, O, "Unique Key"),
        makeKey("PEO:KeyLastName", "People",
                {c("LastName"), c("CompanyName"), c("Title"), c("FirstName")}, _, _, _,
                "Last Name"),
        makeKey("PEO:KeyCompanyName", "People",
                {c("CompanyName"), c("LastName"), c("CoDepartment")}, _, _, _, "Company Name"),
        makeKey("PEO:KeyListMembership", "People",
                {c("LastName"), c("FirstName"), c("CustomerNumber")}, _, _, O,
                "Name and Custumer Number"),
        makeKey("PEO:KeyCompanyDept", "People",
                {c("CompanyName"), c("CoDepartment"), c("LastName")}, _, _, O,
                "Company, Department"),
        makeKey("PEO:KeyTitle", "People", {c("Title"), c("CompanyName"), c("LastName")}, _, _, _,
                "Title"),
        makeKey("PEO:KeyCategory", "People", {c("Category"), c("LastName"), c("CompanyName")}, _, _,
                O, "Category"),
        makeKey("PEO:KeyFirstName", "People", {c("FirstName"), c("CompanyName"), c("Title")}, _, _,
                _, "First Name"),
        makeKey("PEO:KeyState", "People",
                {c("CompanyCity"), c("CompanyState"), c("CompanyName"), c("LastName")}, _, _, O,
                "Company State, City, Company, Last Name"),
        makeKey("PEO:KeyZipCode", "People",
                {c("CompanyZipCode"), c("CompanyName"), c("LastName"), c("FirstName")}, _, _, O,
                "Company Zip, Company, LName, FName"),
        makeKey("PHO:KeyCustomerNumber", "Phones", {c("CustomerNumber"), c("PhoneDescription")}, _,
                _, _, "PHO:KeyCustomerNumber"),
        makeKey("CAT:KeyCategory", "Category", {c("Category")}, U, P, O, "Categories"),
        makeKey("LIS:KeyListName", "List", {c("ListName")}, U, P, O, "LIS:KeyListName"),
        makeKey("MEM:KeyOncePerList", "Members", {c("ListName"), c("CustomerNum")}, U, _, O,
                "Names can be added once per list"),
        makeKey("MEM:KeyListLastName", "Members", {c("ListName"), c("LastName"), c("FirstName")}, _,
                _, O, "List Name and Last Name"),
        makeKey("MEM:KeyMembershipNames", "Members",
                {c("LastName"), c("FirstName"), c("CustomerNum")}, _, _, O, "Member Name"),
        makeKey("MEM:KeyListName", "Members", {c("ListName")}, _, _, _,
                "Relationship link to List Names"),
        makeKey("MEM:KeyCustomerNum", "Members", {c("CustomerNum")}, _, _, _,
                "Relational Link to People File"),
        makeKey("MEM:KeyListDate", "Members", {c("ListName"), c("DateAdded")}, _, _, O,
                "Sort by List Name and Date Added"),
        makeKey("LOG:KeyCustomerNum", "Log", {c("CustomerNum"), c("CallDate", true)}, _, _, _,
                "Relational Key to People"),
        makeKey("LOG:KeyCallDate", "Log", {c("CallDate"), c("CallTime")}, _, _, _,
                "Call Log By Date and Time"),
        makeKey("NOD:KeyPair", "NotDuplicates", {c("FirstId"), c("SecondId")}, U, _, O,
                "Pair of people"),
        makeKey("MRC:KeyMerge", "MergeRecords", {c("MergeId")}, _, _, _, "Records of a merge"),
    };
}

// Fields keep the order of R::fields(), so a field's index is also its place in columnList(). Keys
// are matched by the exact table name; a table that no key names, such as MergeUndo, ends up with
// an empty key list.
template <class R> TableDef makeTable(const char* name, const char* tablePrefix)
{
    TableDef t;
    t.name = QString::fromLatin1(name);
    t.prefix = QString::fromLatin1(tablePrefix);
    for (const FieldAccess<R>& f : R::fields())
        t.fields.append(f.info);
    // The loop variable must stay a reference: the address kept below has to be that of the
    // element in the static list, not of a copy that dies with the iteration.
    for (const KeyDef& k : Schema::keys())
        if (k.table == t.name)
            t.keys.append(&k);
    return t;
}

} // namespace

QString KeyDef::indexName() const
{
    QString n = name;
    n.replace(QLatin1Char(':'), QLatin1Char('_'));
    return n;
}

// The key's table must be known to Schema::table() and component must be a valid index; neither is
// checked here.
QString KeyDef::term(int component, const QString& alias) const
{
    return Schema::compareTerm(*Schema::table(table), components.at(component).field, alias);
}

QString KeyDef::orderBy(bool reverse, const QString& alias) const
{
    QStringList terms;
    for (int i = 0; i < components.size(); ++i) {
        QString t = term(i, alias);
        // The two flags cancel out when both are set. LOG:KeyCustomerNum gives CustomerNum
        // ascending and CallDate descending; reversed, CustomerNum is descending and CallDate
        // ascending.
        if (components[i].descending != reverse)
            t += QStringLiteral(" DESC");
        terms << t;
    }
    // The row id turns round with the rest, so that the reversed order is the exact mirror even
    // among records with equal keys.
    const QString id = alias.isEmpty() ? QStringLiteral("_id") : alias + QStringLiteral("._id");
    terms << (reverse ? id + QStringLiteral(" DESC") : id);
    return terms.join(QStringLiteral(", "));
}

// Takes components from the front of the key, so values are bound in that order. A count beyond
// the key's length is cut to it, and a count of 0 gives an empty string, which the caller must not
// put after a WHERE.
QString KeyDef::condition(int count, const QString& alias) const
{
    const TableDef* t = Schema::table(table);
    QStringList parts;
    for (int i = 0; i < count && i < components.size(); ++i)
        parts << Schema::equalTerm(*t, components[i].field, alias);
    return parts.join(QStringLiteral(" AND "));
}

// One filled component is enough to keep a record, hence OR; the parentheses let the result be
// joined to other conditions with AND.
QString KeyDef::presentCondition(const QString& alias) const
{
    if (!optional)
        return {};
    const TableDef* t = Schema::table(table);
    QStringList parts;
    for (const KeyComponent& part : components) {
        const FieldInfo* f = t->field(part.field);
        // Tests the field itself, not its sort key, against the same empty values as emptyValue():
        // '' for text, 0 for the rest.
        parts << Schema::quoted(part.field, alias) +
                     (f && f->isText() ? QStringLiteral(" <> ''") : QStringLiteral(" <> 0"));
    }
    return QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

int TableDef::fieldIndex(const QString& f) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name == f)
            return i;
    return -1;
}

const FieldInfo* TableDef::field(const QString& f) const
{
    const int i = fieldIndex(f);
    return i < 0 ? nullptr : &fields[i];
}

// Null for tables without a unique key, such as Phones and Log, so callers must check.
const KeyDef* TableDef::uniqueKey() const
{
    for (const KeyDef* k : keys)
        if (k->unique)
            return k;
    return nullptr;
}

QString TableDef::columnList(const QString& alias) const
{
    QStringList cols;
    const QString qualifier = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    for (const FieldInfo& f : fields)
        cols << qualifier + Schema::quoted(f.name);
    return cols.join(QStringLiteral(", "));
}

namespace Schema {

// A local static is built at first call, whatever the order in which other statics start up. The
// list must never change afterwards, since table definitions hold pointers to its elements.
const QList<KeyDef>& keys()
{
    static const QList<KeyDef> all = buildKeys();
    return all;
}

// makeTable() calls keys() while these statics are being built; it must not call tables() or
// table(), which would enter this initialization again.
const QList<const TableDef*>& tables()
{
    static const TableDef people = makeTable<People>("People", "PEO");
    static const TableDef phones = makeTable<Phones>("Phones", "PHO");
    static const TableDef category = makeTable<struct Category>("Category", "CAT");
    static const TableDef list = makeTable<List>("List", "LIS");
    static const TableDef members = makeTable<Members>("Members", "MEM");
    static const TableDef log = makeTable<Log>("Log", "LOG");
    // The merge's own: pairs dismissed as not duplicates, and what the last merges changed.
    static const TableDef notDuplicates = makeTable<NotDuplicate>("NotDuplicates", "NOD");
    static const TableDef mergeUndo = makeTable<MergeUndo>("MergeUndo", "MUN");
    static const TableDef mergeRecords = makeTable<MergeRecord>("MergeRecords", "MRC");
    // StoreCopy fills the tables in this order and pairs its record counts with them by position.
    static const QList<const TableDef*> all{&people,        &phones,    &category,
                                            &list,          &members,   &log,
                                            &notDuplicates, &mergeUndo, &mergeRecords};
    return all;
}

const TableDef* table(const QString& name)
{
    for (const TableDef* t : tables())
        if (t->name == name)
            return t;
    return nullptr;
}

const KeyDef* key(const QString& name)
{
    for (const KeyDef& k : keys())
        if (k.name == name)
            return &k;
    return nullptr;
}

QVariant emptyValue(const FieldInfo& field)
{
    return field.isText() ? QVariant(QString()) : QVariant(qint64(0));
}

// The quotes also keep the letter case on PostgreSQL, which folds unquoted names to lower case.
// The alias is left unquoted.
QString quoted(const QString& name, const QString& alias)
{
    QString out;
    if (!alias.isEmpty())
        out = alias + QLatin1Char('.');
    out += QLatin1Char('"');
    out += name;
    out += QLatin1Char('"');
    return out;
}

QString sortKeyColumn(const QString& field)
{
    return QStringLiteral("_key_") + field;
}

// True when the field stands at any position in any key of its table.
bool hasSortKey(const TableDef& table, const QString& field)
{
    const FieldInfo* f = table.field(field);
    if (!f || f->type != FieldType::Text)
        return false;
    for (const KeyDef* k : table.keys)
        for (const KeyComponent& c : k->components)
            if (c.field == field)
                return true;
    return false;
}

// Numbers and unknown fields compare as they are, text held by a key through its stored column,
// and other text through a kenby_key() call computed for the row.
QString compareTerm(const TableDef& table, const QString& field, const QString& alias)
{
    const FieldInfo* f = table.field(field);
    if (!f || !f->isText())
        return quoted(field, alias);
    if (hasSortKey(table, field))
        return quoted(sortKeyColumn(field), alias);
    return QStringLiteral("kenby_key(") + quoted(field, alias) + QLatin1Char(')');
}

QString compareParam(const FieldInfo& field)
{
    return field.isText() ? QStringLiteral("kenby_key(?)") : QStringLiteral("?");
}

QString equalTerm(const TableDef& table, const QString& field, const QString& alias)
{
    const FieldInfo* f = table.field(field);
    // An unknown field gets a bare placeholder, matching the bare column that compareTerm()
    // returns for it.
    return compareTerm(table, field, alias) + QStringLiteral(" = ") +
           (f ? compareParam(*f) : QStringLiteral("?"));
}

QVariant compareValue(const FieldInfo& field, const QVariant& typed)
{
    // A value that cannot be read as a number becomes 0, the same as an empty field.
    if (!field.isText())
        return typed.toLongLong();
    return Collation::sortKey(typed.toString());
}

} // namespace Schema

} // namespace kenby
