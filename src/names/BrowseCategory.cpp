/*
 * Lists the categories in key order, both as a window for maintaining them and as a lookup that
 * hands one back to a calling form. The constructor sets up the list and its buttons for either
 * use, and the request decides which. Insert, Change and Delete all go through update to the
 * category form, while select runs the window as a lookup. The check in exists needs no window and
 * reads the database directly.
 */
#include "names/BrowseCategory.h"

#include "context/AppContext.h"
#include "context/ProcedureRegistry.h"
#include "names/UpdateCategory.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kenby {

namespace {

// Registers the window under its name during static initialisation; the factory leaves the request
// and parent at their defaults.
const ProcedureRegistrar registrar("BrowseCategory", [](AppContext& ctx) -> QWidget* {
    return new BrowseCategory(ctx);
});

} // namespace

BrowseCategory::BrowseCategory(AppContext& ctx, Request request, QWidget* parent)
    : BrowseWindow(ctx, QStringLiteral("BrowseCategory"), request, parent)
{
    setWindowTitle(QStringLiteral("Categories"));
    setDialogSize(155, 155);
    // The lookup opens over the form that called it, placed on the screen; the child window
    // keeps its place inside the frame under "BrowseCategory". One must not open at the other's.
    if (request == Request::Select)
        setPlacementSection(QStringLiteral("BrowseCategory:Select"));

    BrowseList* l = list();
    l->setView({&Category::table(), Schema::key(QStringLiteral("CAT:KeyCategory"))});
    l->setFormat(QStringLiteral("80L(2)|M~Category~L(2)@s25@"));
    l->setLocator(Locator::Kind::Step, QStringLiteral("Category"));
    l->setStatusTip(QStringLiteral("Browsing Categories"));
    l->setToolTip(
        QStringLiteral("This Browse allow for selecting\n and Maintaining Category Data"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(addCommandButton(
        BrowseCommand::Insert, QStringLiteral("Insert:2"), QStringLiteral("&Insert"),
        [this] { update(Request::Insert); }, false));
    bar->addWidget(addCommandButton(
        BrowseCommand::Change, QStringLiteral("Change:2"), QStringLiteral("&Change"),
        [this] { update(Request::Change); }, false));
    bar->addWidget(addCommandButton(
        BrowseCommand::Delete, QStringLiteral("Delete:2"), QStringLiteral("&Delete"),
        [this] { update(Request::Delete); }, false));
    // The stretch keeps the three editing buttons at the left and pushes Select and Close to the
    // right edge.
    bar->addStretch();
    QPushButton* select = addCommandButton(
        BrowseCommand::Select, QStringLiteral("Select"), {}, [this] { selectCurrent(); },
        selecting());
    select->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    select->setStatusTip(QStringLiteral("Category"));
    select->setToolTip(QStringLiteral("Select a Category for this Record"));
    bar->addWidget(select);
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("Close"));
    close->setAutoDefault(false);
    close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    close->setStatusTip(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Close This Window"));
    connect(close, &QPushButton::clicked, this, &BrowseWindow::closeWindow);
    bar->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(l, 1);
    layout->addLayout(bar);

    // The first load waits until the view, format and locator are set, as it depends on the table
    // and key chosen above.
    l->reload();
}

Response BrowseCategory::select(AppContext& ctx, Category& buffer, QWidget* parent)
{
    BrowseCategory window(ctx, Request::Select, parent);
    // Opens the list at the category the caller already has; with an empty one there is nothing to
    // look for.
    if (!buffer.Category.isEmpty())
        window.list()->locate(QStringLiteral("Category"), buffer.Category);
    return window.selectInto(buffer);
}

bool BrowseCategory::exists(AppContext& ctx, const QString& name)
{
    // The name is converted to a 25-character text first, so the test for emptiness and the key
    // lookup use the same value. An empty name gives false without a read.
    const Text<25> typed(name);
    return !typed.isEmpty() &&
           ctx.db
               .fetchByKey<Category>(*Schema::key(QStringLiteral("CAT:KeyCategory")), {typed.str()})
               .has_value();
}

void BrowseCategory::update(Request request)
{
    // The list supplies the record buffer and the form works on it, with this window as its
    // parent.
    list()->callForm<Category>(request, [this](Request r, Category& buffer) {
        return UpdateCategory::call(context(), r, buffer, this);
    });
}

} // namespace kenby
