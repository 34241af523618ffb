/*
 * Recognises which program wrote a CSV file from its header row and reshapes the data rows to suit
 * the card fields. recognise() picks a rule table, proposes a field for each column it knows and
 * adds columns of its own for values that have to be put together from several cells. prepare()
 * then takes one row at a time: it cleans the directly mapped cells, lets derive() work out the
 * added ones, and collects what found no field as lines for the general notes. The added cells
 * must be appended in the order in which recognise() added the columns, because the proposals
 * refer to them by index.
 */
#include "transfer/CsvLayout.h"

#include "platform/DateTime.h"
#include "transfer/NoteLines.h"
#include "transfer/TransferFields.h"
#include "transfer/VCardCodes.h"

#include <QRegularExpression>
#include <QSet>

namespace kenby {

namespace {

QString target(const QString& title)
{
    const TransferField* f = TransferFields::byTitle(title);
    return f ? f->target : QString();
}

// A date as the @d2 picture reads it: "04/05/1970"; a date without a year (Google's --04-05) is
// kept in 1904, a leap year, as the vCard import keeps it. Empty for no date ("0/0/00"), and
// ok false for a text that is no date.
QString normaliseDate(const QString& text, bool* ok)
{
    *ok = true;
    const QString s = text.trimmed();
    if (s.isEmpty())
        return {};
    static const QRegularExpression mdy(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2,4})$"));
    // The dashes are optional and a time is dropped: "19700405" and "1970-04-05T00:00:00" both
    // give "04/05/1970".
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-?(\\d{2})-?(\\d{2})(?:T.*)?$"));
    static const QRegularExpression noYear(QStringLiteral("^--(\\d{2})-?(\\d{2})$"));
    int y = 0;
    int m = 0;
    int d = 0;
    if (const auto a = mdy.match(s); a.hasMatch()) {
        // A zero month or day means no date rather than a bad one: ok stays true, so the mapped
        // column's cleaning in prepare() does not copy the text to the notes.
        if (a.captured(1).toInt() == 0 || a.captured(2).toInt() == 0)
            return {};
        return s; // the picture reads it, two-digit years included
    } else if (const auto b = iso.match(s); b.hasMatch()) {
        y = b.captured(1).toInt();
        m = b.captured(2).toInt();
        d = b.captured(3).toInt();
    } else if (const auto c = noYear.match(s); c.hasMatch()) {
        // With 1904 as the year "--02-29" passes the day check below and gives "02/29/1904"; a
        // common year would refuse it.
        y = 1904;
        m = c.captured(1).toInt();
        d = c.captured(2).toInt();
    }
    // The month is checked before daysInMonth() is asked about it. "1970-02-30" fails here, and
    // the caller gets ok false and can keep the text elsewhere.
    if (y < 1801 || m < 1 || m > 12 || d < 1 || d > Dates::daysInMonth(m, y)) {
        *ok = false;
        return {};
    }
    return QStringLiteral("%1/%2/%3")
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(d, 2, 10, QLatin1Char('0'))
        .arg(y, 4, 10, QLatin1Char('0'));
}

// Google writes several values of one cell with " ::: " between them and marks the primary one
// with "* ".
QStringList googleValues(const QString& cell)
{
    // "* 555-0100 ::: 555-0101" gives two values, the first without its mark. Empty pieces are
    // dropped, so an empty cell gives an empty list and value(0) on it an empty string.
    QStringList out;
    for (QString v : cell.split(QStringLiteral(" ::: "))) {
        if (v.startsWith(QLatin1String("* ")))
            v = v.mid(2);
        v = v.trimmed();
        if (!v.isEmpty())
            out.append(v);
    }
    return out;
}

// One or two characters pass as they are, without a look at the list of codes. A longer name is
// looked up, and one that is not found gives an empty code with ok false, which tells the caller
// to keep the full name in the notes.
QString stateCode(const QString& state, bool* ok)
{
    *ok = true;
    const QString s = state.trimmed();
    if (s.size() <= 2)
        return s;
    const QString code = VCardCodes::regionCode(s);
    *ok = !code.isEmpty();
    return code;
}

// One line of a mapping table: the heading in the other program's file, the title of the field it
// fills, and how the cell is cleaned first.
struct Rule {
    const char* column;
    const char* title;
    // Cast straight to Clean in recognise(), so these numbers and the enumerators have to be
    // changed together.
    int clean; // 0 plain, 1 date, 2 state, 3 initial, 4 several values split by ";"
};

// "E-mail 2 Address", "Web Page" and "Notes" have no line here because derive() and prepare() read
// them by name.
constexpr Rule kOutlook[] = {
    {"First Name", "First Name", 0},
    {"Middle Name", "Middle Initial", 3},
    {"Last Name", "Last Name", 0},
    {"Company", "Company Name", 0},
    {"Department", "Company Department", 0},
    {"Job Title", "Title", 0},
    {"Business Street", "Company Address", 0},
    {"Business Street 2", "Company Address 2", 0},
    {"Business Street 3", "Company Address 3", 0},
    {"Business City", "Company City", 0},
    {"Business State", "Company State", 2},
    {"Business Postal Code", "Co Zip Code", 0},
    {"Business Country/Region", "Country", 0},
    {"Home Street", "Home Address", 0},
    {"Home Street 2", "Home Address 2", 0},
    {"Home City", "Home City", 0},
    {"Home State", "Home State", 2},
    {"Home Postal Code", "Hm Zip Code", 0},
    {"Home Country/Region", "Home Country", 0},
    {"Business Phone", "Office Phone", 0},
    {"Mobile Phone", "Mobile", 0},
    {"Business Fax", "Office Fax", 0},
    {"Home Phone", "Home Phone", 0},
    {"E-mail Address", "Email Address", 0},
    {"Birthday", "Birthday", 1},
    {"Anniversary", "Anniversary", 1},
    {"Spouse", "Spouse Name", 0},
    {"Categories", "Category", 4},
};

// The birthday is missing from the table as it is spread over three columns; derive() puts it
// together.
constexpr Rule kThunderbird[] = {
    {"First Name", "First Name", 0},
    {"Last Name", "Last Name", 0},
    {"Primary Email", "Email Address", 0},
    {"Work Phone", "Office Phone", 0},
    {"Home Phone", "Home Phone", 0},
    {"Fax Number", "Office Fax", 0},
    {"Mobile Number", "Mobile", 0},
    {"Home Address", "Home Address", 0},
    {"Home Address 2", "Home Address 2", 0},
    {"Home City", "Home City", 0},
    {"Home State", "Home State", 2},
    {"Home ZipCode", "Hm Zip Code", 0},
    {"Home Country", "Home Country", 0},
    {"Work Address", "Company Address", 0},
    {"Work Address 2", "Company Address 2", 0},
    {"Work City", "Company City", 0},
    {"Work State", "Company State", 2},
    {"Work ZipCode", "Co Zip Code", 0},
    {"Work Country", "Country", 0},
    {"Job Title", "Title", 0},
    {"Department", "Company Department", 0},
    {"Organization", "Company Name", 0},
};

// Holds the headings of both forms of the export. Where two lines lead to the same field, the
// first whose column exists gets it. E-mails, phones and addresses are left to derive(), since
// their field depends on the label beside them.
constexpr Rule kGoogle[] = {
    {"First Name", "First Name", 0},
    {"Given Name", "First Name", 0},
    {"Middle Name", "Middle Initial", 3},
    {"Additional Name", "Middle Initial", 3},
    {"Last Name", "Last Name", 0},
    {"Family Name", "Last Name", 0},
    {"Organization Name", "Company Name", 0},
    {"Organization 1 - Name", "Company Name", 0},
    {"Organization Title", "Title", 0},
    {"Organization 1 - Title", "Title", 0},
    {"Organization Department", "Company Department", 0},
    {"Organization 1 - Department", "Company Department", 0},
    {"Birthday", "Birthday", 1},
};

// Every title derive() can fill for Google has to be listed: prepare() looks only at the added
// columns when it hands out the derived values, so one under another title would reach neither a
// cell nor the notes.
const char* const kGoogleAdded[] = {
    "Email Address",     "Web Site or Alt Email",
    "Office Phone",      "Mobile",
    "Office Fax",        "Home Phone",
    "Company Address",   "Company Address 2",
    "Company Address 3", "Company City",
    "Company State",     "Co Zip Code",
    "Country",           "Home Address",
    "Home Address 2",    "Home City",
    "Home State",        "Hm Zip Code",
    "Home Country",      "Anniversary",
    "Spouse Name",       "Category",
    "General Notes",
};

} // namespace

