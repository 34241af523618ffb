/*
 * Runs the tabbed form that adds, changes or shows one person, together with that person's phones
 * and calls. The constructor primes the buffer, builds the tabs from the control tables and then
 * sets what depends on the record. A new person is stored before any tab exists, because the phone
 * and call lists select by customer number. Entries, lists and pickers share the one buffer, which
 * isChanged compares with its state at opening and save completes with the derived fields.
 * m_reservedId marks a stored person not yet saved; abandon and the destructor remove that person
 * through undoInsert.
 */
#include "names/UpdatePeople.h"

#include "calls/PopupCalendar.h"
#include "calls/UpdateCallLog.h"
#include "context/ProcedureRegistry.h"
#include "data/Derived.h"
#include "data/Numbering.h"
#include "data/Schema.h"
#include "names/BrowseCategory.h"
#include "names/PhoneRule.h"
#include "names/UpdatePhones.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Picture.h"
#include "platform/StandardMessages.h"
#include "widgets/BrowseButtons.h"
#include "widgets/BrowseList.h"
#include "widgets/DialogUnits.h"
#include "widgets/FormLookup.h"
#include "widgets/Resources.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include <array>

namespace kenby {

namespace {

const QString kProcedure = QStringLiteral("UpdatePeople");
// The date entries are bound with this picture and pickDate parses their text with it, so the two
// uses must keep one picture.
const QString kDatePicture = QStringLiteral("@D17B");
const QString kCountPicture = QStringLiteral("@n-7");
const QString kPhonesFormat = QStringLiteral("146L(2)|M~Phone Description~L(1)@s35@103R(2)|M~Phone "
                                             "Number~C(0)@s25@40R(2)|M~Extn/PIN~C(0)@N_12B@");
const QString kCallsFormat = QStringLiteral("57C(2)|M~Call Date~@D17B@154L(2)|M~Description~@s75@");
const QString kReport = QStringLiteral("OneNameRept");

// Where the prompts of a tab stand, and the lowest a control of a tab reaches, in dialog units.
constexpr PromptColumn kPrompts{.x = 6, .width = 62, .height = 11};
// Heights are worked out from it: the comments memo starts at y 60 and gets 162 - 60 = 102 units.
// Moving the value moves the lists and their buttons too.
constexpr int kBottom = 162;

const QString kCalendarTip = QStringLiteral("Select a date using the Pop-up Calendar");

// The tabs in tab order. Ditto marks the fields whose last saved value Ctrl+' puts back; Cleared
// the fields a new person never takes from the person it duplicates.
const FormControl<People> kGeneral[] = {
    {.name = "PEO:FirstName",
     .prompt = "&Name:",
     .at = {70, 17, 74, 11},
     .tip = "First Name",
     .field = Field::text(&People::FirstName),
     .flags = Ditto | Cleared},
    {.name = "PEO:MiddleIntial",
     .at = {147, 17, 14, 11},
     .field = Field::text(&People::MiddleIntial),
     .flags = Ditto | Cleared | Centered,
     .spoken = "Middle Initial"},
    {.name = "PEO:LastName",
     .at = {164, 17, 110, 11},
     .tip = "Last Name",
     .field = Field::text(&People::LastName),
     .flags = Ditto | Cleared},
    {.name = "PEO:Title",
     .prompt = "&Title:",
     .at = {70, 31, 160, 11},
     .tip = "Job Title",
     .field = Field::text(&People::Title),
     .flags = Ditto},
    {.name = "PEO:CompanyName",
     .prompt = "&Company Name:",
     .at = {70, 45, 160, 11},
     .field = Field::text(&People::CompanyName),
     .flags = Ditto},
    {.name = "CallLookup",
     .at = {55, 59, 13, 11},
     .tip = "Select a Category from the Category Browse List",
     .icon = "categories"},
    {.name = "PEO:Category",
     .prompt = "Category:",
     .at = {70, 59, 104, 11},
     .field = Field::text(&People::Category),
     .flags = Ditto,
     .promptAt = {6, 59, 44, 11}},
    {.name = "PEO:OfficePhone",
     .prompt = "Office Phone:",
     .at = {70, 76, 92, 11},
     .tip = "Company Phone Number",
     .field = Field::text(&People::OfficePhone),
     .flags = Ditto | Cleared},
    {.name = "PEO:OfficeExtn",
     .prompt = "Extn:",
     .at = {186, 76, 46, 11},
     .tip = "Office Phone Extension",
     .field = Field::text(&People::OfficeExtn),
     .flags = Ditto | Cleared,
     .promptAt = {167, 76, 18, 11}},
    {.name = "PEO:OfficeFax",
     .prompt = "Office Fax:",
     .at = {70, 90, 92, 11},
     .field = Field::text(&People::OfficeFax),
     .flags = Ditto | Cleared},
    {.name = "PEO:MobilePhone",
     .prompt = "Mobile Phone:",
     .at = {70, 104, 92, 11},
     .field = Field::text(&People::MobilePhone),
     .flags = Ditto | Cleared},
    {.name = "PEO:HomePhone",
     .prompt = "Home Phone:",
     .at = {70, 118, 92, 11},
     .field = Field::text(&People::HomePhone),
     .flags = Ditto | Cleared},
    {.name = "EmailButton",
     .at = {55, 135, 13, 11},
     .tip = "Send an e-mail to this address",
     .icon = "mail"},
    {.name = "PEO:EmailAddress",
     .prompt = "Email Address:",
     .at = {70, 135, 200, 11},
     .field = Field::text(&People::EmailAddress),
     .flags = Ditto | Cleared,
     .promptAt = {6, 135, 50, 11}},
    {.name = "PEO:Email2",
     .prompt = "Alt. Email / Web:",
     .at = {70, 149, 200, 11},
     .tip = "Alternate Email Address ",
     .field = Field::text(&People::Email2),
     .flags = Ditto | Cleared},
};

// The first row binds the same member as the company name on the general tab; the ":2" keeps the
// two control names apart. Rows without Cleared, which are the company fields and both countries,
// carry over when a person is duplicated.
const FormControl<People> kAddress[] = {
    {.name = "PEO:CompanyName:2",
     .prompt = "Company Name:",
     .at = {70, 17, 160, 11},
     .field = Field::text(&People::CompanyName),
     .flags = Ditto},
    {.name = "PEO:CoDepartment",
     .prompt = "&Department:",
     .at = {70, 30, 160, 11},
     .field = Field::text(&People::CoDepartment),
     .flags = Ditto},
    {.name = "PEO:CompanyAddress",
     .prompt = "&Company  Address:",
     .at = {70, 45, 160, 11},
     .field = Field::text(&People::CompanyAddress),
     .flags = Ditto},
    {.name = "PEO:CompanyAddress2",
     .at = {70, 58, 160, 11},
     .field = Field::text(&People::CompanyAddress2),
     .flags = Ditto,
     .spoken = "Company Address, line 2"},
    {.name = "PEO:CompanyAddress3",
     .at = {70, 71, 160, 11},
     .field = Field::text(&People::CompanyAddress3),
     .flags = Ditto,
     .spoken = "Company Address, line 3"},
    {.name = "PEO:CompanyCity",
     .at = {70, 84, 104, 11},
     .field = Field::text(&People::CompanyCity),
     .flags = Ditto,
     .spoken = "Company City"},
    {.name = "PEO:CompanyState",
     .at = {177, 84, 16, 11},
     .field = Field::text(&People::CompanyState),
     .flags = Ditto | Centered,
     .spoken = "Company State"},
    {.name = "PEO:CompanyZipCode",
     .at = {196, 84, 58, 11},
     .field = Field::text(&People::CompanyZipCode),
     .flags = Ditto,
     .spoken = "Company Zip Code"},
    {.name = "PEO:Country",
     .prompt = " Country:",
     .at = {70, 97, 120, 11},
     .tip = "Country of Residence",
     .field = Field::text(&People::Country),
     .flags = Ditto},
    {.name = "PEO:HomeAddress",
     .prompt = "Home:",
     .at = {70, 112, 160, 11},
     .field = Field::text(&People::HomeAddress),
     .flags = Ditto | Cleared,
     .spoken = "Home Address"},
    {.name = "PEO:HomeAddress2",
     .at = {70, 125, 160, 11},
     .field = Field::text(&People::HomeAddress2),
     .flags = Ditto | Cleared,
     .spoken = "Home Address, line 2"},
    {.name = "PEO:HomeCity",
     .at = {70, 138, 104, 11},
     .field = Field::text(&People::HomeCity),
     .flags = Ditto | Cleared,
     .spoken = "Home City"},
    {.name = "PEO:HomeState",
     .at = {177, 138, 16, 11},
     .field = Field::text(&People::HomeState),
     .flags = Ditto | Cleared | Centered,
     .spoken = "Home State"},
    {.name = "PEO:HomeZipCode",
     .at = {196, 138, 58, 11},
     .field = Field::text(&People::HomeZipCode),
     .flags = Ditto | Cleared,
     .spoken = "Home Zip Code"},
    {.name = "PEO:HmCountry",
     .prompt = " Country:",
     .at = {70, 151, 120, 11},
     .field = Field::text(&People::HmCountry),
     .flags = Ditto,
     .spoken = "Home Country"},
    {.name = "PEO:DefaultAddress",
     .at = {234, 112, 12, 11},
     .tip = "Default Print Address",
     .field = Field::check(&People::DefaultAddress, "Home", "Office"),
     .flags = Ditto | Cleared},
};

// The hidden rows have work to do in prime as well: being Cleared, they keep the day numbers and
// the update stamp of a duplicated person out of the new one.
const FormControl<People> kPersonal[] = {
    {.name = "PEO:Birthday",
     .prompt = "Birthday:",
     .at = {70, 17, 56, 11},
     .tip = "Enter Birthday",
     .field = Field::number(&People::Birthday, kDatePicture),
     .flags = Ditto | Cleared},
    {.name = "PopCalendar",
     .at = {129, 17, 14, 11},
     .tip = kCalendarTip,
     .flags = TabFocus,
     .icon = "calendar"},
    // The derived and stamp fields travel with the tab but are never shown.
    {.name = "PEO:BDayDayOfYear",
     .at = {147, 17, 40, 11},
     .tip = "The day number of the year for the birthday",
     .field = Field::number(&People::BDayDayOfYear, kCountPicture),
     .flags = Hidden | Cleared},
    {.name = "PEO:SpouseName",
     .prompt = "Spouse Name:",
     .at = {70, 30, 96, 11},
     .field = Field::text(&People::SpouseName),
     .flags = Ditto | Cleared},
    {.name = "PEO:Anniversary",
     .prompt = "Anniversary:",
     .at = {70, 43, 56, 11},
     .tip = "Wedding Anniversary",
     .field = Field::number(&People::Anniversary, kDatePicture),
     .flags = Ditto | Cleared},
    {.name = "PopCalendar:2",
     .at = {129, 43, 14, 11},
     .tip = kCalendarTip,
     .flags = TabFocus,
     .icon = "calendar"},
    {.name = "PEO:AnnivDayOfYear",
     .at = {147, 43, 40, 11},
     .tip = "The day number of the year for the anniversary",
     .field = Field::number(&People::AnnivDayOfYear, kCountPicture),
     .flags = Hidden | Cleared},
    {.name = "PEO:Notes",
     .prompt = "Comments:",
     .at = {70, 60, 255, kBottom - 60},
     .field = Field::memo(&People::Notes),
     .flags = Cleared},
    {.name = "PEO:UpdateTime",
     .at = {270, 17, 40, 11},
     .tip = "Time of Last Update to this record",
     .field = Field::number(&People::UpdateTime, "@t7B"),
     .flags = Hidden | Cleared},
    {.name = "PEO:UpdateDate",
     .at = {270, 30, 40, 11},
     .tip = "Date of Last Update to this Record",
     .field = Field::number(&People::UpdateDate, "@d17B"),
     .flags = Hidden | Cleared},
};

const FormControl<People> kNotes[] = {
    {.name = "PEO:Memo",
     .at = {6, 17, 319, kBottom - 17},
     .tip = "Additional Comments or Information",
     .field = Field::memo(&People::Memo),
     .flags = Cleared},
};

// The top of the call log tab; the list of calls and its buttons follow.
const FormControl<People> kCallLog[] = {
    {.name = "PEO:NextCall",
     .prompt = "Next Scheduled Call:",
     .at = {86, 17, 56, 11},
     .tip = "Next Call Scheduled",
     .field = Field::number(&People::NextCall, kDatePicture),
     .flags = Ditto | Cleared,
     .promptAt = {6, 17, 78, 11}},
    {.name = "PopCalendar:3",
     .at = {145, 17, 14, 11},
     .tip = kCalendarTip,
     .flags = TabFocus,
     .icon = "calendar"},
    {.name = "PEO:CallPurpose",
     .prompt = "Call Purpose:",
     .at = {86, 30, 237, 11},
     .field = Field::text(&People::CallPurpose),
     .flags = Ditto | Cleared,
     .promptAt = {6, 30, 78, 11}},
    {.name = "CallHistory", .prompt = "Call History Log", .at = {6, 47, 120, 10}, .flags = Bold},
};

// prime walks these tables to blank the Cleared fields of a new person. A table left out here
// would let a duplicate keep the personal fields of its original. The phones tab has no table, as
// its data are records of their own.
const std::span<const FormControl<People>> kTabs[] = {kGeneral, kAddress, kPersonal, kNotes,
                                                      kCallLog};

// A spot over an icon that answers a click; the hand cursor tells that it does.
class HotSpot final : public QWidget {
public:
    // The callback is taken by value and moved into the member, so a lambda made on the spot lives
    // as long as the widget.
    HotSpot(QWidget* parent, std::function<void()> clicked)
        : QWidget(parent)
        , m_clicked(std::move(clicked))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Acts on the press, not on the release. Other buttons, and a spot without a callback, go to
    // QWidget, whose handler ignores the event so that the parent gets it.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && m_clicked)
            m_clicked();
        else
            QWidget::mousePressEvent(event);
    }

private:
    std::function<void()> m_clicked;
};

QLabel* iconLabel(QWidget* parent, const char* name, const QPixmap& pixmap)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The blanks a picture may put around a number are trimmed, so a right-aligned entry shows the
// number at its edge.
QString formatted(qint64 value, const QString& picture)
{
    return Picture::format(QVariant(value), picture).trimmed();
}

} // namespace

