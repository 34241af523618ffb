/*
 * Edits one membership, which ties a person to a mailing list by the person's last name, first
 * name and number and by the list's name. The buffer holds those keys, while m_person holds the
 * person record they lead to. After each change of keys refresh has to run, since it fills
 * m_person and the two read-only fields, and save relies on m_person to tell whether a person was
 * chosen. Picking a person goes through lookupPerson, which changes the buffer only when the
 * selection is completed.
 */
#include "lists/UpdateMembers.h"

#include "data/Schema.h"
#include "lists/SelectListMembers.h"
#include "platform/Clock.h"
#include "widgets/FormBuilder.h"
#include "widgets/Resources.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <tuple>

namespace kenby {

namespace {

// The form has no tabs: its controls stand in the window.
const FormControl<Members> kMember[] = {
    {.name = "MEM:ListName",
     .prompt = "Mailing List:",
     .at = {58, 6, 104, 12},
     .tip = "This Mailing List membership will be\nupdated (i.e., add or replace a name in\nthe "
            "List identified above) ",
     .field = Field::text(&Members::ListName),
     .flags = Ditto},
    {.name = "CallLookup",
     .prompt = "Add Name",
     .at = {168, 5, 50, 14},
     .tip = "Press this button to to Add or Replace \na name in this Mailing List",
     .flags = Button},
    {.name = "MEM:CustomerNum",
     .at = {58, 6, 40, 12},
     .tip = "Unique Number",
     .field = Field::number(&Members::CustomerNum, "@n14"),
     .flags = Hidden},
    {.name = "MEM:DateAdded",
     .prompt = "Date Added:",
     .at = {58, 56, 60, 12},
     .field = Field::number(&Members::DateAdded, "@d2"),
     .flags = Ditto},
};

// A field of the person, shown for reading only.
QLineEdit* showOnly(QWidget* page, const QString& name, const QString& status, int length)
{
    auto* edit = new QLineEdit(page);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    // Without focus the field is passed over by Tab, as nothing can be typed in it.
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setMaxLength(length);
    edit->setStatusTip(status);
    return edit;
}

} // namespace

UpdateMembers::UpdateMembers(AppContext& ctx, Request request, Members& member, QWidget* parent)
    : FormRecord(ctx, QStringLiteral("UpdateMembers"), request, member, parent)
{
    if (request == Request::Insert) {
        // Only the list name is carried over from the caller's buffer. A person left in it from an
        // earlier record would otherwise turn up in the new membership.
        Members primed;
        primed.ListName = buffer().ListName;
        primed.DateAdded = ctx.clock.today();
        buffer() = primed;
        markRead();
    }
    setCaptions(QStringLiteral("Update the Mailing List Members"),
                {{Request::Insert, QStringLiteral("Add a List Member")},
                 {Request::Change, QStringLiteral("Change this List Member")}});
    setWindowIcon(Resources::icon(QStringLiteral("mail")));
    setDialogSize(257, 100);

    QWidget* page = windowPage();
    addControls<Members>(page, buffer(), kMember, {.x = 6, .width = 50, .dy = 2, .height = 10});
    m_listName = control<QLineEdit>(QStringLiteral("MEM:ListName"));
    m_listName->setStatusTip(QStringLiteral("Mailing List"));
    control<QLineEdit>(QStringLiteral("MEM:CustomerNum"))
        ->setStatusTip(QStringLiteral("Unique Number"));
    m_lookup = control<QPushButton>(QStringLiteral("CallLookup"));
    // In a dialog, an auto-default button can be pressed by Enter, which would open the lookup
    // instead of confirming the form.
    m_lookup->setAutoDefault(false);
    connect(m_lookup, &QPushButton::clicked, this, &UpdateMembers::lookupPerson);

    m_fullName = showOnly(page, QStringLiteral("PEO:FullName"), QStringLiteral("Last Name"), 58);
    m_company =
        showOnly(page, QStringLiteral("PEO:CompanyName"), QStringLiteral("Company Name"), 40);
    // Each label sits 2 units below the top of its field: for the name at 24 the label is at 26.
    // The name field is 190 wide and ends at 248, inside the window's 257.
    for (auto [edit, prompt, y] : {std::tuple{m_fullName, QStringLiteral("Name:"), 24},
                                   std::tuple{m_company, QStringLiteral("Company:"), 40}}) {
        auto* label = new QLabel(prompt, page);
        label->setBuddy(edit);
        place(label, {6, y + 2, 50, 10});
        place(edit, {58, y, edit == m_fullName ? 190 : 160, 12});
    }
    addOkCancel({158, 80, 45, 14}, {206, 80, 45, 14});
    fields().load();
    // This writes into the name and company fields, so it must come after they are created.
    refresh();
    m_lookup->setFocus();
}

Response UpdateMembers::call(AppContext& ctx, Request request, Members& buffer, QWidget* parent)
{
    // No form is built for a delete, so the checks in save do not apply to it.
    if (request == Request::Delete)
        return deleteRecord(ctx, buffer);
    UpdateMembers form(ctx, request, buffer, parent);
    return form.run();
}

void UpdateMembers::refresh()
{
    const Members& m = buffer();
    // Emptying the person first means that a lookup without a match leaves pos.id at 0, which save
    // refuses, and blanks the fields shown.
    m_person = People{};
    // A membership with no names and number 0 has no person yet, so the database is not asked. One
    // part alone, such as a number of 12 with empty names, is enough to try.
    if (!m.LastName.isEmpty() || !m.FirstName.isEmpty() || m.CustomerNum != 0) {
        if (auto p = context().db.fetchByKey<People>(
                *Schema::key(QStringLiteral("PEO:KeyListMembership")),
                {m.LastName.str(), m.FirstName.str(), m.CustomerNum}))
            m_person = *p;
    }
    m_fullName->setText(m_person.FullName.str());
    m_company->setText(m_person.CompanyName.str());
}

void UpdateMembers::lookupPerson()
{
    // What was typed so far stays when the lookup redisplays the form.
    if (!fields().store())
        return;
    People start;
    start.LastName = buffer().LastName;
    start.FirstName = buffer().FirstName;
    start.CustomerNumber = buffer().CustomerNum;
    start.pos = m_person.pos;
    // The selection works on a separate record, so anything but a completed one leaves the
    // membership's person as it was.
    if (SelectListMembers::select(context(), start, this) == Response::Completed) {
        buffer().LastName = start.LastName;
        buffer().FirstName = start.FirstName;
        buffer().CustomerNum = start.CustomerNumber;
    }
    // The customer number also has a hidden control. Loading brings it in line with the buffer, so
    // that a later store does not put the former number back.
    fields().load();
    refresh();
}

FormDialog::SaveResult UpdateMembers::save()
{
    // A membership stands for a person in a list: without either it would show nowhere.
    if (m_person.pos.id == 0) {
        context().prompter.inform(QStringLiteral("Invalid Entry"),
                                  QStringLiteral("Please press Add Name to choose the person."));
        m_lookup->setFocus();
        return SaveResult::Stay;
    }
    const auto list = context().db.fetchByKey<List>(*Schema::key(QStringLiteral("LIS:KeyListName")),
                                                    {buffer().ListName.str()});
    if (!list) {
        context().prompter.inform(
            QStringLiteral("Invalid Entry"),
            QStringLiteral("There is no mailing list named \"%1\".").arg(buffer().ListName.str()));
        m_listName->setFocus();
        return SaveResult::Stay;
    }
    buffer().ListName = list->ListName; // the list's own spelling, as its members are found by it
    // Names and company are taken from the person as read by refresh. The company is set only
    // here, since the lookup does not copy it; the number needs no copying, being part of the key
    // that found the person.
    buffer().LastName = m_person.LastName;
    buffer().FirstName = m_person.FirstName;
    buffer().CompanyName = m_person.CompanyName;
    return writeBuffer();
}

} // namespace kenby
