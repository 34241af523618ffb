/*
 * Edits one mailing list record in a modal form, for insert, change and delete alike. The
 * constructor readies the buffer, builds the controls bound to its fields and loads them. Then
 * call runs the form, and save either deletes the record or checks the name and writes the buffer.
 * The result that save returns decides whether the form closes.
 */
#include "lists/UpdateListName.h"

#include "platform/Clock.h"
#include "widgets/FormBuilder.h"
#include "widgets/Resources.h"

#include <QLineEdit>

namespace kenby {

namespace {

const FormControl<List> kListName[] = {
    {.name = "LIS:ListName",
     .prompt = "&Name:",
     .at = {56, 10, 104, 12},
     .tip = "Mailing List Name",
     .field = Field::text(&List::ListName),
     .flags = Ditto},
    {.name = "LIS:Description",
     .prompt = "&Description:",
     .at = {56, 26, 200, 12},
     .tip = "Description of Mailing List",
     .field = Field::text(&List::Description),
     .flags = Ditto},
    {.name = "LIS:DateAdded",
     .prompt = "&Created:",
     .at = {56, 42, 60, 12},
     .tip = "Date this Mailing List was Created",
     .field = Field::number(&List::DateAdded, "@d2"),
     .flags = Ditto},
};

} // namespace

UpdateListName::UpdateListName(AppContext& ctx, Request request, List& list, QWidget* parent)
    : FormRecord(ctx, QStringLiteral("UpdateListName"), request, list, parent)
{
    // Whatever the caller left in the buffer is dropped for a new list. Marking the record as read
    // comes after the date is set, so the dated, otherwise empty list is the form's starting
    // point.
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

    QWidget* page = addPage(addSheet({4, 4, 304, 84}), QStringLiteral("&List Name "));
    // Prompts start at 8 and are 46 wide, so they end at 54, two units short of the fields at 56.
    addControls<List>(page, buffer(), kListName, {.x = 8, .width = 46, .dy = 2, .height = 10});
    addOkCancel({214, 93, 45, 14}, {263, 93, 45, 14});
    // Controls are found by the names given in kListName, so a name changed there must be changed
    // here too.
    m_name = control<QLineEdit>(QStringLiteral("LIS:ListName"));
    m_name->setStatusTip(QStringLiteral("List Name"));
    control<QLineEdit>(QStringLiteral("LIS:Description"))
        ->setStatusTip(QStringLiteral("Description "));
    control<QLineEdit>(QStringLiteral("LIS:DateAdded"))
        ->setStatusTip(QStringLiteral("Date Created"));
    // Loading has to follow both the priming and the adding of controls, or a new list would not
    // show today's date.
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
    if (request() == Request::Delete) {
        // The caption has cautioned already: no second question. Members go with the list.
        const auto status = Relations::remove(context().db, asRead(), false, context().prompter);
        // A failed delete closes the form without reporting a save; any status other than these
        // two leaves it open.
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