// keepBuffer matters to an insert alone: true starts the new person from the one in the buffer,
// false from an empty record. For change and view prime does not look at it.
Response UpdatePeople::run(AppContext& ctx, Request request, People& buffer, QWidget* parent,
                           bool keepBuffer)
{
    return runForm<UpdatePeople>(ctx, request, buffer, parent, keepBuffer);
}

UpdatePeople::UpdatePeople(AppContext& ctx, Request request, People& person, QWidget* parent,
                           bool keepBuffer)
    : FormRecord<People>(ctx, kProcedure, request, person, parent)
{
    setWindowIcon(Resources::icon(QStringLiteral("names")));
    setCaptions(QStringLiteral("Update the People File"),
                {{Request::Insert, QStringLiteral("Adding a Name")},
                 {Request::Change, QStringLiteral("Changing a Name")},
                 {Request::View, QStringLiteral("View Record")}});
    setDialogSize(339, 203);

    // The category browse, the calendar, the browser and the phone and call forms are opened
    // through these five function members, so replacing one changes how the form reaches that
    // window. The four that open a window pass this form as its parent.
    m_lookupCategory = [this](Category& category) {
        return BrowseCategory::select(context(), category, this);
    };
    m_pickDate = [this](const QString& title, Date start) {
        return PopupCalendar::run(title, start, context().clock, this);
    };
    m_openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    m_phoneForm = [this](Request r, Phones& phone) {
        return UpdatePhones::run(context(), r, phone, this);
    };
    m_callForm = [this](Request r, Log& call) {
        return UpdateCallLog::run(context(), r, call, this);
    };

    prime(keepBuffer);
    // Without a stored person there is no customer number for the lists, so the form is left
    // without tabs. The widget pointers that build would set must not be used in that case.
    if (!m_ready)
        return;
    // opened writes to labels, icons and buttons made by build and copies the text of an entry
    // that build has loaded, so the two cannot change places.
    build();
    opened();
}

