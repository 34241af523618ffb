/*
 * Turns a report name and a selection into SQL, reads the rows and feeds them to a paginator.
 * create() takes the layout, sets FROM, WHERE, ORDER BY and bound values for that report, and
 * derives the column list from the fields the layout names. start() counts the rows and opens the
 * query; step() then passes rows on until they end or reading fails, and runToEnd() does both in
 * one call. m_names and m_columns run in parallel, so a column's index finds its name.
 */
#include "reports/ReportJob.h"

#include "context/AppContext.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "platform/Clock.h"
#include "reports/ReportLayouts.h"

#include <QRegularExpression>
#include <QSet>

namespace kenby {

namespace {

// Key order as terms over an alias: text components compared as the keys compare them.
// The stored sort key of a text key component: what the keys' indexes hold and compare.
QString keyCol(const char* alias, const char* column)
{
    return Schema::quoted(Schema::sortKeyColumn(QString::fromLatin1(column)),
                          QString::fromLatin1(alias));
}

// The row id ends the list so that rows with equal text keys keep one fixed order: order("c",
// {"Category"}) gives the sort key of Category on c, then c._id.
QString order(const char* alias, std::initializer_list<const char*> textColumns)
{
    QStringList terms;
    for (const char* c : textColumns)
        terms << keyCol(alias, c);
    terms << QString::fromLatin1(alias) + QStringLiteral("._id");
    return terms.join(QStringLiteral(", "));
}

// "PEO:LastName" → p."LastName"; empty for a value that is not a column.
QString columnFor(const QString& name)
{
    // The aliases must be those of the FROM clauses in create(). A MEM: field in a report that
    // reads only People p would make its SELECT invalid.
    static const QList<QPair<QString, QString>> prefixes = {
        {QStringLiteral("PEO:"), QStringLiteral("p")},
        {QStringLiteral("MEM:"), QStringLiteral("m")},
        {QStringLiteral("CAT:"), QStringLiteral("c")},
        {QStringLiteral("LIS:"), QStringLiteral("l")},
    };
    for (const auto& [prefix, alias] : prefixes)
        if (name.startsWith(prefix))
            return alias + QStringLiteral(".\"") + name.mid(prefix.size()) + QLatin1Char('"');
    // Names such as ListNameVar1 and FullNameVar end here: want() leaves them out of the SELECT,
    // and setValue() or m_locals fills them instead.
    return {};
}

// An optional key's condition over an alias ("(p.\"LastName\" <> '' OR ...)"): named in a query,
// it lets the engine use the key's index, which leaves out the rows it excludes.
QString present(const char* key, const char* alias)
{
    static const QRegularExpression column(QStringLiteral("\"(\\w+)\""));
    // The key must exist in the schema, since the result is dereferenced at once. Each quoted word
    // then gets the alias, "LastName" becoming p."LastName", so that a column two joined tables
    // share is not ambiguous.
    QString c = Schema::key(QString::fromLatin1(key))->presentCondition();
    c.replace(column, QString::fromLatin1(alias) + QStringLiteral(".\"\\1\""));
    return c;
}

// Members of one list, joined to their people (by name and number, as the membership key
// matches them) and to the list.
QString membersFrom()
{
    // The inner join drops a membership without a matching person, while the LEFT JOIN keeps a
    // member whose List row is absent.
    return QStringLiteral("Members m JOIN People p ON p.\"_key_LastName\" = m.\"_key_LastName\" "
                          "AND p.\"_key_FirstName\" = m.\"_key_FirstName\" AND "
                          "p.\"CustomerNumber\" = m.\"CustomerNum\" AND ") +
           present("PEO:KeyCustomerNumber", "p") +
           QStringLiteral(" LEFT JOIN List l ON l.\"_key_ListName\" = m.\"_key_ListName\"");
}

// Cuts trailing spaces only. A string of nothing but spaces becomes empty, so create() takes a
// blank-filled list or category as no choice.
QString trimmed(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

// "City State Zip", each part without its trailing spaces.
QString cityStateZip(const ReportValues& v, const char* city, const char* state, const char* zip)
{
    return trimmed(v.value(QLatin1String(city)).toString()) + QLatin1Char(' ') +
           trimmed(v.value(QLatin1String(state)).toString()) + QLatin1Char(' ') +
           trimmed(v.value(QLatin1String(zip)).toString());
}

} // namespace

ReportJob::ReportJob(const QString& procedure, Database& db, ReportDefinition definition)
    : m_procedure(procedure)
    , m_db(db)
    , m_paginator(std::move(definition))
{
}

// Defined here because the header only forward-declares Query, and unique_ptr needs the full type
// to destroy it.
ReportJob::~ReportJob() = default;

std::unique_ptr<ReportJob> ReportJob::create(const QString& procedure, AppContext& ctx)
{
    Selection s;
    s.listName = ctx.globals.ListNameVar1;
    s.category = ctx.globals.VarCategory1;
    s.person = ctx.globals.VarReptRecord;
    s.nudgeRight = ctx.globals.VarHorizRpt1;
    s.nudgeDown = ctx.globals.VarVertRpt1;
    return create(procedure, ctx.db, s, ctx.clock.today());
}

// Only assembles the run; no report query is executed before start(). Each branch must bind as
// many values as its WHERE has question marks.
std::unique_ptr<ReportJob> ReportJob::create(const QString& p, Database& db, const Selection& s,
                                             int today)
{
    ReportDefinition def = ReportLayouts::layout(p);
    // A report needs an entry in procedures() as well as a layout, because layout() answers an
    // unknown name with an empty definition rather than an error.
    if (!ReportLayouts::procedures().contains(p))
        return nullptr;
    const QString list = trimmed(s.listName);
    const QString category = trimmed(s.category);
    // Labels move by the nudge, once a list is chosen.
    if (ReportLayouts::isLabelReport(p) && !list.isEmpty())
        ReportLayouts::nudge(def, s.nudgeRight, s.nudgeDown);

    // The constructor is private, which rules out make_unique.
    std::unique_ptr<ReportJob> job(new ReportJob(p, db, std::move(def)));
    ReportJob& j = *job;
    j.m_paginator.setValue(QLatin1String(ReportValue::kToday), today);
    j.m_paginator.setValue(QStringLiteral("ListNameVar1"), list);

    // The chosen name goes through kenby_key() because the column it is compared with holds sort
    // keys, not the text as entered.
    const QString byListName = QStringLiteral("m.\"_key_ListName\" = kenby_key(?) AND ") +
                               present("MEM:KeyListLastName", "m");
    const QString listOrder = order("m", {"ListName", "LastName", "FirstName"});
    const QString lastNameOrder = order("p", {"LastName", "CompanyName", "Title", "FirstName"});
    QStringList extra;
    if (ReportLayouts::isLabelReport(p) || p == QLatin1String("PrintCustomPhoneList1") ||
        p == QLatin1String("PrintDetailedInfoByMailList")) {
        j.m_from = membersFrom();
        j.m_where = byListName;
        j.m_binds = {list};
        j.m_order = listOrder;
        j.m_empty = list.isEmpty();
    } else if (p == QLatin1String("PrintInfoByLName") || p == QLatin1String("PhoneListAll")) {
        j.m_from = QStringLiteral("People p");
        j.m_order = lastNameOrder;
    } else if (p == QLatin1String("PrintByCompany")) {
        j.m_from = QStringLiteral("People p");
        j.m_order = order("p", {"CompanyName", "LastName", "CoDepartment"});
    } else if (p == QLatin1String("PrintByCategoryNm")) {
        // Every category, with or without people: one without prints its header and a blank card.
        j.m_from = QStringLiteral("Category c LEFT JOIN People p ON p.\"_key_Category\" = "
                                  "c.\"_key_Category\" AND ") +
                   present("PEO:KeyCategory", "p");
        // c._id comes before the people's names so that the rows of one category stay together for
        // the grouping. The condition on people sits in the join above because in a WHERE it would
        // drop the categories without people.
        j.m_order = order("c", {"Category"}) + QStringLiteral(", ") + keyCol("p", "LastName") +
                    QStringLiteral(", ") + keyCol("p", "FirstName") + QStringLiteral(", p._id");
    } else if (p == QLatin1String("PrintDetailedInfoByCat")) {
        j.m_from = QStringLiteral("People p LEFT JOIN Category c ON c.\"_key_Category\" = "
                                  "p.\"_key_Category\"");
        j.m_where = QStringLiteral("p.\"_key_Category\" = kenby_key(?) AND ") +
                    present("PEO:KeyCategory", "p");
        j.m_binds = {category};
        j.m_order = lastNameOrder;
        j.m_empty = category.isEmpty();
    } else if (p == QLatin1String("OneNameRept")) {
        j.m_from = QStringLiteral("People p");
        j.m_where =
            QStringLiteral("p.\"CustomerNumber\" = ? AND ") + present("PEO:KeyCustomerNumber", "p");
        j.m_binds = {s.person};
        j.m_order = QStringLiteral("p.\"CustomerNumber\"");
        // Zero stands for no person chosen, so start() ends the run without a query.
        j.m_empty = s.person == 0;
        // The layout shows these only in composed form, so they must be asked for here or m_locals
        // would find them missing.
        extra << QStringLiteral("PEO:FirstName") << QStringLiteral("PEO:MiddleIntial")
              << QStringLiteral("PEO:LastName") << QStringLiteral("PEO:CompanyCity")
              << QStringLiteral("PEO:CompanyState") << QStringLiteral("PEO:CompanyZipCode")
              << QStringLiteral("PEO:HomeCity") << QStringLiteral("PEO:HomeState")
              << QStringLiteral("PEO:HomeZipCode");
        j.m_locals = [](ReportValues& v) {
            const QString first = trimmed(v.value(QStringLiteral("PEO:FirstName")).toString());
            const QString middle = trimmed(v.value(QStringLiteral("PEO:MiddleIntial")).toString());
            const QString last = trimmed(v.value(QStringLiteral("PEO:LastName")).toString());
            QString full = first + QLatin1Char(' ');
            // "Ann", "B" and "Lee" give "Ann B. Lee"; without a middle part the result is "Ann
            // Lee", with no stray full stop.
            if (!middle.isEmpty())
                full += middle + QStringLiteral(". ");
            full += last;
            v.insert(QStringLiteral("FullNameVar"), full.left(58));
            v.insert(QStringLiteral("CoCityStateZipVar"),
                     cityStateZip(v, "PEO:CompanyCity", "PEO:CompanyState", "PEO:CompanyZipCode")
                         .left(50));
            v.insert(QStringLiteral("HmCityStateZip"),
                     cityStateZip(v, "PEO:HomeCity", "PEO:HomeState", "PEO:HomeZipCode").left(50));
        };
    }

    // Read exactly the fields the layout shows.
    const ReportDefinition& d = j.m_paginator.definition();
    QSet<QString> seen;
    // Adds a column once, however many items show it, and skips captions and lines, whose field
    // name is empty. Names and columns must be appended together to stay in step.
    auto want = [&](const QString& name) {
        const QString c = columnFor(name);
        if (c.isEmpty() || seen.contains(name))
            return;
        seen.insert(name);
        j.m_names << name;
        j.m_columns << c;
    };
    for (const ReportBand* band :
         {&d.pageHeader.band, &d.pageFooter.band, &d.detail, &d.groupHeader, &d.groupFooter})
        for (const ReportItem& item : band->items)
            want(item.field);
    // The group field is read even if no band shows it; where a layout sets none, the empty name
    // is skipped.
    want(d.groupField);
    for (const QString& name : extra)
        want(name);
    return job;
}

bool ReportJob::start()
{
    m_done = false;
    m_error.clear();
    // An empty selection counts as success with no records. With m_done set, step() returns at
    // once and the paginator receives neither a record nor finish().
    if (m_empty) {
        m_total = 0;
        m_done = true;
        return true;
    }
    const QString where = m_where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + m_where;
    {
        // The inner scope closes the count before the main query opens. Both share FROM, WHERE and
        // binds, so the total counts the same selection.
        Query count(m_db, QStringLiteral("SELECT COUNT(*) FROM ") + m_from + where);
        count.bindAll(m_binds);
        if (!count.isValid() || !count.next()) {
            m_error = count.error().isEmpty() ? m_db.lastEngineError() : count.error();
            return false;
        }
        m_total = count.integer(0);
    }
    m_query = std::make_unique<Query>(m_db, QStringLiteral("SELECT ") +
                                                m_columns.join(QStringLiteral(", ")) +
                                                QStringLiteral(" FROM ") + m_from + where +
                                                QStringLiteral(" ORDER BY ") + m_order);
    if (!m_query->isValid()) {
        m_error = m_query->error().isEmpty() ? m_db.lastEngineError() : m_query->error();
        m_query.reset();
        return false;
    }
    m_query->readInPages();
    m_query->bindAll(m_binds);
    if (m_total == 0)
        m_done = true;
    return true;
}

int ReportJob::step(int n)
{
    if (m_done || !m_query)
        return 0;
    int read = 0;
    // One map serves all rows of a step: each row overwrites every selected name, and m_locals
    // then recomposes its own. The 3 extra places are for the three values OneNameRept adds.
    ReportValues values;
    values.reserve(m_names.size() + 3);
    while (read < n) {
        // next() is false both at the end and on a failure; ok() tells them apart.
        if (!m_query->next()) {
            if (!m_query->ok())
                m_error = m_query->error();
            m_done = true;
            break;
        }
        for (int i = 0; i < m_names.size(); ++i)
            values.insert(m_names[i], m_query->value(i));
        if (m_locals)
            m_locals(values);
        m_paginator.addRecord(values);
        ++read;
    }
    // A failed read also finishes the pages laid out so far, so callers must check failed(). With
    // exactly 1000 rows, step(1000) returns 1000 with done() still false, and the next call reads
    // 0 and finishes; loop on done(), not on the count.
    if (m_done) {
        m_paginator.finish();
        m_query.reset();
    }
    return read;
}

// Starts the job only if that has not happened yet, so it can also complete a run already partly
// stepped.
bool ReportJob::runToEnd()
{
    if (!m_query && !m_done && !start())
        return false;
    while (!m_done)
        step(1000);
    return !failed();
}

} // namespace kenby
