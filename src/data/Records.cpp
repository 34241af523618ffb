/*
 * Gives each record struct the list of its fields with ways to read and write them, the schema
 * table it belongs to, and a comparison of field values. A list is built on the first call of
 * fields() and kept in a function-local static, so the returned reference stays valid for later
 * callers. The comparisons walk that same list, so a member without a line here would be left out
 * of them without any error. The row position is in none of the lists. A new member therefore
 * needs its line here as well as its declaration in the struct.
 */
#include "data/Records.h"

#include "data/Schema.h"

namespace kenby {

namespace {

// Reads both records through the getters and stops at the first pair that differs. Text is
// compared exactly, so "Smith" and "SMITH" differ here, although Relations finds child rows
// without regard to letter case.
template <class R> bool sameFields(const R& a, const R& b)
{
    for (const FieldAccess<R>& f : R::fields())
        if (f.get(a) != f.get(b))
            return false;
    return true;
}

using FT = FieldType;

} // namespace

// The order of these lines is the order of the list. Text members need no type or width, because
// the overload for Text<N> takes the width from the member: LastName gets 35 from Text<35>.
// Numbers must name their type, since a date, a time and a plain number all reach the builder as
// integers.
const QList<FieldAccess<People>>& People::fields()
{
    // C++ runs the initialiser of a local static once, even when several threads make the first
    // call together. The accessors hold member pointers and nothing of the builder, so they stay
    // valid after it is gone.
    static const QList<FieldAccess<People>> list = [] {
        FieldListBuilder<People> f;
        using P = People;
        f("LastName", &P::LastName);
        f("FirstName", &P::FirstName);
        f("MiddleIntial", &P::MiddleIntial);
        f("NamePrefix", &P::NamePrefix);
        f("NameSuffix", &P::NameSuffix);
        f("NextCall", &P::NextCall, FT::DateType);
        f("NextCallTime", &P::NextCallTime, FT::TimeType);
        f("CallPurpose", &P::CallPurpose);
        f("CustomerNumber", &P::CustomerNumber, FT::Long);
        f("Title", &P::Title);
        f("CoDepartment", &P::CoDepartment);
        f("CompanyName", &P::CompanyName);
        f("Category", &P::Category);
        f("CompanyAddress", &P::CompanyAddress);
        f("CompanyAddress2", &P::CompanyAddress2);
        f("CompanyAddress3", &P::CompanyAddress3);
        f("CompanyCity", &P::CompanyCity);
        f("CompanyState", &P::CompanyState);
        f("CompanyZipCode", &P::CompanyZipCode);
        f("Country", &P::Country);
        f("OfficePhone", &P::OfficePhone);
        f("OfficeExtn", &P::OfficeExtn);
        f("MobilePhone", &P::MobilePhone);
        f("OfficeFax", &P::OfficeFax);
        f("HomeAddress", &P::HomeAddress);
        f("HomeAddress2", &P::HomeAddress2);
        f("HomeCity", &P::HomeCity);
        f("HomeState", &P::HomeState);
        f("HomeZipCode", &P::HomeZipCode);
        f("HmCountry", &P::HmCountry);
        f("HomePhone", &P::HomePhone);
        f("EmailAddress", &P::EmailAddress);
        f("Email2", &P::Email2);
        f("Birthday", &P::Birthday, FT::DateType);
        // The setter casts to the member's own type without a range check, so a value must fit it:
        // a quint16 holds 0 to 65535, the qint16 of BDayDayOfYear at most 32767.
        f("BirthMonth", &P::BirthMonth, FT::UShort);
        f("Birth_Day", &P::Birth_Day, FT::Long);
        f("BDayDayOfYear", &P::BDayDayOfYear, FT::Short);
        f("SpouseName", &P::SpouseName);
        f("Anniversary", &P::Anniversary, FT::DateType);
        f("AnnivDay", &P::AnnivDay, FT::Long);
        f("AnnivMonth", &P::AnnivMonth, FT::UShort);
        f("AnnivDayOfYear", &P::AnnivDayOfYear, FT::Short);
        f("DefaultAddress", &P::DefaultAddress);
        // UpdateDate and UpdateTime count in the comparison like any other field, so two records
        // that differ only there are not equal.
        f("UpdateDate", &P::UpdateDate, FT::DateType);
        f("UpdateTime", &P::UpdateTime, FT::TimeType);
        f("FullName", &P::FullName);
        f("CoCityStateZip", &P::CoCityStateZip);
        f("HmCityStateZip", &P::HmCityStateZip);
        f("CompanyLine1", &P::CompanyLine1);
        f("CompanyLine2", &P::CompanyLine2);
        f("CompanyLine3", &P::CompanyLine3);
        f("CompanyLine4", &P::CompanyLine4);
        f("CompanyLine5", &P::CompanyLine5);
        f("CompanyLine6", &P::CompanyLine6);
        f("DefaultLine1", &P::DefaultLine1);
        f("DefaultLine2", &P::DefaultLine2);
        f("DefaultLine3", &P::DefaultLine3);
        f("DefaultLine4", &P::DefaultLine4);
        f("DefaultLine5", &P::DefaultLine5);
        f("DefaultLine6", &P::DefaultLine6);
        f("HomeLine1", &P::HomeLine1);
        f("HomeLine2", &P::HomeLine2);
        f("HomeLine3", &P::HomeLine3);
        f("HomeLine4", &P::HomeLine4);
        f("HomeLine5", &P::HomeLine5);
        f("HomeLine6", &P::HomeLine6);
        // MemoText members take an overload of their own, which marks them FieldType::Memo;
        // FieldInfo::isText() is true for them as for Text members.
        f("Memo", &P::Memo);
        f("Notes", &P::Notes);
        return f.fields;
    }();
    return list;
}

// CustomerNumber is matched with People::CustomerNumber by Relations, which takes 0 as a link to
// no one.
const QList<FieldAccess<Phones>>& Phones::fields()
{
    static const QList<FieldAccess<Phones>> list = [] {
        FieldListBuilder<Phones> f;
        f("CustomerNumber", &Phones::CustomerNumber, FT::Long);
        f("PhoneDescription", &Phones::PhoneDescription);
        f("PhoneNumber", &Phones::PhoneNumber);
        f("Extn", &Phones::Extn, FT::Long);
        return f.fields;
    }();
    return list;
}

const QList<FieldAccess<struct Category>>& Category::fields()
{
    static const QList<FieldAccess<struct Category>> list = [] {
        // The struct has a data member of its own name, which hides the type inside member
        // functions, so the type must be written "struct Category" here. In Category::Category the
        // part before the colons can only be the type, and the last part is the data member.
        FieldListBuilder<struct Category> f;
        f("Category", &Category::Category);
        return f.fields;
    }();
    return list;
}

const QList<FieldAccess<List>>& List::fields()
{
    static const QList<FieldAccess<List>> list = [] {
        FieldListBuilder<List> f;
        f("ListName", &List::ListName);
        f("Description", &List::Description);
        f("DateAdded", &List::DateAdded, FT::DateType);
        return f.fields;
    }();
    return list;
}

// CustomerNum, LastName and FirstName repeat the person's fields and follow them through the
// cascade in Relations, and ListName follows the list. CompanyName is in no relation, so that
// cascade does not refresh it.
const QList<FieldAccess<Members>>& Members::fields()
{
    static const QList<FieldAccess<Members>> list = [] {
        FieldListBuilder<Members> f;
        f("ListName", &Members::ListName);
        f("CustomerNum", &Members::CustomerNum, FT::Long);
        f("LastName", &Members::LastName);
        f("FirstName", &Members::FirstName);
        f("CompanyName", &Members::CompanyName);
        f("DateAdded", &Members::DateAdded, FT::DateType);
        return f.fields;
    }();
    return list;
}

const QList<FieldAccess<Log>>& Log::fields()
{
    static const QList<FieldAccess<Log>> list = [] {
        FieldListBuilder<Log> f;
        // Eleven digits do not fit 32 bits, whose largest signed value has ten, so the member is a
        // qint64. The width is only recorded in the FieldInfo; the setter does not enforce it.
        f("CustomerNum", &Log::CustomerNum, FT::Decimal, 11);
        f("CallDate", &Log::CallDate, FT::DateType);
        // This time is kept as text, unlike People::NextCallTime, so it takes the text overload
        // and is compared character by character.
        f("CallTime", &Log::CallTime);
        f("Description", &Log::Description);
        f("Duration", &Log::Duration, FT::Decimal, 3);
        f("Other", &Log::Other);
        f("Other2", &Log::Other2, FT::Decimal, 11);
        f("Notes", &Log::Notes);
        return f.fields;
    }();
    return list;
}

// The comparison goes by position: the pair 3, 7 is not equal to 7, 3. Keeping the lower id first
// gives each pair a single form.
const QList<FieldAccess<NotDuplicate>>& NotDuplicate::fields()
{
    static const QList<FieldAccess<NotDuplicate>> list = [] {
        FieldListBuilder<NotDuplicate> f;
        f("FirstId", &NotDuplicate::FirstId, FT::Long);
        f("SecondId", &NotDuplicate::SecondId, FT::Long);
        return f.fields;
    }();
    return list;
}

// FT::Long serves both the 64-bit KeptId and the 32-bit numbers; the member's C++ type decides how
// many bits survive a write.
const QList<FieldAccess<MergeUndo>>& MergeUndo::fields()
{
    static const QList<FieldAccess<MergeUndo>> list = [] {
        FieldListBuilder<MergeUndo> f;
        f("KeptId", &MergeUndo::KeptId, FT::Long);
        f("KeptNumber", &MergeUndo::KeptNumber, FT::Long);
        f("OtherNumber", &MergeUndo::OtherNumber, FT::Long);
        f("KeptName", &MergeUndo::KeptName);
        f("OtherName", &MergeUndo::OtherName);
        return f.fields;
    }();
    return list;
}

const QList<FieldAccess<MergeRecord>>& MergeRecord::fields()
{
    static const QList<FieldAccess<MergeRecord>> list = [] {
        FieldListBuilder<MergeRecord> f;
        f("MergeId", &MergeRecord::MergeId, FT::Long);
        f("TableName", &MergeRecord::TableName);
        f("Action", &MergeRecord::Action);
        f("RowId", &MergeRecord::RowId, FT::Long);
        f("RowVersion", &MergeRecord::RowVersion, FT::Long);
        // The JSON is compared as plain text, so the same values with their keys in another order
        // count as different.
        f("RowData", &MergeRecord::RowData);
        return f.fields;
    }();
    return list;
}

// The definition is looked up by name and dereferenced at once, so the schema must hold a table of
// exactly this name. The same goes for the other table() methods.
const TableDef& People::table()
{
    return *Schema::table(QStringLiteral("People"));
}
const TableDef& Phones::table()
{
    return *Schema::table(QStringLiteral("Phones"));
}
const TableDef& Category::table()
{
    return *Schema::table(QStringLiteral("Category"));
}
const TableDef& List::table()
{
    return *Schema::table(QStringLiteral("List"));
}
const TableDef& Members::table()
{
    return *Schema::table(QStringLiteral("Members"));
}
const TableDef& Log::table()
{
    return *Schema::table(QStringLiteral("Log"));
}
const TableDef& NotDuplicate::table()
{
    // The table's name is plural where the struct's is not, as with MergeRecords below; the string
    // must follow the schema, not the struct.
    return *Schema::table(QStringLiteral("NotDuplicates"));
}
const TableDef& MergeUndo::table()
{
    return *Schema::table(QStringLiteral("MergeUndo"));
}
const TableDef& MergeRecord::table()
{
    return *Schema::table(QStringLiteral("MergeRecords"));
}

bool People::operator==(const People& o) const
{
    return sameFields(*this, o);
}
bool Phones::operator==(const Phones& o) const
{
    return sameFields(*this, o);
}
// The parameter list is already in the scope of the struct, where plain Category would mean the
// data member.
bool Category::operator==(const struct Category& o) const
{
    return sameFields(*this, o);
}
bool List::operator==(const List& o) const
{
    return sameFields(*this, o);
}
bool Members::operator==(const Members& o) const
{
    return sameFields(*this, o);
}
bool Log::operator==(const Log& o) const
{
    return sameFields(*this, o);
}

bool NotDuplicate::operator==(const NotDuplicate& o) const
{
    return sameFields(*this, o);
}
bool MergeUndo::operator==(const MergeUndo& o) const
{
    return sameFields(*this, o);
}
bool MergeRecord::operator==(const MergeRecord& o) const
{
    return sameFields(*this, o);
}

} // namespace kenby
