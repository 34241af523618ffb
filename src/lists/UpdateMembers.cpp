#include "lists/UpdateMembers.h"

#include "data/Schema.h"
#include "lists/SelectListMembers.h"
#include "platform/Clock.h"
#include "widgets/DialogUnits.h"
#include "widgets/Resources.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kenby {

namespace {

QLineEdit* addEntry(QWidget* form, const DialogUnits& du, const QString& prompt,
                    const QString& name, int y, int width, const QString& status)
{
    auto* label = new QLabel(prompt, form);
    label->setGeometry(du.rect(6, y + 2, 50, 10));
    auto* edit = new QLineEdit(form);
    edit->setObjectName(name);
    edit->setGeometry(du.rect(58, y, width, 12));
    edit->setStatusTip(status);
    label->setBuddy(edit);
    return edit;
}

// A field of the person shown for reading only.
void showOnly(QLineEdit* edit)
{
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
}

} // namespace

UpdateMembers::UpdateMembers(AppContext& ctx, Request request, Members& member, QWidget* parent)
    : FormRecord(ctx, QStringLiteral("UpdateMembers"), request, member, parent)
{
    if (request == Request::Insert) {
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

    const DialogUnits du(font());
    m_listName = addEntry(this, du, QStringLiteral("Mailing List:"), QStringLiteral("MEM:ListName"),
                          6, 104, QStringLiteral("Mailing List"));
    m_listName->setToolTip(QStringLiteral("This Mailing List membership will be\nupdated (i.e., "
                                          "add or replace a name in\nthe List identified above) "));
    m_lookup = new QPushButton(QStringLiteral("Add Name"), this);
    m_lookup->setObjectName(QStringLiteral("CallLookup"));
    m_lookup->setGeometry(du.rect(168, 5, 50, 14));
    m_lookup->setAutoDefault(false);
    m_lookup->setToolTip(
        QStringLiteral("Press this button to to Add or Replace \na name in this Mailing List"));
    connect(m_lookup, &QPushButton::clicked, this, &UpdateMembers::lookupPerson);

    auto* number = new QLineEdit(this);
    number->setObjectName(QStringLiteral("MEM:CustomerNum"));
    number->setStatusTip(QStringLiteral("Unique Number"));
    number->setToolTip(QStringLiteral("Unique Number"));
    number->hide();

    m_fullName = addEntry(this, du, QStringLiteral("Name:"), QStringLiteral("PEO:FullName"), 24,
                          190, QStringLiteral("Last Name"));
    m_fullName->setMaxLength(58);
    showOnly(m_fullName);
    m_company = addEntry(this, du, QStringLiteral("Company:"), QStringLiteral("PEO:CompanyName"),
                         40, 160, QStringLiteral("Company Name"));
    m_company->setMaxLength(40);
    showOnly(m_company);
    QLineEdit* added = addEntry(this, du, QStringLiteral("Date Added:"),
                                QStringLiteral("MEM:DateAdded"), 56, 60, QString());

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setGeometry(du.rect(158, 80, 45, 14));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setGeometry(du.rect(206, 80, 45, 14));
    setOkCancel(ok, cancel);

    fields().bind(m_listName, buffer().ListName, true);
    fields().bind(number, buffer().CustomerNum, QStringLiteral("@n14"));
    fields().bind(added, buffer().DateAdded, QStringLiteral("@d2"), true);
    fields().load();
    refresh();
    m_lookup->setFocus();
}

Response UpdateMembers::call(AppContext& ctx, Request request, Members& buffer, QWidget* parent)
{
    if (request == Request::Delete)
        return deleteRecord(ctx, buffer);
    UpdateMembers form(ctx, request, buffer, parent);
    return form.run();
}

void UpdateMembers::refresh()
{
    const Members& m = buffer();
    m_person = People{};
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
    if (SelectListMembers::select(context(), start, this) == Response::Completed) {
        buffer().LastName = start.LastName;
        buffer().FirstName = start.FirstName;
        buffer().CustomerNum = start.CustomerNumber;
    }
    fields().load();
    refresh();
}

FormDialog::SaveResult UpdateMembers::save()
{
    // The entries show what the refused record holds, so that typing the earlier value back
    // counts as a change.
    const SaveResult result = check();
    if (result == SaveResult::Stay)
        fields().load();
    return result;
}

FormDialog::SaveResult UpdateMembers::check()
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
    buffer().LastName = m_person.LastName;
    buffer().FirstName = m_person.FirstName;
    buffer().CompanyName = m_person.CompanyName;
    return writeBuffer();
}

} // namespace kenby
