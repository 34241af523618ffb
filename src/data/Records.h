#pragma once

#include "data/Record.h"

namespace kenby {

struct TableDef;

// One struct per table; members are named as the fields without their prefix.

struct People {
    Text<35> LastName;
    Text<20> FirstName;
    Text<1> MiddleIntial;
    Text<8> NamePrefix;
    Text<8> NameSuffix;
    Date NextCall = 0;
    Time NextCallTime = 0;
    Text<100> CallPurpose;
    qint32 CustomerNumber = 0;
    Text<40> Title;
    Text<40> CoDepartment;
    Text<40> CompanyName;
    Text<25> Category;
    Text<40> CompanyAddress;
    Text<40> CompanyAddress2;
    Text<40> CompanyAddress3;
    Text<25> CompanyCity;
    Text<2> CompanyState;
    Text<20> CompanyZipCode;
    Text<30> Country;
    Text<25> OfficePhone;
    Text<12> OfficeExtn;
    Text<25> MobilePhone;
    Text<25> OfficeFax;
    Text<40> HomeAddress;
    Text<40> HomeAddress2;
    Text<25> HomeCity;
    Text<2> HomeState;
    Text<20> HomeZipCode;
    Text<30> HmCountry;
    Text<25> HomePhone;
    Text<75> EmailAddress;
    Text<75> Email2;
    Date Birthday = 0;
    quint16 BirthMonth = 0;
    qint32 Birth_Day = 0;
    qint16 BDayDayOfYear = 0;
    Text<20> SpouseName;
    Date Anniversary = 0;
    qint32 AnnivDay = 0;
    quint16 AnnivMonth = 0;
    qint16 AnnivDayOfYear = 0;
    Text<20> DefaultAddress;
    Date UpdateDate = 0;
    Time UpdateTime = 0;
    Text<58> FullName;
    Text<50> CoCityStateZip;
    Text<50> HmCityStateZip;
    Text<50> CompanyLine1, CompanyLine2, CompanyLine3, CompanyLine4, CompanyLine5, CompanyLine6;
    Text<50> DefaultLine1, DefaultLine2, DefaultLine3, DefaultLine4, DefaultLine5, DefaultLine6;
    Text<50> HomeLine1, HomeLine2, HomeLine3, HomeLine4, HomeLine5, HomeLine6;
    MemoText<5000> Memo;
    MemoText<5000> Notes;

    RecordPosition pos;

    static const TableDef& table();
    static const QList<FieldAccess<People>>& fields();
    bool operator==(const People& other) const; // field values only, not the position
};

struct Phones {
    qint32 CustomerNumber = 0;
    Text<35> PhoneDescription;
    Text<25> PhoneNumber;
    qint32 Extn = 0;

    RecordPosition pos;

    static const TableDef& table();
    static const QList<FieldAccess<Phones>>& fields();
    bool operator==(const Phones& other) const;
};

struct Category {
    Text<25> Category;

    RecordPosition pos;

    static const TableDef& table();
    static const QList<FieldAccess<struct Category>>& fields();
    bool operator==(const struct Category& other) const;
};

struct List {
    Text<25> ListName;
    Text<50> Description;
    Date DateAdded = 0;

    RecordPosition pos;

    static const TableDef& table();
    static const QList<FieldAccess<List>>& fields();
    bool operator==(const List& other) const;
};

struct Members {
    Text<25> ListName;
    qint32 CustomerNum = 0;
    Text<35> LastName;
    Text<20> FirstName;
    Text<40> CompanyName;
    Date DateAdded = 0;

    RecordPosition pos;

    static const TableDef& table();
    static const QList<FieldAccess<Members>>& fields();
    bool operator==(const Members& other) const;
};

struct Log {
    qint64 CustomerNum = 0;
    Date CallDate = 0;
    Text<12> CallTime;
    Text<75> Description;
    qint32 Duration = 0;
    Text<25> Other;
    qint64 Other2 = 0;
    MemoText<5000> Notes;

    RecordPosition pos;

    static const TableDef& table();
    static const QList<FieldAccess<Log>>& fields();
    bool operator==(const Log& other) const;
};

// A pair of people the user said are not the same person: the duplicates found leave it out.
struct NotDuplicate {
    qint64 FirstId = 0; // row ids of the two people, the lower first
    qint64 SecondId = 0;

    RecordPosition pos;

    static const TableDef& table();
    static const QList<FieldAccess<NotDuplicate>>& fields();
    bool operator==(const NotDuplicate& other) const;
};

// A merge of two people that can still be undone; what it changed is kept in MergeRecord rows.
struct MergeUndo {
    qint64 KeptId = 0;
    qint32 KeptNumber = 0;
    qint32 OtherNumber = 0;
    Text<58> KeptName;
    Text<58> OtherName;

    RecordPosition pos;

    static const TableDef& table();
    static const QList<FieldAccess<MergeUndo>>& fields();
    bool operator==(const MergeUndo& other) const;
};

// One record as a merge found it: the kept person before, the other person and each child row
// it moved or dropped, with the row id and the version the merge left behind.
struct MergeRecord {
    qint64 MergeId = 0;       // the MergeUndo row
    Text<10> TableName;       // "People", "Phones", "Log", "Members"
    Text<8> Action;           // "kept", "deleted", "moved"
    qint64 RowId = 0;         // the record's row id
    qint64 RowVersion = 0;    // its version as read (deleted) or as the merge wrote it
    MemoText<100000> RowData; // its fields before the merge, as a JSON object

    RecordPosition pos;

    static const TableDef& table();
    static const QList<FieldAccess<MergeRecord>>& fields();
    bool operator==(const MergeRecord& other) const;
};

} // namespace kenby
