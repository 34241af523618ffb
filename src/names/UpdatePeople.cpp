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
#include "platform/Picture.h"
#include "widgets/BrowseButtons.h"
#include "widgets/BrowseList.h"
#include "widgets/DialogUnits.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include <array>

namespace kenby {

namespace {

const QString kProcedure = QStringLiteral("UpdatePeople");
const QString kDatePicture = QStringLiteral("@D17B");
const QString kCountPicture = QStringLiteral("@n-7");
const QString kPhonesFormat = QStringLiteral("146L(2)|M~Phone Description~L(1)@s35@103R(2)|M~Phone "
                                             "Number~C(0)@s25@40R(2)|M~Extn/PIN~C(0)@N_12B@");
const QString kCallsFormat = QStringLiteral("57C(2)|M~Call Date~@D17B@154L(2)|M~Description~@s75@");
const QString kReport = QStringLiteral("OneNameRept");

// Where the prompts and the entries of a tab begin, and the height and spacing of a line, in
// dialog units.
constexpr int kPromptX = 6;
constexpr int kEntryX = 70;
constexpr int kLine = 11;
constexpr int kPitch = 13;
constexpr int kTop = 17;     // the first line under the name at the top of the tab
constexpr int kBottom = 162; // the lowest a control of a tab reaches

// A spot over an icon that answers a click; the hand cursor tells that it does.
class HotSpot final : public QWidget {
public:
    HotSpot(QWidget* parent, std::function<void()> clicked)
        : QWidget(parent)
        , m_clicked(std::move(clicked))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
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

// A sheet of note paper: yellow, with a folded corner and ruled lines.
QPixmap notePixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const qreal fold = s * 0.3;
    QPolygonF page;
    page << QPointF(s * 0.12, s * 0.06) << QPointF(s * 0.88 - fold, s * 0.06)
         << QPointF(s * 0.88, s * 0.06 + fold) << QPointF(s * 0.88, s * 0.94)
         << QPointF(s * 0.12, s * 0.94);
    p.setPen(QPen(QColor(0x9A, 0x7B, 0x10), 1));
    p.setBrush(QColor(0xFF, 0xE8, 0x6E));
    p.drawPolygon(page);
    QPolygonF corner;
    corner << QPointF(s * 0.88 - fold, s * 0.06) << QPointF(s * 0.88 - fold, s * 0.06 + fold)
           << QPointF(s * 0.88, s * 0.06 + fold);
    p.setBrush(QColor(0xF0, 0xC8, 0x30));
    p.drawPolygon(corner);
    p.setPen(QPen(QColor(0x80, 0x80, 0xA0), 1));
    for (qreal y = s * 0.42; y < s * 0.88; y += s * 0.14)
        p.drawLine(QPointF(s * 0.22, y), QPointF(s * 0.78, y));
    return pixmap;
}

QLabel* iconLabel(QWidget* parent, const char* name, const QPixmap& pixmap, const QRect& where)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(where);
    return label;
}

QPushButton* smallButton(QWidget* parent, const char* name, const QIcon& icon, const QRect& where,
                         const QString& tip)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(icon);
    b->setGeometry(where);
    b->setAutoDefault(false);
    b->setToolTip(tip);
    return b;
}

QString formatted(qint64 value, const QString& picture)
{
    return Picture::format(QVariant(value), picture).trimmed();
}

// A prompt before its entry on a tab, in dialog units.
QLabel* addPrompt(QWidget* page, const DialogUnits& du, const QString& text, int y, QWidget* buddy,
                  int x = kPromptX, int w = kEntryX - kPromptX - 2)
{
    auto* label = new QLabel(text, page);
    label->setGeometry(du.rect(x, y, w, kLine));
    label->setBuddy(buddy);
    return label;
}

// An entry on a tab, named as its field.
QLineEdit* addEntry(QWidget* page, const DialogUnits& du, const char* name, int x, int y, int w,
                    const QString& tip = {})
{
    auto* e = new QLineEdit(page);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(du.rect(x, y, w, kLine));
    e->setToolTip(tip);
    return e;
}

} // namespace

Response UpdatePeople::run(AppContext& ctx, Request request, People& buffer, QWidget* parent,
                           bool keepBuffer)
{
    if (request == Request::Delete)
        return deleteRecord(ctx, buffer);
    UpdatePeople form(ctx, request, buffer, parent, keepBuffer);
    if (!form.reserved())
        return Response::Cancelled;
    return form.FormDialog::run();
}

