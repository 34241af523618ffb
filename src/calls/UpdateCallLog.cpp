#include "calls/UpdateCallLog.h"

#include "calls/PopupCalendar.h"
#include "data/Schema.h"
#include "platform/Clock.h"
#include "platform/Picture.h"
#include "widgets/DialogUnits.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

namespace kenby {

namespace {

const QString kProcedure = QStringLiteral("UpdateCallLog");
const QString kDatePicture = QStringLiteral("@D17B");
const QString kCalendarTitle = QStringLiteral("Next Call Date");

// The person's name in blue (0xFF0000 as the windows write colours).
const QColor kBlue(0x00, 0x00, 0xFF);

} // namespace

Response UpdateCallLog::run(AppContext& ctx, Request request, Log& buffer, QWidget* parent)
{
    if (request == Request::Delete)
        return deleteRecord(ctx, buffer);
    UpdateCallLog form(ctx, request, buffer, parent);
    return form.FormDialog::run();
}

UpdateCallLog::UpdateCallLog(AppContext& ctx, Request request, Log& call, QWidget* parent)
    : FormRecord<Log>(ctx, kProcedure, request, call, parent)
{
    setObjectName(kProcedure);
    setProperty("helpTopic", kProcedure);
    setWindowIcon(QIcon(QStringLiteral(":/icons/phone-16.png")));
    setCaptions(QStringLiteral("Update the Log File"),
                {{Request::Insert, QStringLiteral("Call details will be Logged")},
                 {Request::Change, QStringLiteral("Call details will be Changed")}});
    setDialogSize(311, 160);

    if (request == Request::Insert) {
        // Every new call starts on today's date; only the person carries over from the caller.
        Log fresh;
        fresh.CustomerNum = call.CustomerNum;
        fresh.CallDate = ctx.clock.today();
        buffer() = fresh;
        markRead();
    }

    const DialogUnits du(font());
    m_fullName = new QLabel(this);
    m_fullName->setObjectName(QStringLiteral("PEO:FullName"));
    m_fullName->setFont(Fonts::font(QStringLiteral("Arial"), 9, true));
    QPalette blue = m_fullName->palette();
    blue.setColor(QPalette::WindowText, kBlue);
    m_fullName->setPalette(blue);
    m_fullName->setGeometry(du.rect(8, 5, 295, 12));

    // The person the call belongs to: kept with the record, never typed.
    auto* customer = new QLineEdit(this);
    customer->setObjectName(QStringLiteral("LOG:CustomerNum"));
    customer->setReadOnly(true);
    customer->setVisible(false);
    customer->setText(Picture::format(QVariant(buffer().CustomerNum), QStringLiteral("@n12")));

    const auto prompt = [&](const QString& text, int y, QWidget* buddy) {
        auto* label = new QLabel(text, this);
        label->setGeometry(du.rect(8, y + 2, 50, 10));
        label->setBuddy(buddy);
    };

    m_callDate = new QLineEdit(this);
    m_callDate->setObjectName(QStringLiteral("LOG:CallDate"));
    m_callDate->setGeometry(du.rect(60, 22, 56, 12));
    prompt(QStringLiteral("&Call Date:"), 22, m_callDate);

    m_calendar = new QPushButton(this);
    m_calendar->setObjectName(QStringLiteral("PopCalendar"));
    m_calendar->setIcon(calendarIcon());
    m_calendar->setGeometry(du.rect(119, 22, 14, 12));
    m_calendar->setAutoDefault(false);
    m_calendar->setFocusPolicy(Qt::TabFocus);
    m_calendar->setStatusTip(QStringLiteral("Calendar"));
    m_calendar->setToolTip(QStringLiteral("Select a new Call Date using \nthe Pop-up Calendar"));
    connect(m_calendar, &QPushButton::clicked, this, &UpdateCallLog::pickCallDate);

    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("LOG:Description"));
    m_description->setGeometry(du.rect(60, 38, 243, 12));
    prompt(QStringLiteral("&Description:"), 38, m_description);

    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("LOG:Notes"));
    m_notes->setGeometry(du.rect(60, 54, 243, 80));
    m_notes->setTabChangesFocus(true);
    m_notes->setStatusTip(QStringLiteral("Notes"));
    m_notes->setToolTip(QStringLiteral("Notes for Call Log"));
    prompt(QStringLiteral("&Notes:"), 54, m_notes);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setGeometry(du.rect(208, 141, 45, 14));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setGeometry(du.rect(258, 141, 45, 14));
    setOkCancel(ok, cancel);

    fields().bind(m_callDate, buffer().CallDate, kDatePicture, true);
    fields().bind(m_description, buffer().Description, true);
    fields().bind(m_notes, buffer().Notes, true);
    fields().load();

    // Nothing on this form may change the call in view mode.
    m_calendar->setEnabled(!viewOnly());

    m_pickDate = [this](const QString& title, Date start) {
        return PopupCalendar::run(title, start, context().clock, this);
    };
    refresh();
    m_callDate->setFocus();
}

// The name at the top is the stored one of the person whose call this is.
void UpdateCallLog::refresh()
{
    QString name;
    const qint64 number = buffer().CustomerNum;
    if (number != 0) {
        if (auto person = context().db.fetchByKey<People>(
                *Schema::key(QStringLiteral("PEO:KeyCustomerNumber")), {QVariant(number)}))
            name = person->FullName;
    }
    m_fullName->setText(name.left(58));
}

void UpdateCallLog::pickCallDate()
{
    if (viewOnly())
        return;
    // The picker starts at the date as it stands on the screen.
    bool ok = false;
    const QVariant typed = Picture::parse(m_callDate->text().trimmed(), kDatePicture, &ok);
    const Date start = ok ? Date(typed.toInt()) : buffer().CallDate;
    const std::optional<Date> picked = m_pickDate(kCalendarTitle, start);
    // Cancelling the picker leaves the date alone; a date is cleared by blanking the entry.
    if (picked) {
        buffer().CallDate = *picked;
        fields().load(m_callDate);
    }
    refresh();
    m_callDate->setFocus();
}

QIcon UpdateCallLog::calendarIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0x55, 0x55, 0x55));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(0xC0, 0x30, 0x30));
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawLine(4, 1, 4, 3);
    p.drawLine(11, 1, 11, 3);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.fillRect(3 + col * 3, 7 + row * 2 + row, 2, 2, QColor(0x50, 0x50, 0x90));
    return QIcon(pixmap);
}

} // namespace kenby