// Gives -1 for a heading the file lacks. The name is lowered because the index keys are, so case
// plays no part.
int CsvLayout::column(const QString& name) const
{
    return m_index.value(name.toLower(), -1);
}

QString CsvLayout::cell(const QStringList& cells, const QString& name) const
{
    const int c = column(name);
    // A row may be shorter than the header; its missing cells read as empty.
    return c >= 0 && c < cells.size() ? cells[c] : QString();
}

// Needs m_program and the complete m_header, since the new column's index is counted on from the
// header. With 20 columns in the file the first added one is 20 and the next 21.
void CsvLayout::addColumn(const QString& title)
{
    m_proposals.append({target(title), int(m_header.size() + m_added.size())});
    if (title == QLatin1String("Birthday") || title == QLatin1String("Anniversary"))
        m_pictures.insert(int(m_header.size() + m_added.size()), QStringLiteral("@d2"));
    // Appended last, as the index above is worked out from the size before it. Only the program's
    // first word goes into the heading: "Outlook (web)" gives "Outlook: General Notes".
    m_added.append(m_program.section(QLatin1Char(' '), 0, 0) + QStringLiteral(": ") + title);
    m_addedTargets.append(title);
}

// Tries Google, Outlook and Thunderbird in turn, then our own headings, and returns a default
// layout when none fits. The order of the later steps matters: kind, program and header have to be
// set before columns are added.
CsvLayout CsvLayout::recognise(const QStringList& header)
{
    CsvLayout l;
    for (int i = 0; i < header.size(); ++i) {
        l.m_header.append(header[i].trimmed());
        const QString key = l.m_header.last().toLower();
        // Of two columns with the same heading the first owns the name. The second can be reached
        // by its index only, and its text goes to the notes unless it is assigned a field.
        if (!l.m_index.contains(key))
            l.m_index.insert(key, i);
    }
    auto has = [&](const char* name) { return l.column(QString::fromLatin1(name)) >= 0; };
    // First and last name occur in the other programs' files too, so a numbered e-mail or phone
    // column and one of three further headings are needed as well.
    const bool googleCurrent = has("First Name") && has("Last Name") &&
                               (has("E-mail 1 - Value") || has("Phone 1 - Value")) &&
                               (has("Organization Name") || has("Labels") || has("File As"));
    const bool googleOlder =
        has("Given Name") && has("Family Name") &&
        (has("E-mail 1 - Value") || has("Phone 1 - Value") || has("Group Membership"));
    const Rule* rules = nullptr;
    size_t count = 0;
    if (googleCurrent || googleOlder) {
        l.m_kind = Kind::Google;
        l.m_program = googleCurrent ? QStringLiteral("Google Contacts")
                                    : QStringLiteral("Google Contacts (older form)");
        rules = kGoogle;
        count = std::size(kGoogle);
    } else if (has("First Name") && has("Last Name") && has("E-mail Address") &&
               (has("Business Street") || has("Business Phone"))) {
        l.m_kind = Kind::Outlook;
        // Only the first heading tells the two apart, and only the program's name differs; rules
        // and added columns are the same for both.
        l.m_program = l.m_header.value(0) == QLatin1String("First Name")
                          ? QStringLiteral("Outlook (web)")
                          : QStringLiteral("Outlook (desktop)");
        rules = kOutlook;
        count = std::size(kOutlook);
    } else if (has("First Name") && has("Last Name") && has("Display Name") &&
               has("Primary Email")) {
        l.m_kind = Kind::Thunderbird;
        l.m_program = QStringLiteral("Thunderbird");
        rules = kThunderbird;
        count = std::size(kThunderbird);
    } else {
        int known = 0;
        for (const QString& h : l.m_header)
            known += TransferFields::byTitle(h) ? 1 : 0;
        // Every heading has to be one of our titles, and at least two are needed: three known out
        // of four is not taken for our own file.
        if (known < 2 || known != l.m_header.size())
            return CsvLayout();
        l.m_kind = Kind::Kenby;
        l.m_program = QStringLiteral("Kenby");
        for (int i = 0; i < l.m_header.size(); ++i) {
            const TransferField* f = TransferFields::byTitle(l.m_header[i]);
            if (l.column(l.m_header[i]) != i)
                continue; // a second column of the same name fills nothing
            l.m_proposals.append({f->target, i});
            if (f->isDate())
                l.m_pictures.insert(i, QStringLiteral("@d2"));
        }
        // Our own layout leaves without rules or added columns, which is why prepare() has nothing
        // to do for it.
        return l;
    }
    // The fields already given a column. With both "First Name" and "Given Name" in a file the
    // earlier rule wins, and the other column is left for the notes.
    QSet<QString> taken;
    for (size_t r = 0; r < count; ++r) {
        const int c = l.column(QString::fromLatin1(rules[r].column));
        const QString t = target(QString::fromLatin1(rules[r].title));
        if (c < 0 || taken.contains(t))
            continue;
        taken.insert(t);
        // m_direct drives the cleaning in prepare(), m_proposals the suggested assignment; both
        // get the same column and field.
        l.m_direct.append({c, t, Clean(rules[r].clean)});
        l.m_proposals.append({t, c});
        if (rules[r].clean == 1)
            l.m_pictures.insert(c, QStringLiteral("@d2"));
    }
    // Added only now, after the header is complete. General Notes is among them for every program,
    // as prepare() puts there what has no other place.
    if (l.m_kind == Kind::Google) {
        for (const char* title : kGoogleAdded)
            l.addColumn(QString::fromLatin1(title));
    } else if (l.m_kind == Kind::Outlook) {
        l.addColumn(QStringLiteral("Web Site or Alt Email"));
        l.addColumn(QStringLiteral("General Notes"));
    } else {
        l.addColumn(QStringLiteral("Web Site or Alt Email"));
        l.addColumn(QStringLiteral("Birthday"));
        l.addColumn(QStringLiteral("General Notes"));
    }
    // The columns whose values reach the fields only through the added columns.
    l.m_consumed = QList<bool>(l.m_header.size(), false);
    for (int i = 0; i < l.m_header.size(); ++i) {
        const QString& h = l.m_header[i];
        bool read = h.compare(QLatin1String("Notes"), Qt::CaseInsensitive) == 0;
        if (l.m_kind == Kind::Google) {
            // Matches numbered headings such as "Phone 1 - Value" or "Address 2 - City". "Custom
            // Field 1 - Value" does not match, so its text is written to the notes under its own
            // heading.
            static const QRegularExpression typed(
                QStringLiteral("^(Phone|E-mail|Website|Address|Event|Relation) \\d+ - "),
                QRegularExpression::CaseInsensitiveOption);
            read = read || typed.match(h).hasMatch() ||
                   h.compare(QLatin1String("Labels"), Qt::CaseInsensitive) == 0 ||
                   h.compare(QLatin1String("Group Membership"), Qt::CaseInsensitive) == 0;
        } else if (l.m_kind == Kind::Outlook) {
            read = read || h == QLatin1String("E-mail 2 Address") || h == QLatin1String("Web Page");
        } else {
            read = read || h == QLatin1String("Secondary Email") ||
                   h.startsWith(QLatin1String("Web Page ")) ||
                   h.startsWith(QLatin1String("Birth "));
        }
        // A marked column is skipped when prepare() notes the unassigned ones; otherwise its value
        // would appear there a second time beside the derived one.
        l.m_consumed[i] = read;
    }
    return l;
}