UpdatePeople::UpdatePeople(AppContext& ctx, Request request, People& person, QWidget* parent,
                           bool keepBuffer)
    : FormRecord<People>(ctx, kProcedure, request, person, parent)
{
    setObjectName(kProcedure);
    setProperty("helpTopic", kProcedure);
    setWindowIcon(QIcon(QStringLiteral(":/icons/names-16.png")));
    setCaptions(QStringLiteral("Update the People File"),
                {{Request::Insert, QStringLiteral("Adding a Name")},
                 {Request::Change, QStringLiteral("Changing a Name")},
                 {Request::View, QStringLiteral("View Record")}});
    setDialogSize(339, 203);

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
    if (!m_ready)
        return;
    build();
    opened();
}

UpdatePeople::~UpdatePeople()
{
    // A form torn down without being closed (the program ending) still gives back the person it
    // reserved.
    if (!m_finished)
        undoInsert();
    for (QLineEdit* e : std::as_const(m_phoneEntries) + m_zipEntries)
        disconnect(e, nullptr, this, nullptr);
    if (m_category)
        m_category->removeEventFilter(this);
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
        p.pos = {};
        p.LastName.clear();
        p.FirstName.clear();
        p.MiddleIntial.clear();
        p.NextCall = 0;
        p.CallPurpose.clear();
        p.OfficePhone.clear();
        p.OfficeExtn.clear();
        p.MobilePhone.clear();
        p.OfficeFax.clear();
        p.HomeAddress.clear();
        p.HomeAddress2.clear();
        p.HomeCity.clear();
        p.HomeState.clear();
        p.HomeZipCode.clear();
        p.HomePhone.clear();
        p.EmailAddress.clear();
        p.Email2.clear();
        p.Birthday = 0;
        p.BirthMonth = 0;
        p.Birth_Day = 0;
        p.SpouseName.clear();
        p.Anniversary = 0;
        p.AnnivDay = 0;
        p.AnnivMonth = 0;
        p.DefaultAddress.clear();
        p.UpdateDate = 0;
        p.UpdateTime = 0;
        p.Memo.clear();
        p.Notes.clear();
        // The stored reservation must not carry the copied person's name or addresses in its
        // derived fields (the call form shows the stored full name).
        p.BDayDayOfYear = 0;
        p.AnnivDayOfYear = 0;
        Derived::names(p);
    }
    // A person without a category gets the default one; a view shows the record as it is.
    if (request() != Request::View && p.Category.isEmpty())
        p.Category = context().globals.GloDefaultCategory;
    if (insert) {
        if (!Numbering::reserveCustomerNumber(context().db, p, context().prompter)) {
            m_ready = false;
            m_finished = true;
            return;
        }
        m_reservedId = p.pos.id;
        markRead();
    }
    m_shown = p;
}

QWidget* UpdatePeople::addPage(const QString& title, const QString& tip)
{
    auto* page = new QWidget(m_sheet);
    page->setObjectName(QStringLiteral("Tab:%1").arg(m_sheet->count() + 1));
    const int index = m_sheet->addTab(page, title);
    m_sheet->setTabToolTip(index, tip);

    const DialogUnits du(font());
    auto* holder = new QLabel(page);
    holder->setObjectName(index == 0 ? QStringLiteral("FullNameHolder")
                                     : QStringLiteral("FullNameHolder:%1").arg(index + 1));
    holder->setFont(Fonts::font(QStringLiteral("Arial"), 10, true));
    holder->setGeometry(du.rect(kPromptX, 3, 280, 12));
    holder->setTextFormat(Qt::PlainText);
    m_holders << holder;
    return page;
}

void UpdatePeople::build()
{
    const DialogUnits du(font());
    m_sheet = new QTabWidget(this);
    m_sheet->setObjectName(QStringLiteral("CurrentTab"));
    m_sheet->setGeometry(du.rect(2, 2, 335, 184));
    buildGeneral();
    buildAddress();
    buildPhones();
    buildPersonal();
    buildNotes();
    buildCallLog();

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setGeometry(du.rect(237, 188, 48, 13));
    ok->setToolTip(QStringLiteral("Save and close this window."));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setGeometry(du.rect(289, 188, 48, 13));
    cancel->setToolTip(
        QStringLiteral("Close this window without adding the\nrecord or saving the changes."));
    setOkCancel(ok, cancel);

    m_print = smallButton(this, "PrintButton", QIcon(QStringLiteral(":/icons/printer-16.png")),
                          du.rect(2, 188, 20, 13), QStringLiteral("Print Details"));
    m_print->setStatusTip(QStringLiteral("Print Details on this Individual"));
    // The one-person report may be missing from this build.
    m_print->setEnabled(ProcedureRegistry::find(kReport) != nullptr);
    connect(m_print, &QPushButton::clicked, this, &UpdatePeople::printDetails);

    fields().load();
    m_sheet->setCurrentIndex(GeneralTab);
    m_firstName->setFocus();
}

