#include "lists/UpdateListName.h"

#include "platform/Clock.h"
#include "widgets/DialogUnits.h"
#include "widgets/Resources.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace kenby {

namespace {

QLineEdit* addEntry(QWidget* tab, const DialogUnits& du, const QString& prompt, const QString& name,
                    int y, int width, const QString& status, const QString& tip)
{
    auto* label = new QLabel(prompt, tab);
    label->setGeometry(du.rect(8, y + 2, 46, 10));
    auto* edit = new QLineEdit(tab);
    edit->setObjectName(name);
    edit->setGeometry(du.rect(56, y, width, 12));
    edit->setStatusTip(status);
    edit->setToolTip(tip);
    label->setBuddy(edit);
    return edit;
}

} // namespace

UpdateListName::UpdateListName(AppContext& ctx, Request request, List& list, QWidget* parent)
    : FormRecord(ctx, QStringLiteral("UpdateListName"), request, list, parent)
{
    if (request == Request::Insert) {
        buffer() = List{};
        buffer().DateAdded = ctx.clock.today();
        markRead();
    }
    setCaptions(QStringLiteral("Update the Mailing List"),
                {{Request::Insert, QStringLiteral("Adding a Mailing List")},
                 {Request::Change, QStringLiteral("Changing a Mailing List")},
                 {Request::Delete, QStringLiteral("Delete a Mailing List ** Use Caution **")}});
    setWindowIcon(Resources::icon(QStringLiteral("mail")));
    setDialogSize(312, 112);

    const DialogUnits du(font());
    auto* sheet = new QTabWidget(this);
    sheet->setGeometry(du.rect(4, 4, 304, 84));
    auto* tab = new QWidget;
    sheet->addTab(tab, QStringLiteral("&List Name "));
    m_name = addEntry(tab, du, QStringLiteral("&Name:"), QStringLiteral("LIS:ListName"), 10, 104,
                      QStringLiteral("List Name"), QStringLiteral("Mailing List Name"));
    QLineEdit* description = addEntry(
        tab, du, QStringLiteral("&Description:"), QStringLiteral("LIS:Description"), 26, 200,
        QStringLiteral("Description "), QStringLiteral("Description of Mailing List"));
    QLineEdit* created = addEntry(
        tab, du, QStringLiteral("&Created:"), QStringLiteral("LIS:DateAdded"), 42, 60,
        QStringLiteral("Date Created"), QStringLiteral("Date this Mailing List was Created"));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setGeometry(du.rect(214, 93, 45, 14));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setGeometry(du.rect(263, 93, 45, 14));
    setOkCancel(ok, cancel);

    fields().bind(m_name, buffer().ListName, true);
    fields().bind(description, buffer().Description, true);
    fields().bind(created, buffer().DateAdded, QStringLiteral("@d2"), true);
    fields().load();
    m_name->setFocus();
}

Response UpdateListName::call(AppContext& ctx, Request request, List& buffer, QWidget* parent)
{
    UpdateListName form(ctx, request, buffer, parent);
    return form.run();
}

FormDialog::SaveResult UpdateListName::save()
{
    // The entries show what the refused record holds, so that typing the earlier value back
    // counts as a change.
    const SaveResult result = check();
    if (result == SaveResult::Stay)
        fields().load();
    return result;
}

FormDialog::SaveResult UpdateListName::check()
{
    if (request() == Request::Delete) {
        // The caption has cautioned already: no second question. Members go with the list.
        const auto status = Relations::remove(context().db, asRead(), false, context().prompter);
        switch (status) {
        case Relations::DeleteStatus::Deleted:
            return SaveResult::Saved;
        case Relations::DeleteStatus::Failed:
            return SaveResult::CloseWithoutSaving;
        default:
            return SaveResult::Stay;
        }
    }
    // Members find their list by its name: a list without one could never be told apart.
    if (buffer().ListName.isEmpty()) {
        context().prompter.inform(QStringLiteral("Invalid Entry"),
                                  QStringLiteral("Please type a name for the mailing list."));
        m_name->setFocus();
        return SaveResult::Stay;
    }
    return writeBuffer();
}

void UpdateListName::showEvent(QShowEvent* event)
{
    FormRecord::showEvent(event);
    // The list about to be deleted is shown as it stands; what is typed would not be kept.
    if (request() == Request::Delete)
        fields().setReadOnly(true);
}

} // namespace kenby
