#include "names/UpdateCategory.h"

#include <QLineEdit>

namespace kenby {

namespace {

const FormControl<Category> kCategoryTab[] = {
    {.name = "CAT:Category",
     .prompt = "Category",
     .at = {46, 10, 104, 12},
     .field = Field::text(&Category::Category),
     .promptAt = {8, 12, 36, 10}},
};

} // namespace

UpdateCategory::UpdateCategory(AppContext& ctx, Request request, Category& category,
                               QWidget* parent)
    : FormRecord(ctx, QStringLiteral("UpdateCategory"), request, category, parent)
{
    if (request == Request::Insert) {
        buffer() = Category{};
        markRead();
    }
    setCaptions(QStringLiteral("Update the Category File"),
                {{Request::Insert, QStringLiteral("Adding a New Category")},
                 {Request::Change, QStringLiteral("Changing a Category")}});
    setDialogSize(173, 74);

    QWidget* tab = addPage(addSheet({4, 4, 165, 48}), QStringLiteral("Category"));
    addControls<Category>(tab, buffer(), kCategoryTab);
    addOkCancel({76, 56, 45, 14}, {124, 56, 45, 14});
    m_entry = control<QLineEdit>(QStringLiteral("CAT:Category"));

    fields().load();
    m_entry->setFocus();
}

Response UpdateCategory::call(AppContext& ctx, Request request, Category& buffer, QWidget* parent)
{
    return runForm<UpdateCategory>(ctx, request, buffer, parent);
}

FormDialog::SaveResult UpdateCategory::save()
{
    // A category is known only by its name: an empty one would not show in any list, and
    // renaming one to nothing would empty the category of every person who has it.
    if (buffer().Category.isEmpty()) {
        context().prompter.inform(QStringLiteral("Invalid Entry"),
                                  QStringLiteral("Please type a name for the category."));
        m_entry->setFocus();
        return SaveResult::Stay;
    }
    return writeBuffer();
}

} // namespace kenby
