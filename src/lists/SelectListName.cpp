/*
 * Sets up a pick list of mailing lists over BrowseWindow's own list and runs it for a caller. The
 * constructor configures that list, puts it on a tab sheet with the buttons below and reads it
 * last; select() then moves to the buffer's list name and leaves the choice to selectInto().
 */
#include "lists/SelectListName.h"

#include "context/AppContext.h"
#include "widgets/Resources.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kenby {

SelectListName::SelectListName(AppContext& ctx, QWidget* parent)
    : BrowseWindow(ctx, QStringLiteral("SelectListName"), Request::Select, parent)
{
    setWindowTitle(QStringLiteral("Select a Mailing List "));
    setWindowIcon(Resources::icon(QStringLiteral("mail")));
    setDialogSize(248, 191);

    BrowseList* l = list();
    // Neither a field list nor a record filler is given here; the columns come from the format
    // alone.
    l->setView({&List::table(), Schema::key(QStringLiteral("LIS:KeyListName"))});
    l->setFormat(QStringLiteral("80L(2)|M~List Name~L(2)@s25@80L(2)|M~Description~L(2)@s50@"
                                "80R(2)|M~Date Added~C(0)@d2@"));
    l->setLocator(Locator::Kind::Step, QStringLiteral("ListName"));
    l->setStatusTip(QStringLiteral("Browsing Records"));

    auto* sheet = new QTabWidget(this);
    sheet->setObjectName(QStringLiteral("CurrentTab"));
    // Made without a parent because addTab() below hands it to the sheet. The list likewise moves
    // into the tab through its layout.
    auto* tab = new QWidget;
    auto* tabLayout = new QVBoxLayout(tab);
    tabLayout->addWidget(l);
    sheet->addTab(tab, QStringLiteral("Mailing Lists"));

    auto* bar = new QHBoxLayout;
    bar->addStretch();
    QPushButton* select = addCommandButton(BrowseCommand::Select, QStringLiteral("Select:2"),
                                           QStringLiteral("Select"), [this] { selectCurrent(); });
    select->setIcon(Resources::icon(QStringLiteral("select")));
    select->setToolTip(QStringLiteral("Press to select the current Mailing List"));
    bar->addWidget(select);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Close"));
    close->setIcon(Resources::icon(QStringLiteral("exit")));
    // Keeps Enter from pressing Close by way of the dialog's default button.
    close->setAutoDefault(false);
    close->setToolTip(QStringLiteral("Close this window without selecting \na mailing list."));
    connect(close, &QPushButton::clicked, this, &BrowseWindow::closeWindow);
    bar->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sheet, 1);
    layout->addLayout(bar);

    // Follows the set-up of view, format and locator, so that the first read already uses them.
    l->reload();
}

Response SelectListName::select(AppContext& ctx, List& buffer, QWidget* parent)
{
    SelectListName window(ctx, parent);
    // The start is found by name alone, the buffer's record id isn't looked at. With an empty name
    // the list stays where the constructor's read left it.
    if (!buffer.ListName.isEmpty())
        window.list()->locate(QStringLiteral("ListName"), buffer.ListName.str());
    return window.selectInto(buffer);
}

} // namespace kenby