QWidget* UpdatePeople::buildGeneral()
{
    QWidget* page = addPage(QStringLiteral("&General Info"), QStringLiteral("Name, Phones, Email"));
    const DialogUnits du(font());
    People& p = buffer();

    const auto prompt = [&](auto&&... args) { return addPrompt(page, du, args...); };
    const auto entry = [&](auto&&... args) { return addEntry(page, du, args...); };

    // This tab has room to spare: its lines stand a little further apart.
    const int pitch = kPitch + 1;
    int y = kTop;
    m_firstName = entry("PEO:FirstName", kEntryX, y, 74, QStringLiteral("First Name"));
    QLineEdit* initial = entry("PEO:MiddleIntial", kEntryX + 77, y, 14);
    initial->setAlignment(Qt::AlignCenter);
    QLineEdit* last = entry("PEO:LastName", kEntryX + 94, y, 110, QStringLiteral("Last Name"));
    prompt(QStringLiteral("&Name:"), y, m_firstName);
    fields().bind(m_firstName, p.FirstName, true);
    fields().bind(initial, p.MiddleIntial, true);
    fields().bind(last, p.LastName, true);

    y += pitch;
    QLineEdit* title = entry("PEO:Title", kEntryX, y, 160, QStringLiteral("Job Title"));
    prompt(QStringLiteral("&Title:"), y, title);
    fields().bind(title, p.Title, true);

    y += pitch;
    QLineEdit* company = entry("PEO:CompanyName", kEntryX, y, 160);
    prompt(QStringLiteral("&Company Name:"), y, company);
    fields().bind(company, p.CompanyName, true);

    y += pitch;
    prompt(QStringLiteral("Category:"), y, nullptr, kPromptX, 44);
    m_lookup = smallButton(page, "CallLookup", QIcon(QStringLiteral(":/icons/categories-16.png")),
                           du.rect(kEntryX - 15, y, 13, kLine),
                           QStringLiteral("Select a Category from the Category Browse List"));
    connect(m_lookup, &QPushButton::clicked, this, &UpdatePeople::lookupCategory);
    m_category = entry("PEO:Category", kEntryX, y, 104);
    fields().bind(m_category, p.Category, true);
    m_category->installEventFilter(this);

    y += pitch + 3;
    const int phoneW = 92;
    QLineEdit* office =
        entry("PEO:OfficePhone", kEntryX, y, phoneW, QStringLiteral("Company Phone Number"));
    prompt(QStringLiteral("Office Phone:"), y, office);
    QLineEdit* extn = entry("PEO:OfficeExtn", kEntryX + phoneW + 24, y, 46,
                            QStringLiteral("Office Phone Extension"));
    prompt(QStringLiteral("Extn:"), y, extn, kEntryX + phoneW + 5, 18);
    y += pitch;
    QLineEdit* fax = entry("PEO:OfficeFax", kEntryX, y, phoneW);
    prompt(QStringLiteral("Office Fax:"), y, fax);
    y += pitch;
    QLineEdit* mobile = entry("PEO:MobilePhone", kEntryX, y, phoneW);
    prompt(QStringLiteral("Mobile Phone:"), y, mobile);
    y += pitch;
    QLineEdit* home = entry("PEO:HomePhone", kEntryX, y, phoneW);
    prompt(QStringLiteral("Home Phone:"), y, home);
    fields().bind(office, p.OfficePhone, true);
    fields().bind(extn, p.OfficeExtn, true);
    fields().bind(fax, p.OfficeFax, true);
    fields().bind(mobile, p.MobilePhone, true);
    fields().bind(home, p.HomePhone, true);
    m_phoneEntries = {office, fax, mobile, home};

    y += pitch + 3;
    prompt(QStringLiteral("Email Address:"), y, nullptr, kPromptX, 50);
    m_mail = smallButton(page, "EmailButton", QIcon(QStringLiteral(":/icons/mail-16.png")),
                         du.rect(kEntryX - 15, y, 13, kLine),
                         QStringLiteral("Send an e-mail to this address"));
    connect(m_mail, &QPushButton::clicked, this, &UpdatePeople::sendEmail);
    m_email = entry("PEO:EmailAddress", kEntryX, y, 200);
    fields().bind(m_email, p.EmailAddress, true);
    connect(m_email, &QLineEdit::textChanged, this, &UpdatePeople::emailEdited);
    y += pitch;
    QLineEdit* email2 =
        entry("PEO:Email2", kEntryX, y, 200, QStringLiteral("Alternate Email Address "));
    prompt(QStringLiteral("Alt. Email / Web:"), y, email2);
    fields().bind(email2, p.Email2, true);

    // The notes on the other tabs, announced at the top right; a click there shows them.
    const QPixmap note = notePixmap(du.y(12));
    m_noteIcon1 = iconLabel(page, "NoteIcon1", note, du.rect(296, kTop, 13, 13));
    m_noteIcon1->setToolTip(QStringLiteral("Comments"));
    m_noteSpot1 = new HotSpot(page, [this] { showTab(PersonalTab, m_comments); });
    m_noteSpot1->setObjectName(QStringLiteral("NoteHotSpot1"));
    m_noteSpot1->setGeometry(m_noteIcon1->geometry());
    m_noteSpot1->setToolTip(QStringLiteral("Comments"));
    m_noteIcon2 = iconLabel(page, "NoteIcon2", note, du.rect(312, kTop, 13, 13));
    m_noteIcon2->setToolTip(QStringLiteral("Notes"));
    m_noteSpot2 = new HotSpot(page, [this] { showTab(NotesTab, m_memo); });
    m_noteSpot2->setObjectName(QStringLiteral("NoteHotSpot2"));
    m_noteSpot2->setGeometry(m_noteIcon2->geometry());
    m_noteSpot2->setToolTip(QStringLiteral("Notes"));

    // The next call, beside the phones: the icon says one is planned, a click shows the log.
    const int callX = 258;
    const int phonesY = kTop + 4 * pitch + 3;
    m_phoneIcon =
        iconLabel(page, "PhoneIcon", QIcon(QStringLiteral(":/icons/phone-32.png")).pixmap(du.y(16)),
                  du.rect(callX + 18, phonesY, 22, 20));
    auto* phoneSpot = new HotSpot(page, [this] { showTab(CallLogTab); });
    phoneSpot->setObjectName(QStringLiteral("PhoneHotSpot"));
    phoneSpot->setGeometry(m_phoneIcon->geometry());
    phoneSpot->setToolTip(QStringLiteral("Call Log"));
    auto* nextLabel = new QLabel(QStringLiteral("Next Call:"), page);
    nextLabel->setGeometry(du.rect(callX, phonesY + 24, 64, 10));
    nextLabel->setAlignment(Qt::AlignCenter);
    m_nextCallShown = new QLabel(page);
    m_nextCallShown->setObjectName(QStringLiteral("PEO:NextCall:2"));
    m_nextCallShown->setGeometry(du.rect(callX, phonesY + 34, 64, 11));
    m_nextCallShown->setAlignment(Qt::AlignCenter);
    m_nextCallShown->setFrameShape(QFrame::StyledPanel);
    m_nextCallShown->setToolTip(QStringLiteral("Next Call Scheduled"));

    for (QLineEdit* e : std::as_const(m_phoneEntries))
        connect(e, &QLineEdit::editingFinished, this, [this, e] { applyRule(e); });
    return page;
}

