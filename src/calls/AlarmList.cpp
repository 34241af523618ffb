#include "calls/AlarmList.h"

#include "context/AppContext.h"
#include "data/Records.h"
#include "platform/Picture.h"
#include "platform/Prompter.h"
#include "widgets/DialogUnits.h"
#include "widgets/Resources.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kenby {

namespace {

// The row fields: the four the format shows, then the two carried.
enum Field { FLastName, FFirstName, FDate, FCompanyName, FCustomerNumber, FDayOfYear };

} // namespace

QString AlarmList::facePicture()
{
    Resources::init();
    return QStringLiteral(":/icons/face-48.png");
}

AlarmList::AlarmList(AppContext& ctx, const AlarmDesign& design, QWidget* parent)
    : BrowseWindow(ctx, QString::fromLatin1(design.procedure), Request::None, parent)
    , m_design(design)
    , m_state(ctx.globals, ctx.clock, design.switches)
    , m_timer(new QTimer(this))
{
    setObjectName(procedure());
    // The frame closes it last, once every other window has closed, and without its message.
    setProperty("kenbyClosesWithFrame", true);
    setProperty("helpTopic", QStringLiteral("Reminders"));
    setWindowTitle(QString::fromLatin1(design.caption));
    setWindowIcon(Resources::icon(QStringLiteral("face")));
    setDialogSize(300, 60);
    const DialogUnits du(font());
    move(du.point(design.position.x(), design.position.y()));

    const TableDef& people = People::table();
    const QString dayField = QString::fromLatin1(design.dayOfYearField);
    const QString dateField = QString::fromLatin1(design.dateField);
    const QStringList fields{
        QStringLiteral("LastName"),    QStringLiteral("FirstName"),      dateField,
        QStringLiteral("CompanyName"), QStringLiteral("CustomerNumber"), dayField};
    QList<int> at;
    for (const QString& f : fields)
        at << people.fieldIndex(f);

    BrowseList* l = list();
    l->setFormat(QString::fromLatin1(design.format));
    l->setStatusTip(QString::fromLatin1(design.listStatus));
    l->setToolTip(QString::fromLatin1(design.listTip));
    l->setRowFiller([at](const Row& row) {
        QVariantList out;
        out.reserve(at.size());
        for (int i : at)
            out << row.values.value(i);
        return out;
    });
    l->setColours([this](const QVariantList& row) {
        return alarmColours(alarmUrgency(row.value(FDayOfYear).toInt(), m_bounds));
    });

    BrowseView view(&people, nullptr);
    // Last names in the order the keys give them, from their stored sort keys.
    view.order = QStringLiteral("t.") + dayField + QStringLiteral(", ") +
                 Schema::compareTerm(people, QStringLiteral("LastName"), QStringLiteral("t"));
    view.filter = AlarmBounds::condition(QStringLiteral("t.") + dayField);
    view.fields = fields;
    l->setView(view);

    m_count = new QLabel(this);
    m_count->setObjectName(QString::fromLatin1(design.countName));
    m_count->setFrameShape(QFrame::StyledPanel);
    m_count->setFrameShadow(QFrame::Sunken);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_count->setMinimumWidth(du.x(30));
    m_count->setStatusTip(QString::fromLatin1(design.countStatus));
    m_count->setToolTip(QString::fromLatin1(design.countTip));
    connect(l, &BrowseList::countChanged, this, [this](qint64 n) {
        m_count->setText(Picture::format(n, QStringLiteral("@n-7")).trimmed());
    });

    // The close button is never shown; the title bar's close and the keyboard reach it.
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("Close"));
    close->setAutoDefault(false);
    close->hide();
    connect(close, &QPushButton::clicked, this, &BrowseWindow::closeWindow);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_count);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(du.x(2), du.y(2), du.x(2), du.y(2));
    layout->setSpacing(du.y(2));
    layout->addWidget(l, 1);
    layout->addLayout(bottom);

    // Opening: the reminder may come today, at the first tick.
    read();
    const AlarmState::Opening o = m_state.open(listed());
    m_minimized = o.minimize;
    if (o.hide)
        hide(); // before the frame shows it: it then stays off the screen
    else if (m_minimized)
        // Once the frame has put it in its place.
        QTimer::singleShot(0, this, [this] {
            if (QWidget* f = frameWidget(); f->isVisible() && !f->isMinimized())
                f->showMinimized();
        });

    m_timer->setInterval(design.timerHundredths * 10);
    connect(m_timer, &QTimer::timeout, this, &AlarmList::tick);
    m_timer->start();
}