UpdatePeople::~UpdatePeople()
{
    // A form torn down without being closed (the program ending) still gives back the person it
    // reserved.
    if (!m_finished)
        undoInsert();
    // The entries are deleted by the base class destructors, after the members of this class are
    // gone. An entry that loses the focus on the way can emit editingFinished, and applyRule would
    // then read m_zipEntries when it no longer exists.
    for (QLineEdit* e : std::as_const(m_phoneEntries) + m_zipEntries)
        disconnect(e, nullptr, this, nullptr);
}

// Insert: the new person starts from an empty record (or the one being duplicated) without any
// of the personal fields, and is stored at once so that phones and calls can refer to it.
void UpdatePeople::prime(bool keepBuffer)
{
    People& p = buffer();
    const bool insert = request() == Request::Insert;
    if (insert) {
        if (!keepBuffer)
            p = People{};
        // A duplicated person arrives with the position of its original. It is dropped before the
        // reservation, so that the new person does not stand for the old record.
        p.pos = {};
        for (const auto& tab : kTabs)
            FormBuilder::clear(p, tab);
        // The day and month of the two dates are no entries of their own.
        p.BirthMonth = 0;
        // These have no row in the tab tables, so FormBuilder::clear does not reach them.
        p.Birth_Day = 0;
        p.AnnivDay = 0;
        p.AnnivMonth = 0;
        // The stored reservation must not carry the copied person's name or addresses in its
        // derived fields (the call form shows the stored full name).
        Derived::names(p);
    }
    // A person without a category gets the default one; a view shows the record as it is.
    if (request() != Request::View && p.Category.isEmpty())
        p.Category = context().globals.GloDefaultCategory;
    if (insert) {
        // On success the person is stored and p.pos.id names the new record. On failure no id is
        // kept and m_finished is set, so the destructor has nothing to take back.
        if (!Numbering::reserveCustomerNumber(context().db, p, context().prompter)) {
            m_ready = false;
            m_finished = true;
            return;
        }
        // The id is kept apart from the buffer so that undoInsert can find the stored record
        // whatever happens to the buffer meanwhile.
        m_reservedId = p.pos.id;
        // From here on the reserved record counts as the one read, not the empty or copied person
        // the form was called with.
        markRead();
    }
    // Taken after the default category and the customer number are filled in, so isChanged does
    // not count either as a change made by the user.
    m_shown = p;
}

