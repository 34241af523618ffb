/*
 * Shows the people whose next call is overdue or due soon, and opens the name form for the
 * highlighted one. The constructor wires the list, labels and timer, then does the first read.
 * Later reads come from the timer through refresh(), or from change() once the form has closed;
 * both end in read(), which works out the last date afresh and reloads the list. The list's
 * signals in turn update the count and the purpose text, so read() does not touch those labels.
 */
#include "calls/CallList.h"

#include "context/AppContext.h"
#include "context/ProcedureRegistry.h"
#include "names/UpdatePeople.h"
#include "platform/Clock.h"
#include "platform/Picture.h"
#include "widgets/DialogUnits.h"
#include "widgets/Resources.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kenby {

namespace {

// Serves as the procedure name given to the base window and as this window's object name.
const QString kProcedure = QStringLiteral("CallList");

const ProcedureRegistrar registrar("CallList",
                                   [](AppContext& ctx) -> QWidget* { return new CallList(ctx); });

constexpr int kDaysAhead = 3;

// The row fields, in the order the column format shows them.
enum Field { FFullName, FNextCall, FCompanyName, FOfficePhone, FCallPurpose };

// The columns must stay in step with the Field enum and with the values the record filler returns,
// since colours and the purpose text pick their values by position.
const char* const kFormat =
    "80L(2)|M~Full Name~@s58@?50L(2)|*~Next Call~C@d2@80L(2)|M~Company Name~@s40@"
    "100L(2)|M~Office Phone~@s25@400L(2)|M~Call Purpose~@s100@";

} // namespace

// The date returned is itself included, as read() compares with <=: on day 80000 the list runs up
// to 80003.
Date CallList::callEnd(Date today)
{
    return today + kDaysAhead;
}

// A call due today sets no colour of its own and keeps the defaults of RowColours. The constants
// are in blue-green-red order, so 0x0000FF is red.
RowColours CallList::colours(Date nextCall, Date today)
{
    RowColours c;
    if (nextCall > today)
        c.text = RowColours::fromBgr(0x008000);
    else if (nextCall < today)
        c.text = RowColours::fromBgr(0x0000FF);
    // A selected row keeps its colour on the list's own highlight.
    c.selectedText = c.text;
    return c;
}

CallList::CallList(AppContext& ctx, QWidget* parent)
    : BrowseWindow(ctx, kProcedure, Request::None, parent)
    , formCall(&UpdatePeople::run)
    , m_timer(new QTimer(this))
{
    // The units below are derived from the window's font, so sizes and margins follow it.
    setObjectName(kProcedure);
    setProperty("helpTopic", QStringLiteral("CallList"));
    setWindowTitle(QStringLiteral("Call List"));
    setWindowIcon(Resources::icon(QStringLiteral("phone")));
    setDialogSize(320, 76);
    const DialogUnits du(font());
    // Where it opens inside the frame until a position of its own is stored.
    move(du.point(197, 160));

    BrowseList* l = list();
    l->setFormat(QString::fromLatin1(kFormat));
    l->setStatusTip(QStringLiteral("Upcoming Calls"));
    l->setToolTip(QStringLiteral("List of Scheduled Calls:\n- Black -- Calls for today.\n"
                                 "- Green -- Upcoming calls (within 2 days)\n"
                                 "- Red -- Past due calls (shown until updated)\n "));
    // Turns a person into the five shown values, in the order of the Field enum; the purpose comes
    // last and is also what updatePurpose() reads back.
    l->setRecordFiller<People>([](const People& p) -> QVariantList {
        return {p.FullName.str(), p.NextCall, p.CompanyName.str(), p.OfficePhone.str(),
                p.CallPurpose.str()};
    });
    // The clock is read whenever colours are asked for, not once at opening, so a window left open
    // past midnight compares with the new day.
    l->setColours([this](const QVariantList& fields) {
        return colours(Date(fields.value(FNextCall).toInt()), context().clock.today());
    });

    // Only the change is offered; its buttons are never shown, the keys reach them.
    auto* hidden = new QWidget(this);
    hidden->hide();
    auto* hiddenRow = new QHBoxLayout(hidden);
    // Insert and Delete get empty actions; only Change leads anywhere.
    hiddenRow->addWidget(addCommandButton(
        BrowseCommand::Insert, QStringLiteral("Insert"), QStringLiteral("&Insert"), [] {}, false));
    hiddenRow->addWidget(addCommandButton(
        BrowseCommand::Change, QStringLiteral("Change"), QStringLiteral("&Change"),
        [this] { change(); }, false));
    hiddenRow->addWidget(addCommandButton(
        BrowseCommand::Delete, QStringLiteral("Delete"), QStringLiteral("&Delete"), [] {}, false));
    // The two commands without an action are also switched off in the button set.
    buttons()->setAllowed(BrowseCommand::Insert, false);
    buttons()->setAllowed(BrowseCommand::Delete, false);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    auto* panelRow = new QHBoxLayout(panel);
    panelRow->setContentsMargins(du.x(2), du.y(1), du.x(2), du.y(1));
    panelRow->addWidget(new QLabel(QStringLiteral("Call re:"), panel));
    m_purpose = new QLabel(panel);
    m_purpose->setObjectName(QStringLiteral("PEO:CallPurpose"));
    m_purpose->setTextFormat(Qt::PlainText);
    m_purpose->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = font();
    bold.setBold(true);
    m_purpose->setFont(bold);
    QPalette blue = m_purpose->palette();
    // 0xFF0000 is blue here, because the value is in blue-green-red order.
    blue.setColor(QPalette::WindowText, RowColours::fromBgr(0xFF0000));
    m_purpose->setPalette(blue);
    // With the width hint ignored, a long purpose is cut off at the panel's edge instead of
    // forcing the window wider; the stretch below gives the label the space left over.
    m_purpose->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    panelRow->addWidget(m_purpose, 1);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("CallCount"));
    m_count->setFrameShape(QFrame::StyledPanel);
    m_count->setFrameShadow(QFrame::Sunken);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_count->setMinimumWidth(du.x(30));
    m_count->setStatusTip(QStringLiteral("Count"));
    m_count->setToolTip(QStringLiteral("Count of Scheduled Calls...  "));

    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("Close"));
    close->setAutoDefault(false);
    close->setIcon(Resources::icon(QStringLiteral("exit")));
    close->setToolTip(QStringLiteral("Close the Call List"));
    close->setStatusTip(QStringLiteral("Close the Call List"));
    connect(close, &QPushButton::clicked, this, &BrowseWindow::closeWindow);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(du.x(3));
    bottom->addWidget(panel, 1);
    bottom->addWidget(m_count);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(du.x(2), du.y(2), du.x(2), du.y(2));
    layout->setSpacing(du.y(2));
    layout->addWidget(l, 1);
    layout->addLayout(bottom);
    layout->addWidget(hidden);

    connect(l, &BrowseList::currentRowChanged, this, &CallList::updatePurpose);
    // A reload can leave the row number as it was while the record behind it has changed, so the
    // purpose is also updated after a model reset.
    connect(l->browseModel(), &QAbstractItemModel::modelReset, this, &CallList::updatePurpose);
    connect(l, &BrowseList::countChanged, this, [this](qint64 n) {
        m_count->setText(Picture::format(n, QStringLiteral("@n-7")).trimmed());
    });

    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &CallList::refresh);
    m_timer->start();
    // Fills the window at once instead of after the first interval. It comes after the
    // connections, so this read already reaches the count and purpose labels.
    refresh();
}