void AlarmList::read()
{
    m_bounds = m_state.bounds();
    BrowseView view = list()->browseModel()->view();
    view.filterValues = m_bounds.values();
    list()->setView(view);
    list()->reload();
}

void AlarmList::tick()
{
    // While its own reminder is on screen the window waits for the answer.
    if (m_reminding)
        return;
    read();
    const AlarmState::Tick t = m_state.tick(listed());
    apply(t.show);
    if (t.remind)
        remind();
}

void AlarmList::remind()
{
    QApplication::beep();
    Message m;
    m.title = QString::fromLatin1(m_design.reminderCaption);
    m.text = QString::fromLatin1(m_design.reminderText);
    m.icon = MessageIcon::Information;
    m.iconPicture = facePicture();
    m.customButtons = {QStringLiteral("&OK"), QStringLiteral("&Snooze (10)")};
    m.defaultButton = ReminderOk;
    m_reminding = true;
    QPointer<AlarmList> alive(this);
    AppContext& ctx = context();
    const int answer = ctx.prompter.ask(m);
    if (!alive) {
        // The window went while the message was up: the reminder is no longer on screen.
        ctx.globals.GloAlarmShowing = QStringLiteral("No");
        return;
    }
    m_reminding = false;
    if (answer == ReminderSnooze) {
        m_state.answer(AlarmState::Answer::Snooze);
        showWindow();
    } else {
        m_state.answer(AlarmState::Answer::Ok);
        restoreWindow();
        list()->setFocus();
    }
    // The list may have changed while the message was up.
    read();
}

void AlarmList::apply(AlarmState::Show show)
{
    switch (show) {
    case AlarmState::Show::Keep:
        break;
    case AlarmState::Show::Hide:
        hideWindow();
        break;
    case AlarmState::Show::Show:
        showWindow();
        break;
    }
}

QWidget* AlarmList::frameWidget()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return this;
}

bool AlarmList::isOffScreen() const
{
    const auto* sub = qobject_cast<const QMdiSubWindow*>(parentWidget());
    if (sub)
        return sub->isHidden() || isHidden();
    return isHidden();
}

bool AlarmList::isMinimizedWindow() const
{
    const auto* sub = qobject_cast<const QMdiSubWindow*>(parentWidget());
    return sub ? sub->isMinimized() : isMinimized();
}

void AlarmList::showWindow()
{
    QWidget* f = frameWidget();
    // Hidden before the frame first showed it: showing the content brings its child window.
    if (f != this && isHidden())
        show();
    if (f->isHidden()) {
        if (m_minimized)
            f->showMinimized();
        else
            f->show();
    } else if (m_minimized && !f->isMinimized()) {
        f->showMinimized();
    }
    m_minimized = false;
}

void AlarmList::hideWindow()
{
    QWidget* f = frameWidget();
    if (f->isHidden())
        return;
    m_minimized = f->isMinimized();
    f->hide();
}

void AlarmList::restoreWindow()
{
    m_minimized = false;
    showWindow();
    QWidget* f = frameWidget();
    if (f->isMinimized())
        f->showNormal();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(f))
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
}

void AlarmList::reject()
{
    // Escape closes the window as the title bar does, with its message.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void AlarmList::closeEvent(QCloseEvent* event)
{
    AppContext& ctx = context();
    if (ctx.frameClosing) {
        m_timer->stop();
        event->accept();
        return;
    }
    Message m;
    m.title = QStringLiteral("Alarms Window");
    m.text = QString::fromLatin1(m_design.closeText);
    m.icon = MessageIcon::Information;
    m.customButtons = {QStringLiteral("&OK"), QStringLiteral("&Minimize")};
    m.defaultButton = CloseOk;
    QPointer<AlarmList> alive(this);
    const int answer = ctx.prompter.ask(m);
    ctx.globals.*m_design.switches.minimize = answer == CloseMinimize ? 1 : 0;
    if (alive)
        m_timer->stop();
    event->accept();
    // A new copy takes its place at once, unless the frame began to close meanwhile.
    AppContext* c = &ctx;
    const QString name = procedure();
    QTimer::singleShot(0, window(), [c, name] {
        if (!c->frameClosing)
            c->start(name);
    });
}

} // namespace kenby