QWidget* UpdatePeople::newTab(const QString& title, const QString& tip)
{
    QWidget* page = addPage(m_sheet, title, tip);
    // addPage has put the page at the end of the sheet, so the last index is its own. The first
    // tab gets the plain holder name; the second has index 1 and gets "FullNameHolder:2".
    const int index = m_sheet->count() - 1;
    auto* holder = new QLabel(page);
    holder->setObjectName(index == 0 ? QStringLiteral("FullNameHolder")
                                     : QStringLiteral("FullNameHolder:%1").arg(index + 1));
    holder->setFont(Fonts::font(QStringLiteral("Arial"), 10, true));
    // The text is a name someone typed. Without this, QLabel would guess the format and could show
    // a name that looks like markup as rich text.
    holder->setTextFormat(Qt::PlainText);
    place(holder, {6, 3, 280, 12});
    // Collected so that opened can write the full name on every tab in one loop.
    m_holders << holder;
    return page;
}

void UpdatePeople::build()
{
    m_sheet = addSheet({2, 2, 335, 184});
    // The order of these six calls fixes the tab indexes that the Tab values stand for in showTab.
    // buildGeneral must also come before buildCallLog, which connects the next call entry to a
    // label made on the general tab.
    buildGeneral();
    buildAddress();
    buildPhones();
    buildPersonal();
    buildNotes();
    buildCallLog();

    addOkCancel(
        {237, 188, 48, 13}, {289, 188, 48, 13}, QStringLiteral("Save and close this window."),
        QStringLiteral("Close this window without adding the\nrecord or saving the changes."));

    m_print = new QPushButton(this);
    m_print->setObjectName(QStringLiteral("PrintButton"));
    m_print->setIcon(Resources::icon(QStringLiteral("printer")));
    m_print->setAutoDefault(false);
    m_print->setToolTip(QStringLiteral("Print Details"));
    m_print->setStatusTip(QStringLiteral("Print Details on this Individual"));
    place(m_print, {2, 188, 20, 13});
    // The one-person report may be missing from this build.
    m_print->setEnabled(ProcedureRegistry::find(kReport) != nullptr);
    connect(m_print, &QPushButton::clicked, this, &UpdatePeople::printDetails);

    // Loads once all tabs exist, so that the entries of every tab are filled from the buffer, and
    // before opened reads the next call back from its entry.
    fields().load();
    m_sheet->setCurrentIndex(GeneralTab);
    m_firstName->setFocus();
}

