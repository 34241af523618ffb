/*
 * Builds a tabbed form that sets two people side by side and turns the choices made there into one
 * record. The constructor fills the tabs through addRows() and addMemo(), which append a Choice to
 * m_choices for each field; merged() later walks that list to pick the values, and save() works
 * out the derived fields and hands the result to PeopleMerge::merge(). Throughout, a side is 1 for
 * the left person and 2 for the right, which is also the radio's id in its group, while m_people
 * is indexed by side minus one. Id 3 exists only for the memos and means both texts.
 */
#include "names/MergePeople.h"

#include "context/AppContext.h"
#include "data/Derived.h"
#include "data/Schema.h"
#include "platform/Clock.h"
#include "platform/Picture.h"
#include "platform/Prompter.h"
#include "platform/StandardMessages.h"
#include "widgets/FormLayout.h"
#include "widgets/Resources.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>

namespace kenby {

namespace {

const QString kProcedure = QStringLiteral("MergePeople");

// The rows of each tab: field and prompt. Derived fields (full name, address lines, days of the
// year, the update stamp) are worked out again from the chosen ones.
const QList<QPair<const char*, const char*>> kNameRows{
    {"NamePrefix", "Prefix:"},    {"FirstName", "First Name:"},
    {"MiddleIntial", "Initial:"}, {"LastName", "Last Name:"},
    {"NameSuffix", "Suffix:"},    {"Title", "Title:"},
    {"CompanyName", "Company:"},  {"CoDepartment", "Department:"},
    {"Category", "Category:"},    {"SpouseName", "Spouse Name:"},
    {"Birthday", "Birthday:"},    {"Anniversary", "Anniversary:"},
};
const QList<QPair<const char*, const char*>> kPhoneRows{
    {"OfficePhone", "Office Phone:"}, {"OfficeExtn", "Extn:"},
    {"OfficeFax", "Office Fax:"},     {"MobilePhone", "Mobile Phone:"},
    {"HomePhone", "Home Phone:"},     {"EmailAddress", "Email Address:"},
    {"Email2", "Alt. Email / Web:"},  {"NextCall", "Next Call:"},
    {"NextCallTime", "Call Time:"},   {"CallPurpose", "Call Purpose:"},
};
const QList<QPair<const char*, const char*>> kCompanyRows{
    {"CompanyAddress", "Address:"},    {"CompanyAddress2", "Address 2:"},
    {"CompanyAddress3", "Address 3:"}, {"CompanyCity", "City:"},
    {"CompanyState", "State:"},        {"CompanyZipCode", "Zip Code:"},
    {"Country", "Country:"},           {"DefaultAddress", "Default Address:"},
};
const QList<QPair<const char*, const char*>> kHomeRows{
    {"HomeAddress", "Address:"}, {"HomeAddress2", "Address 2:"}, {"HomeCity", "City:"},
    {"HomeState", "State:"},     {"HomeZipCode", "Zip Code:"},   {"HmCountry", "Country:"},
};

// Where the rows stand on a tab, in dialog units.
constexpr int kPromptX = 4, kPromptWidth = 62;
// The left column runs from 68 to 192 and the right one from 200 to 324, which leaves a gap of 8
// between them and stays inside the sheet's width of 334.
constexpr int kLeftX = 68, kRightX = 200, kValueWidth = 124;
// The longest tab has twelve rows: the last starts at 16 + 11 * 11 = 137 and, being 10 high, ends
// at 147 on a sheet 176 high. A few more rows fit before the sheet must grow.
constexpr int kFirstRowY = 16, kRowHeight = 11;

// The position found in the schema table is used directly as an index into People::fields(), so
// the two must list the fields in the same order.
int fieldIndex(const QString& field)
{
    return People::table().fieldIndex(field);
}

QVariant valueOf(const People& p, int index)
{
    return People::fields()[index].get(p);
}

// The text is for display and for telling whether a side has anything at all: addRows() tests it
// for emptiness when it picks the starting side. Whether two values are equal is decided on the
// raw values instead.
QString shown(const People& p, int index)
{
    const FieldAccess<People>& f = People::fields()[index];
    const QVariant v = f.get(p);
    switch (f.info.type) {
    case FieldType::DateType:
        return Picture::format(v, QStringLiteral("@d2B")).trimmed();
    case FieldType::TimeType:
        return Picture::format(v, QStringLiteral("@t3B")).trimmed();
    default:
        return v.toString();
    }
}

// A radio's caption shows the value as it stands, an access key being no part of it.
QString caption(const QString& value)
{
    if (value.isEmpty())
        return QStringLiteral("(blank)");
    // Line breaks and runs of spaces shrink to one space in the caption only; merged() copies from
    // the record, so the stored value keeps them. "Smith & Co" becomes "Smith && Co", which the
    // radio draws with a single ampersand.
    QString text = value.simplified();
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

QString sideTitle(const People& p)
{
    const QString name = Derived::fullName(p.FirstName, p.MiddleIntial, p.LastName).trimmed();
    return QStringLiteral("No. %1  %2").arg(p.CustomerNumber).arg(name);
}

// The line break counts towards the length: texts of 2500 and 2499 characters make exactly 5000
// and fit kMemoSize, while two of 2500 make 5001 and do not.
QString joined(const QString& a, const QString& b)
{
    return a + QLatin1Char('\n') + b;
}

constexpr int kMemoSize = 5000;

QRect sideAt(int side, int y, int height)
{
    return {side == 1 ? kLeftX : kRightX, y, kValueWidth, height};
}

// One control of the form, named as tests and screen readers find it, at its place in dialog
// units: a text, a radio (flags Radio) or a memo box (entry Memo).
QWidget* makeControl(QWidget* page, const QString& name, const QString& text, QRect at,
                     unsigned flags = 0, const QString& tip = {}, FormEntry entry = FormEntry::None,
                     const QString& spoken = {})
{
    const QByteArray objectName = name.toLatin1();
    const QString none;
    return FormBuilder::make(
        page, {objectName.constData(), text, at, tip, entry, flags, {}, spoken, none}, {});
}

} // namespace

MergePeople::MergePeople(AppContext& ctx, const People& first, const People& second,
                         QWidget* parent)
    : FormDialog(ctx, kProcedure, Request::Change, parent)
    , m_people{first, second}
{
    setWindowTitle(QStringLiteral("Merge People"));
    setWindowIcon(Resources::icon(QStringLiteral("names")));
    setDialogSize(340, 236);
    QWidget* page = windowPage();

    makeControl(page, QStringLiteral("KeepPrompt"), QStringLiteral("Keep the number of:"),
                {4, 6, 64, 10});
    m_keep = new QButtonGroup(this);
    for (int side = 1; side <= 2; ++side) {
        const QString tip = QStringLiteral("The merged person keeps this number; the other is "
                                           "deleted once its phones, calls and memberships moved");
        auto* radio = static_cast<QRadioButton*>(
            makeControl(page, QStringLiteral("KEEP:%1").arg(side),
                        caption(sideTitle(m_people[side - 1])), sideAt(side, 5, 11), Radio, tip));
        QFont bold = radio->font();
        bold.setBold(true);
        radio->setFont(bold);
        // The id is the side itself, so keptSide() can return checkedId() without translating it.
        m_keep->addButton(radio, side);
    }
    // One button is checked from the start and an exclusive group does not let the user clear it,
    // so keptSide() gives 1 or 2 and the index made from it stays within m_people.
    m_keep->button(1)->setChecked(true);
    const QString hint = QStringLiteral(
        "Choose in each row the value that stays. The other person's extra phones, call log "
        "and mailing lists move to the merged one.");
    makeControl(page, QStringLiteral("Hint"), hint, {4, 18, 332, 18});
    findChild<QLabel*>(QStringLiteral("Hint"))->setWordWrap(true);

    QTabWidget* sheet = addSheet({3, 38, 334, 176});
    addRows(addPage(sheet, QStringLiteral("Name")), kNameRows);
    addRows(addPage(sheet, QStringLiteral("Phones")), kPhoneRows);
    addRows(addPage(sheet, QStringLiteral("Company Address")), kCompanyRows);
    addRows(addPage(sheet, QStringLiteral("Home Address")), kHomeRows);
    QWidget* memos = addPage(sheet, QStringLiteral("Memo"));
    addMemo(memos, "Memo", "Memo:", 4);
    addMemo(memos, "Notes", "Comments:", 74);
    addOkCancel({228, 218, 50, 14}, {284, 218, 50, 14},
                QStringLiteral("Merge the two into the one whose number is kept"),
                QStringLiteral("Leave both people as they are"));
    fields().load();
}

// Makes the prompt and an empty group for one field. The caller still has to add the radios and
// append the result to m_choices; a field not appended there is ignored by merged() and keeps the
// kept person's value.
MergePeople::Choice MergePeople::addChoice(QWidget* page, const char* field, const char* prompt,
                                           int y)
{
    Choice c;
    c.field = QString::fromLatin1(field);
    c.index = fieldIndex(c.field);
    // A field name in the row tables must be spelled as the schema has it. The assertion stops a
    // mistyped one in debug builds, before the index is used on People::fields().
    Q_ASSERT(c.index >= 0);
    c.group = new QButtonGroup(this);
    makeControl(page, QStringLiteral("Prompt:") + c.field, QString::fromLatin1(prompt),
                {kPromptX, y + 1, kPromptWidth, 10});
    return c;
}

void MergePeople::addRows(QWidget* page, const QList<QPair<const char*, const char*>>& rows)
{
    // These headings have the same object names on every tab filled here, so a search for one must
    // start from its page rather than from the dialog.
    for (int side = 1; side <= 2; ++side)
        makeControl(page, QStringLiteral("Side:%1").arg(side), sideTitle(m_people[side - 1]),
                    sideAt(side, 4, 9), Bold);
    int y = kFirstRowY;
    for (const auto& [field, prompt] : rows) {
        Choice c = addChoice(page, field, prompt, y);
        const QString spoken = FormBuilder::spokenName(QString::fromLatin1(prompt));
        const QString a = shown(m_people[0], c.index);
        const QString b = shown(m_people[1], c.index);
        // Raw values are compared, so two that differ but look alike once formatted can still be
        // chosen between.
        const bool same = valueOf(m_people[0], c.index) == valueOf(m_people[1], c.index);
        for (int side = 1; side <= 2; ++side) {
            const QString& value = side == 1 ? a : b;
            QWidget* radio =
                makeControl(page, QStringLiteral("%1:%2").arg(c.field).arg(side), caption(value),
                            sideAt(side, y, 10), Radio, value, FormEntry::None, spoken);
            radio->setAccessibleName(spoken);
            // With equal values there is nothing to choose. One of the disabled radios is still
            // checked below, so merged() handles the row like any other.
            radio->setEnabled(!same);
            c.group->addButton(static_cast<QRadioButton*>(radio), side);
        }
        // The left one's value unless only the right one has any.
        const bool rightOnly = a.isEmpty() && !b.isEmpty();
        // A blank left and a filled right check 2; two filled values, or two blanks, check 1. The
        // user can change this wherever the values differ.
        c.group->button(rightOnly ? 2 : 1)->setChecked(true);
        m_choices.append(c);
        y += kRowHeight;
    }
}

// Lays out one long text as two read-only boxes, each under its own radio, with a third radio for
// keeping both. A block ends 63 units below y, so the one at 4 ends at 67 and leaves room for the
// next at 74.
void MergePeople::addMemo(QWidget* page, const char* field, const char* prompt, int y)
{
    Choice c = addChoice(page, field, prompt, y);
    const QString a = valueOf(m_people[0], c.index).toString();
    const QString b = valueOf(m_people[1], c.index).toString();
    for (int side = 1; side <= 2; ++side) {
        QWidget* radio =
            makeControl(page, QStringLiteral("%1:%2").arg(c.field).arg(side),
                        caption(sideTitle(m_people[side - 1])), sideAt(side, y, 10), Radio);
        c.group->addButton(static_cast<QRadioButton*>(radio), side);
        auto* box = static_cast<QPlainTextEdit*>(makeControl(
            page, QStringLiteral("%1:%2:Text").arg(c.field).arg(side), {}, sideAt(side, y + 11, 52),
            0, {}, FormEntry::Memo, QString::fromLatin1(prompt)));
        box->setReadOnly(true);
        box->setPlainText(side == 1 ? a : b);
    }
    // Both, the left one's first; offered only when both fit in one memo.
    const bool fits = joined(a, b).size() <= kMemoSize;
    const QString tip = fits ? QStringLiteral("Keep both texts, one after the other")
                             : QStringLiteral("Together they are longer than a memo holds");
    QWidget* join = makeControl(page, QStringLiteral("%1:3").arg(c.field), QStringLiteral("&Both"),
                                {kPromptX, y + 13, kPromptWidth, 10}, Radio, tip);
    c.group->addButton(static_cast<QRadioButton*>(join), 3);
    const bool same = a == b;
    for (QAbstractButton* button : c.group->buttons())
        button->setEnabled(!same);
    // This must follow the loop, which has just enabled all three radios alike: joining has
    // stricter conditions than choosing one side.
    join->setEnabled(!same && !a.isEmpty() && !b.isEmpty() && fits);
    // The start is the choice that loses least: the right text if it is the only one, both if they
    // can be joined, otherwise the left. With 3000 and 2500 characters the joined text would be
    // 5501, so the left is checked and the right is dropped unless the user picks it.
    int side = 1;
    if (a.isEmpty() && !b.isEmpty())
        side = 2;
    else if (join->isEnabled())
        side = 3;
    c.group->button(side)->setChecked(true);
    m_choices.append(c);
}

Response MergePeople::run(AppContext& ctx, const People& first, const People& second,
                          QWidget* parent, PeopleMerge::Result* result)
{
    MergePeople form(ctx, first, second, parent);
    // The base class is named because the static run() of this class hides the inherited one.
    const Response response = form.FormDialog::run();
    // The result is copied out before the form is destroyed on return. The pointer may be null
    // when the caller needs only the response.
    if (result)
        *result = form.result();
    return response;
}

int MergePeople::keptSide() const
{
    return m_keep->checkedId();
}

// A side without a button, anything but 1 or 2, leaves the current choice as it was.
void MergePeople::setKeptSide(int side)
{
    if (QAbstractButton* b = m_keep->button(side))
        b->setChecked(true);
}

// Answers 1, 2 or, for a memo, 3 for both; 0 means the form has no row for that field.
int MergePeople::choice(const QString& field) const
{
    for (const Choice& c : m_choices)
        if (c.field == field)
            return c.group->checkedId();
    return 0;
}

// A request the user could not make by hand is ignored without notice: an unknown field, a side
// without a button, or a disabled radio, such as a row with equal values or a join that is too
// long.
void MergePeople::choose(const QString& field, int side)
{
    for (const Choice& c : m_choices)
        if (c.field == field)
            if (QAbstractButton* b = c.group->button(side); b && b->isEnabled())
                b->setChecked(true);
}

// Starts from the kept person, so whatever has no row, the customer number among them, stays that
// person's. Each choice then applies regardless of who is kept: keeping side 2 with LastName on
// side 1 gives the second number with the first last name.
People MergePeople::merged() const
{
    const int kept = keptSide() - 1;
    People out = m_people[kept];
    const auto& fields = People::fields();
    for (const Choice& c : m_choices) {
        const int side = c.group->checkedId();
        const FieldAccess<People>& f = fields[c.index];
        // The left text comes first even when the right person is the one kept.
        if (side == 3)
            f.set(out, joined(f.get(m_people[0]).toString(), f.get(m_people[1]).toString()));
        else if (side == 1 || side == 2)
            f.set(out, f.get(m_people[side - 1]));
    }
    return out;
}

FormDialog::SaveResult MergePeople::save()
{
    const int kept = keptSide() - 1;
    // The derived fields are worked out on the merged copy, since its parts may come from both
    // people and neither one's old full name need fit. The records in m_people stay as they were
    // read.
    People p = merged();
    const Date today = context().clock.today();
    Derived::daysOfYear(p, Dates::fromMdy(1, 1, Dates::year(today)));
    Derived::stamp(p, today, context().clock.now());
    Derived::names(p);
    // The order of the arguments matters: the kept person as read, the same person with the merged
    // values, then the one who goes.
    m_result = PeopleMerge::merge(context().db, m_people[kept], p, m_people[1 - kept]);
    if (m_result.ok)
        return SaveResult::Saved;
    if (m_result.changedElsewhere) {
        // The choices were made on what no longer stands: the list behind reads both again.
        context().prompter.inform(
            QStringLiteral("Record Was Not Updated"),
            QStringLiteral("One of the two people was changed by another station since it was "
                           "read. Nothing was merged: look at them again as they are now."));
        return SaveResult::CloseWithoutSaving;
    }
    context().prompter.ask(
        StandardMessages::recordNotUpdated(m_result.error, QStringLiteral("People")));
    return SaveResult::Stay;
}

} // namespace kenby