QWidget* UpdatePeople::buildAddress()
{
    QWidget* page = addPage(QStringLiteral("&Address Info"), QStringLiteral("Address details"));
    const DialogUnits du(font());
    People& p = buffer();

    const auto prompt = [&](auto&&... args) { return addPrompt(page, du, args...); };
    const auto entry = [&](auto&&... args) { return addEntry(page, du, args...); };
    const auto cityLine = [&](const char* city, const char* state, const char* zip, int y) {
        QLineEdit* c = entry(city, kEntryX, y, 104);
        QLineEdit* s = entry(state, kEntryX + 107, y, 16);
        s->setAlignment(Qt::AlignCenter);
        QLineEdit* z = entry(zip, kEntryX + 126, y, 58);
        return std::array<QLineEdit*, 3>{c, s, z};
    };

    int y = kTop;
    QLineEdit* company = entry("PEO:CompanyName:2", kEntryX, y, 160);
    prompt(QStringLiteral("Company Name:"), y, company);
    fields().bind(company, p.CompanyName, true);
    y += kPitch;
    QLineEdit* dept = entry("PEO:CoDepartment", kEntryX, y, 160);
    prompt(QStringLiteral("&Department:"), y, dept);
    fields().bind(dept, p.CoDepartment, true);

    y += kPitch + 2;
    QLineEdit* a1 = entry("PEO:CompanyAddress", kEntryX, y, 160);
    prompt(QStringLiteral("&Company  Address:"), y, a1);
    QLineEdit* a2 = entry("PEO:CompanyAddress2", kEntryX, y + kPitch, 160);
    QLineEdit* a3 = entry("PEO:CompanyAddress3", kEntryX, y + 2 * kPitch, 160);
    y += 3 * kPitch;
    const auto co = cityLine("PEO:CompanyCity", "PEO:CompanyState", "PEO:CompanyZipCode", y);
    y += kPitch;
    QLineEdit* country =
        entry("PEO:Country", kEntryX, y, 120, QStringLiteral("Country of Residence"));
    prompt(QStringLiteral(" Country:"), y, country);
    fields().bind(a1, p.CompanyAddress, true);
    fields().bind(a2, p.CompanyAddress2, true);
    fields().bind(a3, p.CompanyAddress3, true);
    fields().bind(co[0], p.CompanyCity, true);
    fields().bind(co[1], p.CompanyState, true);
    fields().bind(co[2], p.CompanyZipCode, true);
    fields().bind(country, p.Country, true);

    y += kPitch + 2;
    QLineEdit* h1 = entry("PEO:HomeAddress", kEntryX, y, 160);
    prompt(QStringLiteral("Home:"), y, h1);
    const int homeY = y;
    QLineEdit* h2 = entry("PEO:HomeAddress2", kEntryX, y + kPitch, 160);
    y += 2 * kPitch;
    const auto hm = cityLine("PEO:HomeCity", "PEO:HomeState", "PEO:HomeZipCode", y);
    y += kPitch;
    QLineEdit* hmCountry = entry("PEO:HmCountry", kEntryX, y, 120);
    prompt(QStringLiteral(" Country:"), y, hmCountry);
    auto* defaultAddress = new QCheckBox(page);
    defaultAddress->setObjectName(QStringLiteral("PEO:DefaultAddress"));
    defaultAddress->setGeometry(du.rect(kEntryX + 164, homeY, 12, kLine));
    defaultAddress->setToolTip(QStringLiteral("Default Print Address"));
    defaultAddress->setStatusTip(
        QStringLiteral("Tick this box when the home address is the default print address"));
    fields().bind(h1, p.HomeAddress, true);
    fields().bind(defaultAddress, p.DefaultAddress, QStringLiteral("Home"),
                  QStringLiteral("Office"), true);
    fields().bind(h2, p.HomeAddress2, true);
    fields().bind(hm[0], p.HomeCity, true);
    fields().bind(hm[1], p.HomeState, true);
    fields().bind(hm[2], p.HomeZipCode, true);
    fields().bind(hmCountry, p.HmCountry, true);

    m_zipEntries = {co[2], hm[2]};
    for (QLineEdit* e : std::as_const(m_zipEntries))
        connect(e, &QLineEdit::editingFinished, this, [this, e] { applyRule(e); });
    return page;
}