void UpdatePeople::buildGeneral()
{
    QWidget* page = newTab(QStringLiteral("&General Info"), QStringLiteral("Name, Phones, Email"));
    addControls<People>(page, buffer(), kGeneral, kPrompts);
    m_firstName = control<QLineEdit>(QStringLiteral("PEO:FirstName"));
    m_lookup = control<QPushButton>(QStringLiteral("CallLookup"));
    connect(m_lookup, &QPushButton::clicked, this, &UpdatePeople::lookupCategory);
    m_category = control<QLineEdit>(QStringLiteral("PEO:Category"));
    // Gets the test for a typed category and the same lookup the button starts. The lookup can
    // therefore be asked for from two sides, which is why lookupCategory guards against running
    // twice.
    FormLookup::onEntry(
        m_category, [this](const QString& text) { return BrowseCategory::exists(context(), text); },
        [this] { lookupCategory(); });
    m_mail = control<QPushButton>(QStringLiteral("EmailButton"));
    connect(m_mail, &QPushButton::clicked, this, &UpdatePeople::sendEmail);
    m_email = control<QLineEdit>(QStringLiteral("PEO:EmailAddress"));
    connect(m_email, &QLineEdit::textChanged, this, &UpdatePeople::emailEdited);
    for (const char* name :
         {"PEO:OfficePhone", "PEO:OfficeFax", "PEO:MobilePhone", "PEO:HomePhone"})
        m_phoneEntries << control<QLineEdit>(QString::fromLatin1(name));

    // The notes on the other tabs, announced at the top right; a click there shows them.
    const QPixmap note = Resources::icon(QStringLiteral("note")).pixmap(units().y(12));
    // Makes an icon and a hot spot over the same rectangle. The spot is created after the label
    // and so lies above it and gets the click. Both are returned, because opened has to show or
    // hide them together.
    const auto noteIcon = [&](const char* icon, const char* spot, int x, const QString& tip,
                              std::function<void()> clicked) {
        QLabel* label = iconLabel(page, icon, note);
        label->setToolTip(tip);
        place(label, {x, 17, 13, 13});
        auto* hot = new HotSpot(page, std::move(clicked));
        hot->setObjectName(QString::fromLatin1(spot));
        hot->setToolTip(tip);
        place(hot, {x, 17, 13, 13});
        return std::pair{label, static_cast<QWidget*>(hot)};
    };
    // The lambda captures this, not the memo: m_comments is still unset here, since buildPersonal
    // runs later, and is read when the click comes. The same holds for m_memo below.
    std::tie(m_noteIcon1, m_noteSpot1) =
        noteIcon("NoteIcon1", "NoteHotSpot1", 296, QStringLiteral("Comments"),
                 [this] { showTab(PersonalTab, m_comments); });
    std::tie(m_noteIcon2, m_noteSpot2) =
        noteIcon("NoteIcon2", "NoteHotSpot2", 312, QStringLiteral("Notes"),
                 [this] { showTab(NotesTab, m_memo); });

    // The next call, beside the phones: the icon says one is planned, a click shows the log.
    m_phoneIcon = iconLabel(page, "PhoneIcon",
                            Resources::icon(QStringLiteral("phone")).pixmap(units().y(16)));
    place(m_phoneIcon, {276, 76, 22, 20});
    // No member keeps this spot, and opened hides the icon alone. A click here leads to the call
    // log even when no next call is planned.
    auto* phoneSpot = new HotSpot(page, [this] { showTab(CallLogTab); });
    phoneSpot->setObjectName(QStringLiteral("PhoneHotSpot"));
    phoneSpot->setToolTip(QStringLiteral("Call Log"));
    place(phoneSpot, {276, 76, 22, 20});
    auto* nextLabel = new QLabel(QStringLiteral("Next Call:"), page);
    nextLabel->setAlignment(Qt::AlignCenter);
    place(nextLabel, {258, 100, 64, 10});
    m_nextCallShown = new QLabel(page);
    m_nextCallShown->setObjectName(QStringLiteral("PEO:NextCall:2"));
    m_nextCallShown->setAlignment(Qt::AlignCenter);
    m_nextCallShown->setFrameShape(QFrame::StyledPanel);
    m_nextCallShown->setToolTip(QStringLiteral("Next Call Scheduled"));
    place(m_nextCallShown, {258, 110, 64, 11});

    // Each lambda holds its own copy of the pointer e, since the loop variable is gone when the
    // signal arrives. editingFinished comes on Enter or when the entry loses the focus.
    for (QLineEdit* e : std::as_const(m_phoneEntries))
        connect(e, &QLineEdit::editingFinished, this, [this, e] { applyRule(e); });
}

void UpdatePeople::buildAddress()
{
    QWidget* page = newTab(QStringLiteral("&Address Info"), QStringLiteral("Address details"));
    addControls<People>(page, buffer(), kAddress, kPrompts);
    control(QStringLiteral("PEO:DefaultAddress"))
        ->setStatusTip(
            QStringLiteral("Tick this box when the home address is the default print address"));
    // Being in this list is what makes applyRule use the zip rule for an entry, so a further zip
    // entry has to be added here and not to m_phoneEntries.
    m_zipEntries = {control<QLineEdit>(QStringLiteral("PEO:CompanyZipCode")),
                    control<QLineEdit>(QStringLiteral("PEO:HomeZipCode"))};
    for (QLineEdit* e : std::as_const(m_zipEntries))
        connect(e, &QLineEdit::editingFinished, this, [this, e] { applyRule(e); });
}

