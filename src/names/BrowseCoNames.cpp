/*
 * Shows people ordered by company name in a modal pick list and hands the chosen record back to
 * the caller. The constructor describes the list (view, columns, row filler, locator), builds the
 * locator strip and the two buttons, and reads the rows last. The static select() builds such a
 * window, moves the list to the caller's company and lets selectInto() run it. The locator strip
 * only mirrors what is typed, since the list itself receives the keys.
 */
#include "names/BrowseCoNames.h"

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

BrowseCoNames::BrowseCoNames(AppContext& ctx, QWidget* parent)
    : BrowseWindow(ctx, QStringLiteral("BrowseCoNames"), Request::Select, parent)
{
    setWindowTitle(QStringLiteral("Select a Company"));
    setDialogSize(240, 165);

    BrowseList* l = list();
    l->setObjectName(QStringLiteral("BROWSE:1"));
    BrowseView view{&People::table(), Schema::key(QStringLiteral("PEO:KeyCompanyName"))};
    view.fields = QStringList{QStringLiteral("CompanyName"), QStringLiteral("FullName"),
                              QStringLiteral("Title")};
    l->setView(view);
    l->setFormat(QStringLiteral("111L(2)|M~Company Name~@s40@73L(2)|M~Full Name~@s58@"
                                "80L(2)|M~Title~@s40@"));
    // The three values follow the order of the columns in the format above, and the view reads
    // only these three fields. A new column therefore needs its field in view.fields, its place in
    // the format and its value here.
    l->setRecordFiller<People>([](const People& p) {
        return QVariantList{p.CompanyName.str(), p.FullName.str(), p.Title.str()};
    });
    l->setLocator(Locator::Kind::Incremental, QStringLiteral("CompanyName"));
    l->setStatusTip(QStringLiteral("Browsing Records"));

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("PANEL1"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* line = new QHBoxLayout(panel);
    line->setContentsMargins(6, 3, 6, 3);
    auto* label = new QLabel(QStringLiteral("Locator - Company Name:"), panel);
    label->setObjectName(QStringLiteral("STRING1"));
    line->addWidget(label);
    m_locator = new QLineEdit(panel);
    m_locator->setObjectName(QStringLiteral("PEO:COMPANYNAME"));
    // Read-only and without focus, so that keys keep going to the list; the text arrives through
    // locatorTextChanged below.
    m_locator->setReadOnly(true);
    m_locator->setFocusPolicy(Qt::NoFocus);
    m_locator->setFrame(false);
    m_locator->setMaxLength(40);
    QPalette blue = m_locator->palette();
    blue.setColor(QPalette::Text, QColor(0, 0, 255));
    blue.setColor(QPalette::Base, Qt::transparent);
    m_locator->setPalette(blue);
    line->addWidget(m_locator, 1);
    connect(l, &BrowseList::locatorTextChanged, m_locator, &QLineEdit::setText);

    auto* bar = new QHBoxLayout;
    bar->addStretch();
    QPushButton* select = addCommandButton(BrowseCommand::Select, QStringLiteral("SELECT:2"), {},
                                           [this] { selectCurrent(); });
    select->setIcon(Resources::icon(QStringLiteral("select")));
    select->setStatusTip(QStringLiteral("Select"));
    select->setToolTip(QStringLiteral(
        "Select the Company Name you wish\nto update with the Mass Change process."));
    bar->addWidget(select);
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("CLOSE"));
    close->setIcon(Resources::icon(QStringLiteral("exit")));
    close->setAutoDefault(false);
    close->setToolTip(QStringLiteral("Close without choosing a company"));
    connect(close, &QPushButton::clicked, this, &BrowseWindow::closeWindow);
    bar->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(l, 1);
    layout->addLayout(bar);

    // Comes last, once view, format, filler and locator are set, so that select() finds a filled
    // list to locate in.
    l->reload();
}

Response BrowseCoNames::select(AppContext& ctx, People& buffer, QWidget* parent)
{
    BrowseCoNames window(ctx, parent);
    // An empty company gives nothing to look for, so the list then stays where reload() left it.
    if (!buffer.CompanyName.isEmpty())
        window.list()->locate(QStringLiteral("CompanyName"), buffer.CompanyName.str());
    return window.selectInto(buffer);
}

} // namespace kenby
