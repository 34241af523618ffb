#include "names/UpdateCategory.h"

#include "widgets/DialogUnits.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace kenby {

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

    const DialogUnits du(font());
    auto* sheet = new QTabWidget(this);
    sheet->setGeometry(du.rect(4, 4, 165, 48));
    auto* tab = new QWidget;
    sheet->addTab(tab, QStringLiteral("Category"));
    auto* prompt = new QLabel(QStringLiteral("Category"), tab);
    prompt->setGeometry(du.rect(8, 12, 36, 10));
    m_entry = new QLineEdit(tab);
    m_entry->setObjectName(QStringLiteral("CAT:Category"));
    m_entry->setGeometry(du.rect(46, 10, 104, 12));
    prompt->setBuddy(m_entry);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setGeometry(du.rect(76, 56, 45, 14));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setGeometry(du.rect(124, 56, 45, 14));
    setOkCancel(ok, cancel);

    fields().bind(m_entry, buffer().Category);
    fields().load();
    m_entry->setFocus();
}

Response UpdateCategory::call(AppContext& ctx, Request request, Category& buffer, QWidget* parent)
{
    if (request == Request::Delete)
        return deleteRecord(ctx, buffer);
    UpdateCategory form(ctx, request, buffer, parent);
    return form.run();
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