QWidget* UpdatePeople::buildPhones()
{
    QWidget* page = addPage(QStringLiteral("&Phones"), QStringLiteral("Additional Phones"));
    const DialogUnits du(font());

    m_phones = new BrowseList(context().db, page);
    m_phones->setObjectName(QStringLiteral("Browse:2"));
    BrowseView view(&Phones::table(), Schema::key(QStringLiteral("PHO:KeyCustomerNumber")));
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
    m_phones->setGeometry(du.rect(kPromptX, kTop, 319, kBottom - 17 - kTop));

    m_phoneButtons = new BrowseButtons(m_phones);
    const auto button = [&](BrowseCommand command, const char* name, const QString& text, int x,
                            Request request) {
        auto* b = new QPushButton(text, page);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(du.rect(x, kBottom - 13, 48, 13));
        m_phoneButtons->bind(command, b, [this, request] { updatePhone(request); });
        m_phoneButtons->setAllowed(command, !viewOnly());
    };
    button(BrowseCommand::Insert, "Insert:2", QStringLiteral("&Insert"), 173, Request::Insert);
    button(BrowseCommand::Change, "Change:2", QStringLiteral("&Change"), 224, Request::Change);
    button(BrowseCommand::Delete, "Delete:2", QStringLiteral("&Delete"), 277, Request::Delete);
    m_phones->reload();
    return page;
}

