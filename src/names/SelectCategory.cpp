/*
 * Builds a small window in which the user picks one category from a list in key order. The
 * constructor sets up the list, adds the Select and Close buttons and loads the rows at the end.
 * The static select runs the window for a caller: it moves the list to the start text and lets
 * selectInto fill the buffer.
 */
#include "names/SelectCategory.h"

#include "context/AppContext.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kenby {

SelectCategory::SelectCategory(AppContext& ctx, QWidget* parent)
    : BrowseWindow(ctx, QStringLiteral("SelectCategory"), Request::Select, parent)
{
    setWindowTitle(QStringLiteral("Select a Category "));
    setDialogSize(155, 155);

    BrowseList* l = list();
    l->setView({&Category::table(), Schema::key(QStringLiteral("CAT:KeyCategory"))});
    l->setFormat(QStringLiteral("80L(2)|M~Category~L(2)@s25@"));
    l->setLocator(Locator::Kind::Step, QStringLiteral("Category"));
    l->setStatusTip(QStringLiteral("Browsing Records"));

    auto* bar = new QHBoxLayout;
    bar->addStretch();
    QPushButton* select = addCommandButton(BrowseCommand::Select, QStringLiteral("Select:2"),
                                           QStringLiteral("Select"), [this] { selectCurrent(); });
    select->setToolTip(QStringLiteral("Select the highlighted Category"));
    bar->addWidget(select);
    auto* close = new QPushButton(QStringLiteral("Close "), this);
    close->setObjectName(QStringLiteral("Close"));
    close->setAutoDefault(false);
    close->setToolTip(QStringLiteral("Close this Window"));
    connect(close, &QPushButton::clicked, this, &BrowseWindow::closeWindow);
    bar->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(l, 1);
    layout->addLayout(bar);

    // Loaded last, once view, format and locator are in place.
    l->reload();
}

Response SelectCategory::select(AppContext& ctx, Category& buffer, const QString& start,
                                QWidget* parent)
{
    // The constructor has already loaded the list when locate runs; an empty start leaves it where
    // it opened.
    SelectCategory window(ctx, parent);
    if (!start.isEmpty())
        window.list()->locate(QStringLiteral("Category"), start);
    return window.selectInto(buffer);
}

} // namespace kenby
