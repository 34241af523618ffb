/*
 * Sets up a pick list of people over BrowseWindow's own list and runs it for a caller. The
 * constructor gives that list its view, columns, record filler and locator, builds the lookup line
 * and buttons around it, and reads it last. select() then moves to the starting row and hands over
 * to selectInto(), which fills the caller's buffer.
 */
#include "lists/SelectListMembers.h"

#include "context/AppContext.h"
#include "widgets/Resources.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kenby {

SelectListMembers::SelectListMembers(AppContext& ctx, QWidget* parent)
    : BrowseWindow(ctx, QStringLiteral("SelectListMembers"), Request::Select, parent)
{
    setWindowTitle(QStringLiteral("Mailing List Member Selection"));
    setWindowIcon(Resources::icon(QStringLiteral("mail")));
    setDialogSize(275, 148);

    BrowseList* l = list();
    BrowseView view{&People::table(), Schema::key(QStringLiteral("PEO:KeyLastName"))};
    // Five fields are read though the format below shows three columns; customer number and title
    // come along without a column.
    view.fields = QStringList{QStringLiteral("LastName"), QStringLiteral("FirstName"),
                              QStringLiteral("CompanyName"), QStringLiteral("CustomerNumber"),
                              QStringLiteral("Title")};
    l->setView(view);
    l->setFormat(QStringLiteral("61L(2)|M~Last Name~@s35@40L(2)|M~First Name~@s20@"
                                "80L(2)|M~Company Name~@s40@"));
    // The values stand in the same order as view.fields, the first three also in that of the
    // columns, so a change to one list has to be made in the others.
    l->setRecordFiller<People>([](const People& p) {
        return QVariantList{p.LastName.str(), p.FirstName.str(), p.CompanyName.str(),
                            p.CustomerNumber, p.Title.str()};
    });
    l->setLocator(Locator::Kind::Incremental, QStringLiteral("LastName"));
    l->setStatusTip(QStringLiteral("Names"));
    l->setToolTip(QStringLiteral("Select a name to add to \nthe Mailing List"));

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* lookupLine = new QHBoxLayout(frame);
    lookupLine->setContentsMargins(6, 3, 6, 3);
    lookupLine->addWidget(new QLabel(QStringLiteral("Lookup:"), frame));
    // Shows what is being looked up but takes no typing itself: it is read-only and can't get the
    // focus. The list handles the keys and reports its text through locatorTextChanged. The 35
    // characters match the last-name column.
    m_lookup = new QLineEdit(frame);
    m_lookup->setObjectName(QStringLiteral("PEO:LastName"));
    m_lookup->setReadOnly(true);
    m_lookup->setFocusPolicy(Qt::NoFocus);
    m_lookup->setMaxLength(35);
    lookupLine->addWidget(m_lookup, 1);
    connect(l, &BrowseList::locatorTextChanged, m_lookup, &QLineEdit::setText);

    auto* bar = new QHBoxLayout;
    bar->addStretch();
    QPushButton* select = addCommandButton(BrowseCommand::Select, QStringLiteral("Select:2"), {},
                                           [this] { selectCurrent(); });
    select->setIcon(Resources::icon(QStringLiteral("select")));
    select->setToolTip(QStringLiteral("Select the highlighted name"));
    bar->addWidget(select);
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("Close"));
    close->setIcon(Resources::icon(QStringLiteral("exit")));
    // Keeps Enter from pressing Close by way of the dialog's default button.
    close->setAutoDefault(false);
    close->setToolTip(QStringLiteral("Close without choosing a name"));
    connect(close, &QPushButton::clicked, this, &BrowseWindow::closeWindow);
    bar->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(l, 1);
    layout->addLayout(bar);

    // Comes after the set-up above, and select() depends on it: its rowOfId() asks the rows read
    // here.
    l->reload();
}

Response SelectListMembers::select(AppContext& ctx, People& buffer, QWidget* parent)
{
    SelectListMembers window(ctx, parent);
    // The record id goes first, since several people can share a last name. An id that isn't in
    // the list falls back to the name, and with no name either the list stays as the constructor
    // left it.
    if (buffer.pos.id > 0 && window.list()->browseModel()->rowOfId(buffer.pos.id) >= 0)
        window.list()->reload(buffer.pos.id);
    else if (!buffer.LastName.isEmpty())
        window.list()->locate(QStringLiteral("LastName"), buffer.LastName.str());
    return window.selectInto(buffer);
}

} // namespace kenby