void UpdatePeople::buildPhones()
{
    QWidget* page = newTab(QStringLiteral("&Phones"), QStringLiteral("Additional Phones"));

    m_phones = new BrowseList(context().db, page);
    m_phones->setGoneNotice(
        [this] { context().prompter.ask(StandardMessages::changedByAnotherStation()); });
    m_phones->setObjectName(QStringLiteral("Browse:2"));
    BrowseView view(&Phones::table(), Schema::key(QStringLiteral("PHO:KeyCustomerNumber")));
    // Holds the list to this person. The number is read once, while the tab is built, so prime
    // must have reserved it for a new person by then.
    view.range = {QVariant(qint64(buffer().CustomerNumber))};
    m_phones->setView(view);
    m_phones->setFormat(kPhonesFormat);
    // The list shows a number typed as bare digits formatted; the stored text stays as it is.
    m_phones->setRecordFiller<Phones>([](const Phones& ph) {
        return QVariantList{ph.PhoneDescription.str(),
                            PhoneRule::apply(ph.PhoneNumber, PhoneRule::Variant::List),
                            QVariant(qint64(ph.Extn))};
    });
    m_phones->setLocator(Locator::Kind::Incremental, QStringLiteral("PhoneDescription"));
    // The list runs from 17 to 17 + 128 = 145, and the buttons from 149 to 162, which leaves a gap
    // of 4 units.
    place(m_phones, {6, 17, 319, kBottom - 34});

    m_phoneButtons = new BrowseButtons(m_phones);
    // The helper captures by reference and is used only inside this method. The callback it binds
    // outlives the method and so copies the request.
    const auto button = [&](BrowseCommand command, const char* name, const QString& text, int x,
                            Request request) {
        auto* b = new QPushButton(text, page);
        b->setObjectName(QString::fromLatin1(name));
        place(b, {x, kBottom - 13, 48, 13});
        m_phoneButtons->bind(command, b, [this, request] { updatePhone(request); });
        // In view mode all three commands are disallowed; updatePhone checks the mode again for
        // itself.
        m_phoneButtons->setAllowed(command, !viewOnly());
    };
    button(BrowseCommand::Insert, "Insert:2", QStringLiteral("&Insert"), 173, Request::Insert);
    button(BrowseCommand::Change, "Change:2", QStringLiteral("&Change"), 224, Request::Change);
    button(BrowseCommand::Delete, "Delete:2", QStringLiteral("&Delete"), 277, Request::Delete);
    m_phones->reload();
}

void UpdatePeople::buildPersonal()
{
    QWidget* page = newTab(QStringLiteral("Personal &Info"), QStringLiteral("Personal Data"));
    addControls<People>(page, buffer(), kPersonal, kPrompts);
    m_birthday = control<QLineEdit>(QStringLiteral("PEO:Birthday"));
    m_anniversary = control<QLineEdit>(QStringLiteral("PEO:Anniversary"));
    m_comments = control<QPlainTextEdit>(QStringLiteral("PEO:Notes"));
    // The member is passed next to its entry, because the picker must write the date to the buffer
    // and then refresh the entry from it.
    calendarButton(QStringLiteral("PopCalendar"), m_birthday, buffer().Birthday,
                   QStringLiteral("Birthday Calendar"));
    calendarButton(QStringLiteral("PopCalendar:2"), m_anniversary, buffer().Anniversary,
                   QStringLiteral("Anniversary Calendar"));
}

void UpdatePeople::buildNotes()
{
    QWidget* page = newTab(QStringLiteral("&Notes"), QStringLiteral("Comments"));
    addControls<People>(page, buffer(), kNotes);
    m_memo = control<QPlainTextEdit>(QStringLiteral("PEO:Memo"));
}

void UpdatePeople::calendarButton(const QString& name, QLineEdit* date, Date& member,
                                  const QString& title)
{
    auto* b = control<QPushButton>(name);
    // Capturing the reference parameter by value would copy the date as it stands now. The pointer
    // lets pickDate change the member itself at the click, so the buffer must live as long as the
    // form.
    Date* field = &member;
    connect(b, &QPushButton::clicked, this,
            [this, date, field, title] { pickDate(date, *field, title); });
    // opened disables the buttons in this list when the record is only viewed.
    m_calendars << b;
}

void UpdatePeople::buildCallLog()
{
    QWidget* page = newTab(QStringLiteral("&Call Log"), QStringLiteral("Call Log"));
    addControls<People>(page, buffer(), kCallLog, kPrompts);
    People& p = buffer();
    m_nextCall = control<QLineEdit>(QStringLiteral("PEO:NextCall"));
    calendarButton(QStringLiteral("PopCalendar:3"), m_nextCall, p.NextCall,
                   QStringLiteral("Next Call Date"));
    // The general tab shows the same date.
    connect(m_nextCall, &QLineEdit::textChanged, m_nextCallShown, &QLabel::setText);

    const int y = 57;
    m_calls = new BrowseList(context().db, page);
    m_calls->setGoneNotice(
        [this] { context().prompter.ask(StandardMessages::changedByAnotherStation()); });
    m_calls->setObjectName(QStringLiteral("Browse:3"));
    // Newest call first; calls of one day in the order of their descriptions.
    BrowseView view;
    view.table = &Log::table();
    // The question mark is filled from filterValues, so the two must agree in number and order.
    // The "t" is the alias that the order terms below use as well.
    view.filter = QStringLiteral("t.CustomerNum = ?");
    view.filterValues = {QVariant(qint64(p.CustomerNumber))};
    // The person's calls by LOG:KeyCustomerNum, whose index serves the filter and the date order.
    view.order =
        QStringLiteral("t.CallDate DESC, ") +
        Schema::compareTerm(Log::table(), QStringLiteral("Description"), QStringLiteral("t"));
    m_calls->setView(view);
    m_calls->setFormat(kCallsFormat);
    m_calls->setRecordFiller<Log>([](const Log& call) {
        return QVariantList{QVariant(qint64(call.CallDate)), call.Description.str()};
    });
    place(m_calls, {6, y, 252, kBottom - y});
    // Connected before the reload at the end of the method, so that the count of the first load
    // reaches countCalls too.
    connect(m_calls, &BrowseList::countChanged, this, &UpdatePeople::countCalls);

    m_callButtons = new BrowseButtons(m_calls);
    const int buttonsX = 265;
    // Works as the helper on the phones tab does, but stacks the buttons: with y at 57 they start
    // at 57, 73 and 89, each 13 units high.
    const auto button = [&](BrowseCommand command, const char* name, const QString& text, int by,
                            Request request) {
        auto* b = new QPushButton(text, page);
        b->setObjectName(QString::fromLatin1(name));
        place(b, {buttonsX, by, 60, 13});
        m_callButtons->bind(command, b, [this, request] { updateCall(request); });
        m_callButtons->setAllowed(command, !viewOnly());
    };
    button(BrowseCommand::Insert, "Insert:3", QStringLiteral("&Insert"), y, Request::Insert);
    button(BrowseCommand::Change, "Change:3", QStringLiteral("&Change"), y + 16, Request::Change);
    button(BrowseCommand::Delete, "Delete:3", QStringLiteral("&Delete"), y + 32, Request::Delete);

    auto* totalPrompt = new QLabel(QStringLiteral("Total Calls:"), page);
    place(totalPrompt, {buttonsX, kBottom - 22, 60, 10});
    m_countCalls = new QLineEdit(page);
    m_countCalls->setObjectName(QStringLiteral("CountCalls"));
    m_countCalls->setReadOnly(true);
    // Together with read-only this makes the total a display: neither the Tab key nor a click
    // brings the user into it.
    m_countCalls->setFocusPolicy(Qt::NoFocus);
    m_countCalls->setAlignment(Qt::AlignRight);
    m_countCalls->setToolTip(QStringLiteral("Total Calls"));
    totalPrompt->setBuddy(m_countCalls);
    place(m_countCalls, {buttonsX, kBottom - 11, 60, 11});
    // Runs after m_countCalls is made, because countCalls writes the total into that entry.
    m_calls->reload();
}

