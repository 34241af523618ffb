#include "calls/UpdateCallLog.h"

#include "calls/PopupCalendar.h"
#include "data/Schema.h"
#include "platform/Clock.h"
#include "platform/Picture.h"
#include "widgets/Resources.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace kenby {

namespace {

const QString kProcedure = QStringLiteral("UpdateCallLog");
const QString kDatePicture = QStringLiteral("@D17B");
const QString kCalendarTitle = QStringLiteral("Next Call Date");

// The person's name in blue (0xFF0000 as the windows write colours).
const QColor kBlue(0x00, 0x00, 0xFF);

// The form has no tabs: its controls stand in the window.
const FormControl<Log> kCall[] = {
    // The person the call belongs to: kept with the record, never typed.
    {.name = "LOG:CustomerNum",
     .at = {8, 5, 40, 12},
     .field = Field::number(&Log::CustomerNum, "@n12"),
     .flags = Hidden},
    {.name = "LOG:CallDate",
     .prompt = "&Call Date:",
     .at = {60, 22, 56, 12},
     .field = Field::number(&Log::CallDate, kDatePicture),
     .flags = Ditto},
    {.name = "PopCalendar",
     .at = {119, 22, 14, 12},
     .tip = "Select a new Call Date using \nthe Pop-up Calendar",
     .field = FormField<Log>{FormEntry::None, nullptr, nullptr}, // spelled out: g++ 12 warns
                                                                 // of the defaulted one
     .flags = TabFocus,
     .icon = "calendar"},
    {.name = "LOG:Description",
     .prompt = "&Description:",
     .at = {60, 38, 243, 12},
     .field = Field::text(&Log::Description),
     .flags = Ditto},
    {.name = "LOG:Notes",
     .prompt = "&Notes:",
     .at = {60, 54, 243, 80},
     .tip = "Notes for Call Log",
     .field = Field::memo(&Log::Notes),
     .flags = Ditto},
};

} // namespace

Response UpdateCallLog::run(AppContext& ctx, Request request, Log& buffer, QWidget* parent)
{
    return runForm<UpdateCallLog>(ctx, request, buffer, parent);
}

UpdateCallLog::UpdateCallLog(AppContext& ctx, Request request, Log& call, QWidget* parent)
    : FormRecord<Log>(ctx, kProcedure, request, call, parent)
{
    setWindowIcon(Resources::icon(QStringLiteral("phone")));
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

    m_fullName = new QLabel(windowPage());
    m_fullName->setObjectName(QStringLiteral("PEO:FullName"));
    m_fullName->setFont(Fonts::font(QStringLiteral("Arial"), 9, true));
    QPalette blue = m_fullName->palette();
    blue.setColor(QPalette::WindowText, kBlue);
    m_fullName->setPalette(blue);
    place(m_fullName, {8, 5, 295, 12});

    addControls<Log>(windowPage(), buffer(), kCall, {.x = 8, .width = 50, .dy = 2, .height = 10});
    addOkCancel({208, 141, 45, 14}, {258, 141, 45, 14});

    m_callDate = control<QLineEdit>(QStringLiteral("LOG:CallDate"));
    m_calendar = control<QPushButton>(QStringLiteral("PopCalendar"));
    m_calendar->setStatusTip(QStringLiteral("Calendar"));
    control<QPlainTextEdit>(QStringLiteral("LOG:Notes"))->setStatusTip(QStringLiteral("Notes"));
    connect(m_calendar, &QPushButton::clicked, this, &UpdateCallLog::pickCallDate);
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

} // namespace kenby