QWidget* UpdatePeople::buildPersonal()
{
    QWidget* page = addPage(QStringLiteral("Personal &Info"), QStringLiteral("Personal Data"));
    const DialogUnits du(font());
    People& p = buffer();

    const auto prompt = [&](auto&&... args) { return addPrompt(page, du, args...); };
    const auto entry = [&](auto&&... args) { return addEntry(page, du, args...); };
    // The derived and stamp fields travel with the tab but are never shown.
    const auto hidden = [&](const char* name, int x, int y, const QString& tip, qint64 value,
                            const QString& picture) {
        QLineEdit* e = entry(name, x, y, 40, tip);
        e->setReadOnly(true);
        e->setVisible(false);
        e->setText(formatted(value, picture));
        m_hidden << e;
    };
    const auto calendar = [&](const char* name, int y, QLineEdit* date, Date& member,
                              const QString& title) {
        QPushButton* b = smallButton(page, name, UpdateCallLog::calendarIcon(),
                                     du.rect(kEntryX + 59, y, 14, kLine),
                                     QStringLiteral("Select a date using the Pop-up Calendar"));
        b->setFocusPolicy(Qt::TabFocus);
        Date* field = &member;
        connect(b, &QPushButton::clicked, this,
                [this, date, field, title] { pickDate(date, *field, title); });
        m_calendars << b;
    };

    int y = kTop;
    m_birthday = entry("PEO:Birthday", kEntryX, y, 56, QStringLiteral("Enter Birthday"));
    prompt(QStringLiteral("Birthday:"), y, m_birthday);
    fields().bind(m_birthday, p.Birthday, kDatePicture, true);
    calendar("PopCalendar", y, m_birthday, p.Birthday, QStringLiteral("Birthday Calendar"));
    hidden("PEO:BDayDayOfYear", kEntryX + 77, y,
           QStringLiteral("The day number of the year for the birthday"), p.BDayDayOfYear,
           kCountPicture);

    y += kPitch;
    QLineEdit* spouse = entry("PEO:SpouseName", kEntryX, y, 96);
    prompt(QStringLiteral("Spouse Name:"), y, spouse);
    fields().bind(spouse, p.SpouseName, true);

    y += kPitch;
    m_anniversary = entry("PEO:Anniversary", kEntryX, y, 56, QStringLiteral("Wedding Anniversary"));
    prompt(QStringLiteral("Anniversary:"), y, m_anniversary);
    fields().bind(m_anniversary, p.Anniversary, kDatePicture, true);
    calendar("PopCalendar:2", y, m_anniversary, p.Anniversary,
             QStringLiteral("Anniversary Calendar"));
    hidden("PEO:AnnivDayOfYear", kEntryX + 77, y,
           QStringLiteral("The day number of the year for the anniversary"), p.AnnivDayOfYear,
           kCountPicture);

    y += kPitch + 4;
    m_comments = new QPlainTextEdit(page);
    m_comments->setObjectName(QStringLiteral("PEO:Notes"));
    m_comments->setGeometry(du.rect(kEntryX, y, 255, kBottom - y));
    m_comments->setTabChangesFocus(true);
    prompt(QStringLiteral("Comments:"), y, m_comments);
    fields().bind(m_comments, p.Notes);

    hidden("PEO:UpdateTime", 270, kTop, QStringLiteral("Time of Last Update to this record"),
           p.UpdateTime, QStringLiteral("@t7B"));
    hidden("PEO:UpdateDate", 270, kTop + kPitch,
           QStringLiteral("Date of Last Update to this Record"), p.UpdateDate,
           QStringLiteral("@d17B"));
    return page;
}

QWidget* UpdatePeople::buildNotes()
{
    QWidget* page = addPage(QStringLiteral("&Notes"), QStringLiteral("Comments"));
    const DialogUnits du(font());
    m_memo = new QPlainTextEdit(page);
    m_memo->setObjectName(QStringLiteral("PEO:Memo"));
    m_memo->setGeometry(du.rect(kPromptX, kTop, 319, kBottom - kTop));
    m_memo->setToolTip(QStringLiteral("Additional Comments or Information"));
    m_memo->setTabChangesFocus(true);
    fields().bind(m_memo, buffer().Memo);
    return page;
}