// What the window does as it opens: the name at the top of every tab, the default category,
// and the buttons and icons that depend on the record.
void UpdatePeople::opened()
{
    const People& p = buffer();
    // Kept for printDetails, which hands this number to the report.
    m_savedCustomerNumber = p.CustomerNumber;
    // Cut to 55 characters for the line above the tabs. The holders are set here alone, so they
    // keep the name as it was at opening while the user types another.
    const QString holder = Derived::fullName(p.FirstName, p.MiddleIntial, p.LastName).left(55);
    for (QLabel* h : std::as_const(m_holders))
        h->setText(holder);
    // emailEdited does not hide the button for an empty address while e-mail is on, so a person
    // without one has to be dealt with here.
    m_mail->setVisible(context().globals.emailOn() && !p.EmailAddress.isEmpty());
    m_phoneIcon->setVisible(p.NextCall != 0);
    // The entry already holds the date in its picture, so its text is copied instead of formatting
    // the date a second time.
    m_nextCallShown->setText(m_nextCall->text());
    m_noteIcon1->setVisible(!p.Notes.isEmpty());
    // The spot goes with its icon; left visible, it would show a hand cursor over nothing. Both
    // depend on the stored text at opening, not on what is typed later.
    m_noteSpot1->setVisible(!p.Notes.isEmpty());
    m_noteIcon2->setVisible(!p.Memo.isEmpty());
    m_noteSpot2->setVisible(!p.Memo.isEmpty());
    // The first of January of the current year by the form's clock, kept for save, which passes it
    // to Derived::daysOfYear.
    m_firstOfYear = Dates::fromMdy(1, 1, Dates::year(context().clock.today()));

    // Nothing in view mode may change the record.
    m_lookup->setEnabled(!viewOnly());
    for (QPushButton* b : std::as_const(m_calendars))
        b->setEnabled(!viewOnly());
}

void UpdatePeople::lookupCategory()
{
    // Opening the browse takes the focus from the category entry, which can ask for the lookup
    // again while the first is still open. The flag turns that second request away.
    if (viewOnly() || m_lookingUp)
        return;
    m_lookingUp = true;
    Category chosen;
    // The browse gets the text as typed, so it can start from there even if no such category
    // exists.
    chosen.Category = m_category->text();
    // A cancelled lookup keeps what the entry holds, even a category that does not exist.
    if (m_lookupCategory(chosen) == Response::Completed)
        m_category->setText(chosen.Category);
    // The focus returns while the flag is still set, so focus events on the way do not start
    // another lookup.
    m_category->setFocus();
    m_lookingUp = false;
}

void UpdatePeople::pickDate(QLineEdit* entry, Date& member, const QString& title)
{
    if (viewOnly())
        return;
    // The picker starts at the date as it stands on the screen.
    bool ok = false;
    // The entry may hold a date that has not reached the buffer yet, so its text is parsed first.
    // When the text is no date, ok stays false and the picker starts at the member.
    const QVariant typed = Picture::parse(entry->text().trimmed(), kDatePicture, &ok);
    const Date start = ok ? Date(typed.toInt()) : member;
    const std::optional<Date> picked = m_pickDate(title, start);
    // Cancelling the picker leaves the date alone; a date is cleared by blanking the entry.
    if (picked) {
        // The member is set before the load, which fills the entry from it. Only this entry is
        // loaded, so what the user typed elsewhere is not overwritten by the buffer.
        member = *picked;
        fields().load(entry);
    }
    entry->setFocus();
}

void UpdatePeople::emailEdited(const QString& text)
{
    // The button appears with the first character typed and stays when the address is emptied.
    if (!context().globals.emailOn())
        m_mail->setVisible(false);
    else if (!text.isEmpty())
        m_mail->setVisible(true);
}

void UpdatePeople::sendEmail()
{
    if (!context().globals.emailOn())
        return;
    // Takes the address from the entry, so one just typed works before it is saved. There is no
    // check for view mode, because sending changes nothing in the record.
    m_openUrl(Desktop::mailtoUrl(m_email->text()));
}