// Passes on the id of the highlighted row, so that a timed reload can return to the same person
// and not just to the same row number.
void CallList::refresh()
{
    read(list()->currentId());
}

void CallList::read(qint64 currentId)
{
    // Worked out at each read, so the list moves on with the day while the window stays open.
    m_callEnd = callEnd(context().clock.today());
    BrowseView view(&People::table(), nullptr);
    // Earliest date first, so overdue calls lead; people due on the same day follow by last name.
    view.order =
        QStringLiteral("t.NextCall, ") +
        Schema::compareTerm(People::table(), QStringLiteral("LastName"), QStringLiteral("t"));
    // A date of 0 means no call is planned and has to be excluded, as it would pass the upper
    // limit. There is no lower limit: on day 80000, 79990 is listed as overdue, 80003 is still in
    // and 80004 is not.
    view.filter = QStringLiteral("t.NextCall <> 0 AND t.NextCall <= ?");
    view.filterValues = {m_callEnd};
    view.fields = {QStringLiteral("FullName"),    QStringLiteral("NextCall"),
                   QStringLiteral("CompanyName"), QStringLiteral("OfficePhone"),
                   QStringLiteral("CallPurpose"), QStringLiteral("CustomerNumber"),
                   QStringLiteral("LastName")};
    list()->setView(view);
    list()->reload(currentId);
}

// Runs the form on a copy of the highlighted record. The response is not looked at: the list is
// read again whether the user saved or cancelled, and the id in the buffer says which person to
// highlight.
void CallList::change()
{
    // The busy flag stops a second form from opening over the first; an empty formCall would throw
    // when called.
    if (m_busy || !formCall)
        return;
    auto highlighted = list()->current<People>();
    if (!highlighted)
        return;
    People buffer = *highlighted;
    // The list waits while the form is open: it reads itself again once the form is done.
    m_busy = true;
    // Stopping the timer keeps timed reloads away while the form is open; starting it again
    // afterwards begins a full interval.
    m_timer->stop();
    formCall(context(), Request::Change, buffer, this, false);
    m_busy = false;
    m_timer->start();
    read(buffer.pos.id);
    list()->setFocus();
}

void CallList::updatePurpose()
{
    // With no current row the field list is empty, value() yields an invalid variant and the label
    // is cleared.
    const int row = list()->currentRow();
    const QVariantList fields = row < 0 ? QVariantList() : list()->browseModel()->fieldsAt(row);
    m_purpose->setText(fields.value(FCallPurpose).toString());
}

} // namespace kenby