QWidget* UpdatePeople::buildCallLog()
{
    QWidget* page = addPage(QStringLiteral("&Call Log"), QStringLiteral("Call Log"));
    const DialogUnits du(font());
    People& p = buffer();
    const int entryX = 86;

    int y = kTop;
    m_nextCall = new QLineEdit(page);
    m_nextCall->setObjectName(QStringLiteral("PEO:NextCall"));
    m_nextCall->setGeometry(du.rect(entryX, y, 56, kLine));
    m_nextCall->setToolTip(QStringLiteral("Next Call Scheduled"));
    auto* nextPrompt = new QLabel(QStringLiteral("Next Scheduled Call:"), page);
    nextPrompt->setGeometry(du.rect(kPromptX, y, entryX - kPromptX - 2, kLine));
    nextPrompt->setBuddy(m_nextCall);
    fields().bind(m_nextCall, p.NextCall, kDatePicture, true);
    QPushButton* cal = smallButton(page, "PopCalendar:3", UpdateCallLog::calendarIcon(),
                                   du.rect(entryX + 59, y, 14, kLine),
                                   QStringLiteral("Select a date using the Pop-up Calendar"));
    cal->setFocusPolicy(Qt::TabFocus);
    connect(cal, &QPushButton::clicked, this,
            [this] { pickDate(m_nextCall, buffer().NextCall, QStringLiteral("Next Call Date")); });
    m_calendars << cal;
    // The general tab shows the same date.
    connect(m_nextCall, &QLineEdit::textChanged, m_nextCallShown, &QLabel::setText);

    y += kPitch;
    auto* purpose = new QLineEdit(page);
    purpose->setObjectName(QStringLiteral("PEO:CallPurpose"));
    purpose->setGeometry(du.rect(entryX, y, 237, kLine));
    auto* purposePrompt = new QLabel(QStringLiteral("Call Purpose:"), page);
    purposePrompt->setGeometry(du.rect(kPromptX, y, entryX - kPromptX - 2, kLine));
    purposePrompt->setBuddy(purpose);
    fields().bind(purpose, p.CallPurpose, true);

    y += kPitch + 4;
    auto* history = new QLabel(QStringLiteral("Call History Log"), page);
    history->setGeometry(du.rect(kPromptX, y, 120, 10));
    QFont bold = history->font();
    bold.setBold(true);
    history->setFont(bold);

    y += 10;
    m_calls = new BrowseList(context().db, page);
    m_calls->setObjectName(QStringLiteral("Browse:3"));
    // Newest call first; calls of one day in the order of their descriptions.
    BrowseView view;
    view.table = &Log::table();
    view.filter = QStringLiteral("t.CustomerNum = ?");
    view.filterValues = {QVariant(qint64(p.CustomerNumber))};
    view.order = QStringLiteral("t.CallDate DESC, t.Description COLLATE KENBY");
    m_calls->setView(view);
    m_calls->setFormat(kCallsFormat);
    m_calls->setRecordFiller<Log>([](const Log& call) {
        return QVariantList{QVariant(qint64(call.CallDate)), call.Description.str()};
    });
    m_calls->setGeometry(du.rect(kPromptX, y, 252, kBottom - y));
    connect(m_calls, &BrowseList::countChanged, this, &UpdatePeople::countCalls);

    m_callButtons = new BrowseButtons(m_calls);
    const int buttonsX = 265;
    const auto button = [&](BrowseCommand command, const char* name, const QString& text, int by,
                            Request request) {
        auto* b = new QPushButton(text, page);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(du.rect(buttonsX, by, 60, 13));
        m_callButtons->bind(command, b, [this, request] { updateCall(request); });
        m_callButtons->setAllowed(command, !viewOnly());
    };
    button(BrowseCommand::Insert, "Insert:3", QStringLiteral("&Insert"), y, Request::Insert);
    button(BrowseCommand::Change, "Change:3", QStringLiteral("&Change"), y + 16, Request::Change);
    button(BrowseCommand::Delete, "Delete:3", QStringLiteral("&Delete"), y + 32, Request::Delete);

    auto* totalPrompt = new QLabel(QStringLiteral("Total Calls:"), page);
    totalPrompt->setGeometry(du.rect(buttonsX, kBottom - kLine - 11, 60, 10));
    m_countCalls = new QLineEdit(page);
    m_countCalls->setObjectName(QStringLiteral("CountCalls"));
    m_countCalls->setGeometry(du.rect(buttonsX, kBottom - kLine, 60, kLine));
    m_countCalls->setReadOnly(true);
    m_countCalls->setFocusPolicy(Qt::NoFocus);
    m_countCalls->setAlignment(Qt::AlignRight);
    m_countCalls->setToolTip(QStringLiteral("Total Calls"));
    m_calls->reload();
    return page;
}

// What the window does as it opens: the name at the top of every tab, the default category,
// and the buttons and icons that depend on the record.
void UpdatePeople::opened()
{
    const People& p = buffer();
    m_savedCustomerNumber = p.CustomerNumber;
    const QString holder = Derived::fullName(p.FirstName, p.MiddleIntial, p.LastName).left(55);
    for (QLabel* h : std::as_const(m_holders))
        h->setText(holder);
    m_mail->setVisible(context().globals.emailOn() && !p.EmailAddress.isEmpty());
    m_phoneIcon->setVisible(p.NextCall != 0);
    m_nextCallShown->setText(m_nextCall->text());
    m_noteIcon1->setVisible(!p.Notes.isEmpty());
    m_noteSpot1->setVisible(!p.Notes.isEmpty());
    m_noteIcon2->setVisible(!p.Memo.isEmpty());
    m_noteSpot2->setVisible(!p.Memo.isEmpty());
    m_firstOfYear = Dates::fromMdy(1, 1, Dates::year(context().clock.today()));

    // Nothing in view mode may change the record.
    m_lookup->setEnabled(!viewOnly());
    for (QPushButton* b : std::as_const(m_calendars))
        b->setEnabled(!viewOnly());
}

bool UpdatePeople::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_category && event->type() == QEvent::FocusIn) {
        // Only the user's moving into the entry looks the category up, not the window getting
        // the focus back from the lookup itself.
        switch (static_cast<QFocusEvent*>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::MouseFocusReason:
        case Qt::ShortcutFocusReason:
            QTimer::singleShot(0, this, &UpdatePeople::categoryEntered);
            break;
        default:
            break;
        }
    }
    return FormRecord<People>::eventFilter(watched, event);
}

void UpdatePeople::categoryEntered()
{
    if (viewOnly() || m_lookingUp || !m_category->hasFocus())
        return;
    const Text<25> typed(m_category->text());
    if (!typed.isEmpty() && context().db.fetchByKey<Category>(
                                *Schema::key(QStringLiteral("CAT:KeyCategory")), {typed.str()}))
        return;
    lookupCategory();
}