void UpdatePeople::printDetails()
{
    if (!ProcedureRegistry::find(kReport))
        return;
    // The report learns which person to print through this global, so it has to be set before
    // start.
    context().globals.VarReptRecord = m_savedCustomerNumber;
    context().start(kReport);
}

void UpdatePeople::showTab(Tab tab, QWidget* focus)
{
    // The tab is switched first, because a widget on a hidden page cannot take the keyboard focus
    // at once. Without a widget to focus, as for the call log, the switch is all that happens.
    m_sheet->setCurrentIndex(tab);
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

void UpdatePeople::updatePhone(Request request)
{
    if (viewOnly())
        return;
    // The last argument ties the phone to this person. A phone with another customer number would
    // fall outside the range of the list and not show up in it.
    m_phones->callForm<Phones>(request, m_phoneForm, [this](Phones& phone) {
        phone.CustomerNumber = buffer().CustomerNumber;
    });
}

void UpdatePeople::updateCall(Request request)
{
    if (viewOnly())
        return;
    // The number must be the one the list filters on, or the new call would be missing from both
    // the list and the total.
    m_calls->callForm<Log>(request, m_callForm,
                           [this](Log& call) { call.CustomerNum = buffer().CustomerNumber; });
}

void UpdatePeople::countCalls(qint64 count)
{
    // Capped before the cast, as the value is kept in 16 bits: 40000 calls show as 32767, where a
    // plain cast would give -25536.
    m_countCallsValue = qint16(qMin<qint64>(count, 32767));
    m_countCalls->setText(formatted(m_countCallsValue, kCountPicture));
}

void UpdatePeople::applyRule(QLineEdit* entry)
{
    // Only text the user edited is formatted, so a number loaded from the record stays as stored
    // when the user just passes through. setText clears the modified mark, so an entry already
    // formatted is left alone the next time.
    if (viewOnly() || !entry->isModified())
        return;
    // The same digits fare differently by entry: 5551234 becomes 555-1234 in a phone entry but
    // stays as it is in a zip entry, while 123456789 becomes 12345-6789 in both.
    const PhoneRule::Variant variant =
        m_zipEntries.contains(entry) ? PhoneRule::Variant::Zip : PhoneRule::Variant::Form;
    const QString result = PhoneRule::apply(entry->text(), variant);
    // Skipped when nothing changes, because setText would also drop the undo history and move the
    // cursor.
    if (result != entry->text())
        entry->setText(result);
}

void UpdatePeople::applyEntryRules()
{
    // Entries already handled on leaving cost nothing here, as applyRule passes over those no
    // longer marked as modified.
    for (QLineEdit* e : std::as_const(m_phoneEntries) + m_zipEntries)
        applyRule(e);
}

void UpdatePeople::accept()
{
    // An entry still being typed in is left by pressing OK.
    if (!viewOnly())
        applyEntryRules();
    // Comes after the rules, so that the form is saved with the formatted numbers and not with the
    // bare digits.
    FormDialog::accept();
}

bool UpdatePeople::isChanged()
{
    // The entries go into the buffer first, since the comparison below works on the buffer; asking
    // for changes therefore updates it. An entry that cannot be stored counts as a change, so that
    // its text is not dropped unnoticed.
    if (!fields().store())
        return true;
    // Compared with the person as first shown, after prime had filled in its defaults, and not
    // with the record as read.
    if (!(buffer() == m_shown))
        return true;
    // Phones and calls added to a new person would be lost with it.
    return request() == Request::Insert && (m_phones->count() > 0 || m_calls->count() > 0);
}

FormDialog::SaveResult UpdatePeople::save()
{
    People& p = buffer();
    // A person opened and closed again without any change is not written.
    if (request() == Request::Change && p == asRead())
        return SaveResult::Saved;
    // These three steps fill fields the user does not enter, so they stand before the write. They
    // also have to stay behind the test above: the stamp sets the date and time of the update, and
    // an untouched person would then look changed.
    Derived::daysOfYear(p, m_firstOfYear);
    Derived::stamp(p, context().clock.today(), context().clock.now());
    Derived::names(p);
    // The new person was stored when the form opened: saving completes that record.
    const SaveResult result = updateBuffer();
    // The reservation has become a real person, and a zero id keeps undoInsert from deleting it.
    // After any other result the id stays, so giving up the form later still removes the record.
    if (result == SaveResult::Saved)
        m_reservedId = 0;
    return result;
}

void UpdatePeople::abandon()
{
    FormRecord<People>::abandon();
    // Follows the base class so that the cleared position is the last word on the buffer, which
    // must not point to a person that has been removed.
    undoInsert();
}

void UpdatePeople::undoInsert()
{
    // Zero means there is nothing to take back: the form was no insert, the person was saved, or
    // the undo has already run. That makes it harmless to call this from both abandon and the
    // destructor.
    if (!m_reservedId)
        return;
    // The reserved person goes under the delete rules, without asking: phones entered meanwhile
    // are kept without an owner, calls go with the person.
    if (auto stored = context().db.fetch<People>(m_reservedId))
        Relations::remove(context().db, *stored, false, context().prompter);
    // Zeroed even when the record was not found any more, so that the destructor does not try
    // again.
    m_reservedId = 0;
    buffer().pos = {};
}

void UpdatePeople::done(int result)
{
    // Tells the destructor that the form was closed in the regular way, where save or abandon has
    // settled what becomes of a reserved person. Set before the base call, so it already holds
    // while the dialog closes.
    m_finished = true;
    FormRecord<People>::done(result);
}

} // namespace kenby