// Tells whether a full-name column merely repeats the name parts of the same row. values needs an
// entry for each header column, as it is indexed without a check; prepare() sees to that.
bool CsvLayout::isDisplayName(int column, const QList<QStringList>& values) const
{
    const QString& name = m_header[column];
    if (!(m_kind == Kind::Google && name == QLatin1String("Name")) &&
        !(m_kind == Kind::Thunderbird && name == QLatin1String("Display Name")))
        return false;
    auto first = [&](std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const int c = this->column(QString::fromLatin1(n));
            if (c >= 0 && !values[c].isEmpty())
                return values[c].first();
        }
        return QString();
    };
    const QString given = first({"First Name", "Given Name"});
    const QString middle = first({"Middle Name", "Additional Name"});
    const QString family = first({"Last Name", "Family Name"});
    const QString shown = values[column].value(0);
    // The name the program made of the others says nothing more; one of its own is kept.
    QStringList made = {given + QLatin1Char(' ') + family};
    // For Ann, Marie and Lee, "Ann Lee", "Ann Marie Lee" and "Ann M. Lee" all count as made from
    // the parts.
    if (!middle.isEmpty()) {
        made.append(given + QLatin1Char(' ') + middle + QLatin1Char(' ') + family);
        made.append(given + QLatin1Char(' ') + middle.left(1) + QStringLiteral(". ") + family);
    }
    for (const QString& m : made) {
        // simplified() also removes the blank left by a missing part: with no given name " Lee"
        // still equals "Lee".
        if (m.simplified().compare(shown.simplified(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool CsvLayout::isFiller(int column, const QString& value) const
{
    if (m_kind == Kind::Google)
        return m_header[column] == QLatin1String("Photo"); // a link to the picture
    if (m_kind != Kind::Outlook)
        return false;
    // Outlook writes these for every contact, whatever the user entered: they say nothing.
    static const QHash<QString, QString> defaults = {
        {QStringLiteral("Gender"), QStringLiteral("Unspecified")},
        {QStringLiteral("Priority"), QStringLiteral("Normal")},
        {QStringLiteral("Private"), QStringLiteral("False")},
        {QStringLiteral("Sensitivity"), QStringLiteral("Normal")},
    };
    const QString& name = m_header[column];
    if (name.startsWith(QLatin1String("E-mail")) &&
        (name.endsWith(QLatin1String(" Type")) || name.endsWith(QLatin1String(" Display Name"))))
        return true; // the address's kind (SMTP) and its name, made of the name and address
    const auto it = defaults.constFind(name);
    // Only the default itself is dropped: "Priority" with "Normal" is filler, with "High" it is
    // kept.
    return it != defaults.constEnd() && it->compare(value, Qt::CaseInsensitive) == 0;
}

QString CsvLayout::picture(int column) const
{
    return m_pictures.value(column, QStringLiteral("@S1000"));
}

// Works out the fields that depend on more than one cell or on a label. Results go to out under
// the field's title, and values whose field is taken or unknown go to notes. It does not look at
// the assignments; prepare() does that afterwards.
void CsvLayout::derive(const QList<QStringList>& values, QHash<QString, QString>& out,
                       QStringList& notes) const
{
    auto all = [&](const QString& name) {
        const int c = column(name);
        return c >= 0 && c < values.size() ? values[c] : QStringList();
    };
    auto first = [&](const QString& name) { return all(name).value(0); };
    // First come, first served: a later value for a filled field becomes a note line under its
    // label. The order of the calls is therefore the order of preference.
    auto put = [&](const QString& title, const QString& value, const QString& label) {
        if (value.isEmpty())
            return;
        if (out.value(title).isEmpty())
            out.insert(title, value);
        else
            notes.append(noteLine(label, value));
    };

    if (m_kind == Kind::Outlook || m_kind == Kind::Thunderbird) {
        const QStringList alternates =
            m_kind == Kind::Outlook
                ? QStringList{QStringLiteral("E-mail 2 Address"), QStringLiteral("Web Page")}
                : QStringList{QStringLiteral("Secondary Email"), QStringLiteral("Web Page 1"),
                              QStringLiteral("Web Page 2")};
        for (const QString& name : alternates)
            put(QStringLiteral("Web Site or Alt Email"), first(name), name);
    }
    if (m_kind == Kind::Thunderbird) {
        const QString y = first(QStringLiteral("Birth Year"));
        const QString m = first(QStringLiteral("Birth Month"));
        const QString d = first(QStringLiteral("Birth Day"));
        if (!m.isEmpty() || !d.isEmpty() || !y.isEmpty()) {
            // Text that is no number reads as 0 and fails the range check, so nothing is lost:
            // 1980, 2 and 30 go to the notes as "1980-2-30". A missing year alone is accepted and
            // stored as 1904.
            const int year = y.isEmpty() ? 1904 : y.toInt();
            const int month = m.toInt();
            const int day = d.toInt();
            if (year >= 1801 && month >= 1 && month <= 12 && day >= 1 &&
                day <= Dates::daysInMonth(month, year))
                out.insert(QStringLiteral("Birthday"), QStringLiteral("%1/%2/%3")
                                                           .arg(month, 2, 10, QLatin1Char('0'))
                                                           .arg(day, 2, 10, QLatin1Char('0'))
                                                           .arg(year));
            else
                notes.append(noteLine(QStringLiteral("Birthday"),
                                      QStringList{y, m, d}.join(QLatin1Char('-'))));
        }
    }
    if (m_kind != Kind::Google)
        return;

    // A typed group of Google's ("Phone 1 - Label" or "- Type", "Phone 1 - Value").
    auto type = [&](const QString& group, int n) {
        const QString prefix = QStringLiteral("%1 %2 - ").arg(group).arg(n);
        // One form of the export names the kind in "Label", the other in "Type". Lowered here, so
        // the comparisons below can use plain lower-case words.
        QString t = first(prefix + QStringLiteral("Label"));
        if (t.isEmpty())
            t = first(prefix + QStringLiteral("Type"));
        return t.toLower();
    };
    // The loops below count up from 1 and end at the first number for which this is false. An
    // address group is found by its street or its formatted text.
    auto exists = [&](const QString& group, int n) {
        const QString prefix = QStringLiteral("%1 %2 - ").arg(group).arg(n);
        return column(prefix + QStringLiteral("Value")) >= 0 ||
               column(prefix + QStringLiteral("Street")) >= 0 ||
               column(prefix + QStringLiteral("Formatted")) >= 0;
    };
    auto label = [](const QString& base, const QString& kind) {
        return kind.isEmpty() ? base : QStringLiteral("%1 (%2)").arg(base, kind);
    };

    // E-mails: the first to the field, the second to the alternate, the rest to the notes.
    int emails = 0;
    for (int n = 1; exists(QStringLiteral("E-mail"), n); ++n) {
        const QString kind = type(QStringLiteral("E-mail"), n);
        // Counts values, not groups: two addresses in the cell of group 1 already take both the
        // e-mail field and the alternate one.
        for (const QString& v : all(QStringLiteral("E-mail %1 - Value").arg(n))) {
            ++emails;
            if (emails == 1)
                out.insert(QStringLiteral("Email Address"), v);
            else if (emails == 2)
                out.insert(QStringLiteral("Web Site or Alt Email"), v);
            else
                notes.append(noteLine(label(QStringLiteral("E-mail"), kind), v));
        }
    }
    // Runs after the e-mails because both want the same field: a web page gets it only when there
    // was no second e-mail, and is noted otherwise.
    for (int n = 1; exists(QStringLiteral("Website"), n); ++n) {
        const QString kind = type(QStringLiteral("Website"), n);
        for (const QString& v : all(QStringLiteral("Website %1 - Value").arg(n)))
            put(QStringLiteral("Web Site or Alt Email"), v,
                label(QStringLiteral("Web page"), kind));
    }
    for (int n = 1; exists(QStringLiteral("Phone"), n); ++n) {
        const QString kind = type(QStringLiteral("Phone"), n);
        // Stays empty for a kind without a field of its own, such as "pager", and the number is
        // then noted with its kind. A second mobile number is noted too, through put().
        QString title;
        if (kind == QLatin1String("mobile") || kind == QLatin1String("cell"))
            title = QStringLiteral("Mobile");
        else if (kind == QLatin1String("work fax") || kind == QLatin1String("fax") ||
                 kind == QLatin1String("business fax"))
            title = QStringLiteral("Office Fax");
        else if (kind == QLatin1String("work") || kind == QLatin1String("business"))
            title = QStringLiteral("Office Phone");
        else if (kind == QLatin1String("home"))
            title = QStringLiteral("Home Phone");
        for (const QString& v : all(QStringLiteral("Phone %1 - Value").arg(n))) {
            if (title.isEmpty())
                notes.append(noteLine(label(QStringLiteral("Phone"), kind), v));
            else
                put(title, v, label(QStringLiteral("Phone"), kind));
        }
    }
    // Kept across all groups and values, so that the company and home fields are each filled from
    // a single address and never mixed from two.
    bool companyAddress = false;
    bool homeAddress = false;
    for (int n = 1; exists(QStringLiteral("Address"), n); ++n) {
        const QString kind = type(QStringLiteral("Address"), n);
        auto part = [&](const char* name) {
            return all(QStringLiteral("Address %1 - %2").arg(n).arg(QLatin1String(name)));
        };
        const QStringList streets = part("Street");
        const QStringList extended = part("Extended Address");
        const QStringList boxes = part("PO Box");
        const QStringList cities = part("City");
        const QStringList regions = part("Region");
        const QStringList zips = part("Postal Code");
        const QStringList countries = part("Country");
        const QStringList formatted = part("Formatted");
        // One cell can hold several values, so one group can hold several addresses. The longest
        // list sets the number of rounds, and value(k) gives an empty string for the shorter ones.
        qsizetype count = 0;
        for (const QStringList* l :
             {&streets, &extended, &boxes, &cities, &regions, &zips, &countries, &formatted})
            count = qMax(count, l->size());
        for (qsizetype k = 0; k < count; ++k) {
            QStringList lines;
            for (const QString& l : streets.value(k).split(QLatin1Char('\n'))) {
                if (!l.trimmed().isEmpty())
                    lines.append(l.trimmed());
            }
            if (!extended.value(k).isEmpty())
                lines.append(extended.value(k));
            if (!boxes.value(k).isEmpty())
                lines.append(QStringLiteral("PO Box ") + boxes.value(k));
            // The text for the notes, wanted when the fields cannot take the address whole. The
            // program's own formatted text is preferred; without it the parts are joined, and line
            // breaks become commas.
            QString whole = formatted.value(k);
            if (whole.isEmpty()) {
                QStringList shown = lines;
                for (const QStringList* l : {&cities, &regions, &zips, &countries}) {
                    if (!l->value(k).isEmpty())
                        shown.append(l->value(k));
                }
                whole = shown.join(QStringLiteral(", "));
            }
            whole.replace(QLatin1Char('\n'), QStringLiteral(", "));
            bool work = kind == QLatin1String("work") || kind == QLatin1String("business");
            bool home = kind == QLatin1String("home");
            // An address without a label goes to the company fields while they are free and to the
            // home fields after that; a third one finds both taken and is noted.
            if (kind.isEmpty()) {
                work = !companyAddress;
                home = companyAddress;
            }
            bool stateOk = true;
            const QString state = stateCode(regions.value(k), &stateOk);
            // The company has three street lines, the home two.
            const int room = work ? 3 : 2;
            // Covers two cases. With no free set of fields the address is only noted. With too
            // many lines or an unknown state it is noted whole and the fields are filled as far as
            // they go: a home address of three lines puts two into fields and all three into the
            // notes.
            if ((!work && !home) || (work && companyAddress) || (home && homeAddress) ||
                lines.size() > room || !stateOk) {
                if (!whole.isEmpty())
                    notes.append(noteLine(label(QStringLiteral("Address"), kind), whole));
                if ((!work && !home) || (work && companyAddress) || (home && homeAddress))
                    continue;
            }
            // Both lists share one layout: street lines at 0 to 2, then city, state, postal code
            // and country. The empty title at 2 stands for the third line the home address does
            // not have.
            const QStringList titles = work ? QStringList{QStringLiteral("Company Address"),
                                                          QStringLiteral("Company Address 2"),
                                                          QStringLiteral("Company Address 3"),
                                                          QStringLiteral("Company City"),
                                                          QStringLiteral("Company State"),
                                                          QStringLiteral("Co Zip Code"),
                                                          QStringLiteral("Country")}
                                            : QStringList{QStringLiteral("Home Address"),
                                                          QStringLiteral("Home Address 2"),
                                                          QString(),
                                                          QStringLiteral("Home City"),
                                                          QStringLiteral("Home State"),
                                                          QStringLiteral("Hm Zip Code"),
                                                          QStringLiteral("Home Country")};
            (work ? companyAddress : homeAddress) = true;
            for (int i = 0; i < 3 && i < lines.size(); ++i) {
                if (!titles[i].isEmpty())
                    out.insert(titles[i], lines[i]);
            }
            // A plain insert is enough, because the flags admit one address for each set. Empty
            // parts do no harm, as an empty value counts as absent later on.
            out.insert(titles[3], cities.value(k));
            out.insert(titles[4], state);
            out.insert(titles[5], zips.value(k));
            out.insert(titles[6], countries.value(k));
        }
    }
    for (int n = 1; exists(QStringLiteral("Event"), n); ++n) {
        const QString kind = type(QStringLiteral("Event"), n);
        for (const QString& v : all(QStringLiteral("Event %1 - Value").arg(n))) {
            // Events other than an anniversary have no field here, and neither has an anniversary
            // whose date is unreadable or empty; the note keeps the text as it was written.
            bool ok = false;
            const QString date = normaliseDate(v, &ok);
            if (kind == QLatin1String("anniversary") && ok && !date.isEmpty())
                put(QStringLiteral("Anniversary"), date, label(QStringLiteral("Event"), kind));
            else
                notes.append(noteLine(label(QStringLiteral("Event"), kind), v));
        }
    }
    for (int n = 1; exists(QStringLiteral("Relation"), n); ++n) {
        const QString kind = type(QStringLiteral("Relation"), n);
        for (const QString& v : all(QStringLiteral("Relation %1 - Value").arg(n))) {
            if (kind == QLatin1String("spouse"))
                put(QStringLiteral("Spouse Name"), v, label(QStringLiteral("Relation"), kind));
            else
                notes.append(noteLine(label(QStringLiteral("Relation"), kind), v));
        }
    }
    // The two columns belong to different forms of the export; the one that is absent adds an
    // empty list.
    QStringList labels = all(QStringLiteral("Labels"));
    labels += all(QStringLiteral("Group Membership"));
    QStringList rest;
    for (const QString& l : labels) {
        // The groups every contact of an account is in say nothing of the person.
        if (l.compare(QLatin1String("myContacts"), Qt::CaseInsensitive) == 0 ||
            l.compare(QLatin1String("My Contacts"), Qt::CaseInsensitive) == 0 ||
            l.compare(QLatin1String("starred"), Qt::CaseInsensitive) == 0)
            continue;
        // The first label left becomes the category and the others share one note line: "Clients
        // ::: myContacts ::: Golf" gives Clients, and Golf in the notes.
        if (out.value(QStringLiteral("Category")).isEmpty())
            out.insert(QStringLiteral("Category"), l);
        else
            rest.append(l);
    }
    if (!rest.isEmpty())
        notes.append(noteLine(QStringLiteral("Labels"), rest.join(QStringLiteral(", "))));
}

// Turns one raw row into the cells the fields read, in place: the header's columns first, then the
// added ones. assigned is indexed the same way, added columns included, and a column beyond its
// end counts as unassigned.
void CsvLayout::prepare(QStringList& cells, const QList<bool>& assigned) const
{
    if (m_kind == Kind::Kenby)
        return; // our own columns: each is a field
    const int n = int(m_header.size());
    QStringList notes;
    // Filled in two passes, first with what the rules left over and later with the unassigned
    // columns, so the lines are sorted by column instead of by pass.
    QList<QStringList> columnNotes(n); // kept in column order
    // Cells beyond the header's columns have no name: they keep their place in the notes.
    for (qsizetype i = n; i < cells.size(); ++i) {
        // Has to happen before the resize below cuts these cells off. The number counts from 1:
        // the cell at index 20 is noted as "Column 21".
        if (!cells[i].trimmed().isEmpty())
            notes.append(noteLine(QStringLiteral("Column %1").arg(i + 1), cells[i]));
    }
    while (cells.size() < n)
        cells.append(QString());
    // From here each header column has exactly one cell, which the unchecked indexing further down
    // relies on.
    cells.resize(n);
    auto isAssigned = [&](int c) { return c < assigned.size() && assigned[c]; };

    // All values of each column. Only Google's cells can give more than one; an empty cell gives
    // an empty list for every program.
    QList<QStringList> values;
    values.reserve(n);
    for (const QString& c : cells) {
        if (m_kind == Kind::Google) {
            values.append(googleValues(c));
        } else {
            const QString v = c.trimmed();
            values.append(v.isEmpty() ? QStringList() : QStringList{v});
        }
    }
    // The next loop cuts each cell down to its first value, while the notes for unassigned columns
    // need the full text.
    const QStringList original = cells;
    // The first value to a column's field; the others to the notes.
    QList<bool> direct(n, false);
    for (int c = 0; c < n; ++c)
        cells[c] = values[c].value(0);
    for (const Direct& d : m_direct) {
        direct[d.column] = true;
        QString& c = cells[d.column];
        // Collects what the field cannot hold: further values, and the original text wherever
        // cleaning shortens or refuses it.
        QStringList more = values[d.column].mid(1);
        const QString& label = m_header[d.column];
        bool ok = true;
        switch (d.clean) {
        case Clean::Plain:
            break;
        case Clean::DateText: {
            // An unreadable date leaves the field empty and moves its text to the leftovers.
            const QString date = normaliseDate(c, &ok);
            if (!ok)
                more.prepend(c);
            c = date;
            break;
        }
        case Clean::State: {
            const QString code = stateCode(c, &ok);
            if (!ok)
                more.prepend(c);
            c = code;
            break;
        }
        case Clean::Initial:
            // "M." loses only its dot and leaves nothing to note; "Marie" becomes "M" and is kept
            // in full. The copy is needed because remove() changes the string it is called on.
            if (QString(c).remove(QLatin1Char('.')).trimmed().size() > 1)
                more.prepend(c);
            c = c.left(1).toUpper();
            break;
        case Clean::Multi: {
            // "Friends; Golf" puts Friends into the field and leaves Golf over.
            QStringList parts;
            for (const QString& p : c.split(QLatin1Char(';'))) {
                if (!p.trimmed().isEmpty())
                    parts.append(p.trimmed());
            }
            c = parts.value(0);
            more = parts.mid(1) + more;
            break;
        }
        }
        // The leftovers of an unassigned column are not noted here, because its whole text is
        // noted further down and would otherwise appear twice.
        if (isAssigned(d.column)) {
            for (const QString& m : more)
                columnNotes[d.column].append(noteLine(label, m));
        }
    }

    QHash<QString, QString> out;
    QStringList derived;
    derive(values, out, derived);
    QString memo;
    for (int c = 0; c < n; ++c) {
        // The contact's own notes begin the memo, without a heading, whether or not the column is
        // assigned.
        if (m_header[c].compare(QLatin1String("Notes"), Qt::CaseInsensitive) == 0) {
            memo = values[c].join(QLatin1Char('\n'));
            continue;
        }
        // Passes over columns whose text already has a place or says nothing: assigned, read by
        // derive(), empty, filler or a repeated name.
        if (isAssigned(c) || m_consumed.value(c) || original[c].trimmed().isEmpty() ||
            isFiller(c, original[c].trimmed()) || isDisplayName(c, values))
            continue;
        // Takes the untouched text, so several values stay together as the file has them.
        columnNotes[c].append(noteLine(m_header[c], original[c].trimmed()));
    }
    // The notes follow a fixed order: surplus cells, the header's columns, what derive() left
    // over, then derived values without an assigned field.
    for (const QStringList& l : columnNotes)
        notes += l;
    notes += derived;
    for (int j = 0; j < m_added.size(); ++j) {
        const QString& title = m_addedTargets[j];
        if (title == QLatin1String("General Notes"))
            continue;
        const QString v = out.value(title);
        // A derived value is placed in its added cell below, but nothing reads that cell into a
        // field when the column is unassigned; the note saves the value.
        if (!v.isEmpty() && !isAssigned(n + j))
            notes.append(noteLine(title, v));
    }
    if (!notes.isEmpty()) {
        if (!memo.isEmpty())
            memo += QLatin1Char('\n');
        memo += notes.join(QLatin1Char('\n'));
    }
    // Same order as in addColumn(), so the cell at n + j is the one its proposal names. General
    // Notes gets the memo, which has to be complete by now.
    for (int j = 0; j < m_added.size(); ++j) {
        const QString& title = m_addedTargets[j];
        cells.append(title == QLatin1String("General Notes") ? memo : out.value(title));
    }
}

} // namespace kenby