void UpdatePeople::lookupCategory()
{
    if (viewOnly() || m_lookingUp)
        return;
    m_lookingUp = true;
    Category chosen;
    chosen.Category = m_category->text();
    // A cancelled lookup keeps what the entry holds, even a category that does not exist.
    if (m_lookupCategory(chosen) == Response::Completed)
        m_category->setText(chosen.Category);
    m_category->setFocus();
    m_lookingUp = false;
}

void UpdatePeople::pickDate(QLineEdit* entry, Date& member, const QString& title)
{
    if (viewOnly())
        return;
    // The picker starts at the date as it stands on the screen.
    bool ok = false;
    const QVariant typed = Picture::parse(entry->text().trimmed(), kDatePicture, &ok);
    const Date start = ok ? Date(typed.toInt()) : member;
    const std::optional<Date> picked = m_pickDate(title, start);
    // Cancelling the picker leaves the date alone; a date is cleared by blanking the entry.
    if (picked) {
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

QUrl UpdatePeople::mailtoUrl(const QString& address)
{
    // Built as parts, the address is only ever the recipient: nothing in it can add a subject
    // or body, or turn the link into one of another kind.
    QString recipient = address;
    while (recipient.endsWith(u' '))
        recipient.chop(1);
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(recipient, QUrl::DecodedMode);
    return url;
}

void UpdatePeople::sendEmail()
{
    if (!context().globals.emailOn())
        return;
    m_openUrl(mailtoUrl(m_email->text()));
}

void UpdatePeople::printDetails()
{
    if (!ProcedureRegistry::find(kReport))
        return;
    context().globals.VarReptRecord = m_savedCustomerNumber;
    context().start(kReport);
}

void UpdatePeople::showTab(Tab tab, QWidget* focus)
{
    m_sheet->setCurrentIndex(tab);
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

void UpdatePeople::updatePhone(Request request)
{
    if (viewOnly())
        return;
    Phones phone;
    if (request == Request::Insert) {
        phone.CustomerNumber = buffer().CustomerNumber;
    } else {
        auto highlighted = m_phones->current<Phones>();
        if (!highlighted)
            return;
        phone = *highlighted;
    }
    if (m_phoneForm(request, phone) == Response::Completed)
        m_phones->reload(request == Request::Delete ? 0 : phone.pos.id);
}

void UpdatePeople::updateCall(Request request)
{
    if (viewOnly())
        return;
    Log call;
    if (request == Request::Insert) {
        call.CustomerNum = buffer().CustomerNumber;
    } else {
        auto highlighted = m_calls->current<Log>();
        if (!highlighted)
            return;
        call = *highlighted;
    }
    if (m_callForm(request, call) == Response::Completed)
        m_calls->reload(request == Request::Delete ? 0 : call.pos.id);
}

void UpdatePeople::countCalls(qint64 count)
{
    m_countCallsValue = qint16(qMin<qint64>(count, 32767));
    m_countCalls->setText(formatted(m_countCallsValue, kCountPicture));
}

void UpdatePeople::applyRule(QLineEdit* entry)
{
    if (viewOnly() || !entry->isModified())
        return;
    const PhoneRule::Variant variant =
        m_zipEntries.contains(entry) ? PhoneRule::Variant::Zip : PhoneRule::Variant::Form;
    const QString result = PhoneRule::apply(entry->text(), variant);
    if (result != entry->text())
        entry->setText(result);
}

void UpdatePeople::applyEntryRules()
{
    for (QLineEdit* e : std::as_const(m_phoneEntries) + m_zipEntries)
        applyRule(e);
}

void UpdatePeople::accept()
{
    // An entry still being typed in is left by pressing OK.
    if (!viewOnly())
        applyEntryRules();
    FormDialog::accept();
}

bool UpdatePeople::isChanged()
{
    if (!fields().store())
        return true;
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
    Derived::daysOfYear(p, m_firstOfYear);
    Derived::stamp(p, context().clock.today(), context().clock.now());
    Derived::names(p);
    // The new person was stored when the form opened: saving completes that record.
    const SaveResult result = updateBuffer();
    if (result == SaveResult::Saved)
        m_reservedId = 0;
    return result;
}

void UpdatePeople::abandon()
{
    FormRecord<People>::abandon();
    undoInsert();
}

void UpdatePeople::undoInsert()
{
    if (!m_reservedId)
        return;
    // The reserved person goes under the delete rules, without asking: phones entered meanwhile
    // are kept without an owner, calls go with the person.
    if (auto stored = context().db.fetch<People>(m_reservedId))
        Relations::remove(context().db, *stored, false, context().prompter);
    m_reservedId = 0;
    buffer().pos = {};
}

void UpdatePeople::done(int result)
{
    m_finished = true;
    FormRecord<People>::done(result);
}

} // namespace kenby
