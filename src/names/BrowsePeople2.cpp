/*
 * Lists people under four tabs, each with its own order, columns and locator, and shows the
 * highlighted person's details in a panel below. The tab, or a new category, leads to applyTab(),
 * which sets up and reads the list again; the list's signals then update the panel, the total and
 * the commands. Insert, change and delete all go through callForm(), and duplicate is an insert
 * with a flag set beforehand. While a form or the category pick list is open, m_busy holds back
 * the refresh that activating the window otherwise brings.
 */
#include "names/BrowsePeople2.h"

#include "context/AppContext.h"
#include "context/ProcedureRegistry.h"
#include "names/BrowseCategory.h"
#include "names/SelectCategory.h"
#include "names/UpdatePeople.h"
#include "platform/Desktop.h"
#include "platform/Picture.h"
#include "widgets/DialogUnits.h"
#include "widgets/FormLookup.h"
#include "widgets/Help.h"
#include "widgets/Resources.h"

#include <QAction>
#include <QDesktopServices>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace kenby {

namespace {

const QString kProcedure = QStringLiteral("BrowsePeople2");

const ProcedureRegistrar registrar("BrowsePeople2", [](AppContext& ctx) -> QWidget* {
    return new BrowsePeople2(ctx);
});

// The list's row fields, numbered from 1 as the column formats name them.
enum Field {
    // The order must match the list rowFields() returns. A format's #n# uses the same numbers, so
    // #3# is FLastFirst and #5# is FTitle, while updatePanel() subtracts 1 to index the list.
    FNextCall = 1,
    FIcon,
    FLastFirst,
    FCompanyName,
    FTitle,
    FOfficePhone,
    FMobilePhone,
    FHomePhone,
    FCategory,
    FEmailAddress,
    FCustomerNumber,
    FLastName,
    FCoDepartment,
    FFirstName,
};

// Where the fields a row is made of stand in a People record: a row is filled straight from the
// record's values, without building the whole record first.
struct RowSource {
    // Each member is a field's index in the record's values, looked up by name once in
    // rowSource().
    int nextCall, lastName, firstName, initial, company, title, office, mobile, home, category,
        email, number, department;
};

// The People fields a row is made of: the list reads no others (the memos stay on the disk).
const QStringList& listedFields()
{
    // Each field that rowSource() looks up must stand here too, or its value would not be read for
    // the rows. MiddleIntial is spelled as the record spells it; another spelling would not match
    // the field.
    static const QStringList fields{
        QStringLiteral("NextCall"),     QStringLiteral("LastName"),
        QStringLiteral("FirstName"),    QStringLiteral("MiddleIntial"),
        QStringLiteral("CompanyName"),  QStringLiteral("Title"),
        QStringLiteral("OfficePhone"),  QStringLiteral("MobilePhone"),
        QStringLiteral("HomePhone"),    QStringLiteral("Category"),
        QStringLiteral("EmailAddress"), QStringLiteral("CustomerNumber"),
        QStringLiteral("CoDepartment")};
    return fields;
}

const RowSource& rowSource()
{
    // A function-local static is set up at the first call and kept, so the lookups by name are
    // done once and not for each row. The initializers follow the order of the members of
    // RowSource: as all are int, a swapped pair would compile and show the wrong field.
    static const RowSource s = [] {
        const TableDef& t = People::table();
        auto at = [&t](const char* name) { return t.fieldIndex(QString::fromLatin1(name)); };
        return RowSource{at("NextCall"),     at("LastName"),     at("FirstName"),
                         at("MiddleIntial"), at("CompanyName"),  at("Title"),
                         at("OfficePhone"),  at("MobilePhone"),  at("HomePhone"),
                         at("Category"),     at("EmailAddress"), at("CustomerNumber"),
                         at("CoDepartment")};
    }();
    return s;
}

// Last name Smith, first name John and initial Q give "Smith, John Q."; without an initial the
// result is "Smith, John", with no stray space or full stop. Text<55> matches the @s55@ picture of
// the name column in the tabs' formats.
QString joinLastFirst(const QString& last, const QString& first, const QString& initial)
{
    QString text = last + QStringLiteral(", ") + first;
    if (!initial.isEmpty())
        text += QLatin1Char(' ') + initial + QLatin1Char('.');
    return Text<55>(text).str();
}

// Builds the values in the order of enum Field. The second one is computed: 1 when NextCall is not
// zero, otherwise 0, and the constructor's icon function turns 1 into the phone icon. The last and
// first names appear twice, joined for display and on their own near the end.
QVariantList rowFields(const Row& row)
{
    const RowSource& s = rowSource();
    auto text = [&row](int i) { return row.values.value(i).toString(); };
    const QVariant nextCall = row.values.value(s.nextCall);
    return QVariantList{nextCall,
                        nextCall.toLongLong() != 0 ? 1 : 0,
                        joinLastFirst(text(s.lastName), text(s.firstName), text(s.initial)),
                        text(s.company),
                        text(s.title),
                        text(s.office),
                        text(s.mobile),
                        text(s.home),
                        text(s.category),
                        text(s.email),
                        row.values.value(s.number),
                        text(s.lastName),
                        text(s.department),
                        text(s.firstName)};
}

// What sets one tab apart from the others. buildSheet() uses the texts to make the page, and
// applyTab() uses key, locateField and format to set up the list.
struct TabInfo {
    const char* text;
    const char* tip;
    const char* key;
    const char* prompt;      // the search locator's prompt; none on the Category tab
    // On the Category tab this is LastName and not the category: the category is fixed by the
    // view's range, and the locator moves among the people within it.
    const char* locateField; // the field the locator works on
    const char* status;
    const char* format;
};

// Indexed by the integer value of Tab and by the page number in the sheet, so these entries, the
// enum and the pages must keep one order. In each format the tab's own sort field comes first
// after the next call, and #n# picks the field where the columns leave the order of enum Field.
const TabInfo kTabs[] = {
    {"&Name", "Name Sort", "PEO:KeyLastName", "Locator - Last Name:", "LastName",
     "Type while the list has the focus to list only the names that contain what you type: "
     "SMI finds Smith and every other name containing SMI",
     "12L(7)|FJ@d2@80L(2)|FM~Name~@s55@#3#97L(2)|FM~Company Name~@s40@97L(2)|M~Title~@s40@"
     "67R(2)|M~Office Phone~C(0)@s25@67R(2)|M~Mobile Phone~C(0)@s25@67R(2)|M~Home Phone~C(0)"
     "@s25@49L(2)|M~Category~@s25@53L(2)|M~Email Address~@s50@"},
    {"&Company Name", "Company Sort", "PEO:KeyCompanyName", "Locator - Company:", "CompanyName",
     "Type while the list has the focus to list only the companies whose name contains what you "
     "type: NIK finds every company name containing NIK",
     "12L(7)|FJ@d2@97L(2)|FM~Company Name~@s40@#4#80L(2)|FM~Name~@s55@#3#97L(2)|M~Title~@s40@#5#"
     "67R(2)|M~Office Phone~C(0)@s25@67R(2)|M~Mobile Phone~C(0)@s25@67R(2)|M~Home Phone~C(0)"
     "@s25@49L(2)|M~Category~@s25@53L(2)|M~Email Address~@s50@"},
    {"&Title", "Title Sort", "PEO:KeyTitle", "Locator - Title:", "Title",
     "Type while the list has the focus to list only the titles that contain what you type: "
     "PRE finds President and every other title containing PRE",
     "12L(7)|FJ@d2@97L(2)|FM~Title~@s40@#5#80L(2)|FM~Name~@s55@#3#97L(2)|M~Company Name~@s40@#4#"
     "67R(2)|M~Office Phone~C(0)@s25@#6#67R(2)|M~Mobile Phone~C(0)@s25@67R(2)|M~Home Phone~C(0)"
     "@s25@49L(2)|M~Category~@s25@53L(2)|M~Email Address~@s50@"},
    {"Cate&gory", "Category Filter", "PEO:KeyCategory", nullptr, "LastName",
     "Lists the people of the selected category; type while the list has the focus to move to a "
     "last name",
     "12L(7)|FJ@d2@49L(2)|FM~Category~@s25@#9#80L(2)|FM~Name~@s55@#3#97L(2)|M~Company Name~@s40@"
     "#4#97L(2)|M~Title~@s40@#5#67R(2)|M~Office Phone~C(0)@s25@#6#67R(2)|M~Mobile Phone~C(0)@s25@"
     "#7#67R(2)|M~Home Phone~C(0)@s25@#8#53L(2)|M~Email Address~@s50@#10#"},
};

// Has the same columns in the same order as the Name tab's format, but a shorter name picture
// (@s45@ against @s55@) and a wider e-mail column (200 against 53). applyTab() uses it until
// another tab is first chosen.
const char* const kOpeningFormat =
    "12L(7)|FJ@d2@80L(2)|FM~Name~@s45@97L(2)|FM~Company Name~@s40@97L(2)|M~Title~@s40@67R(2)|"
    "M~Office Phone~C(0)@s25@67R(2)|M~Mobile Phone~C(0)@s25@67R(2)|M~Home Phone~C(0)@s25@49L(2)|"
    "M~Category~@s25@200L(2)|M~Email Address~@s50@";

const TabInfo& info(BrowsePeople2::Tab tab)
{
    // There is no range check: the tab's value must be 0 to 3.
    return kTabs[int(tab)];
}

QLabel* prompt(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Makes a label's text selectable once the pointer comes over it: a selectable label lays its
// text out as a document each time it changes, which the panel does at every move in the list.
class SelectableOnHover final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The first Enter switches selection on and takes the filter off again, so the work is
        // done once for each label. The cast relies on the filter being installed on labels only,
        // as shown() does.
        if (event->type() == QEvent::Enter) {
            static_cast<QLabel*>(watched)->setTextInteractionFlags(Qt::TextSelectableByMouse);
            watched->removeEventFilter(this);
        }
        // The event is passed on, so that the label still handles it in the usual way.
        return false;
    }
};

// A value the panel shows and the user may copy but not change.
QLabel* shown(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // The label is the filter's parent and deletes it, so nobody else has to keep track of it.
    label->installEventFilter(new SelectableOnHover(label));
    // The text comes from the records: without this, a value such as <b>x</b> would be taken as
    // markup and not shown as it was entered.
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(DialogUnits(parent->font()).x(60));
    return label;
}

} // namespace

// The name form, the category pick list and the mail program are reached through three members
// that can be replaced; each is tested for being empty before it is called. The body builds the
// sheet and the panel before it connects the list's signals, since the handlers write into their
// widgets, and it reads the list only at the end.
BrowsePeople2::BrowsePeople2(AppContext& ctx, QWidget* parent)
    : BrowseWindow(ctx, kProcedure, Request::None, parent)
    , formCall(&UpdatePeople::run)
    , selectCall([](AppContext& c, Category& buffer, const QString& start, QWidget* p) {
        return SelectCategory::select(c, buffer, start, p);
    })
    , openMail([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    setObjectName(kProcedure);
    // toolbarAction() reads this property for the Help button. The topic's name differs from the
    // window's own name, so the one can't stand in for the other.
    setProperty("helpTopic", QStringLiteral("BrowsePeople"));
    setWindowTitle(QStringLiteral("Browse Names"));
    setStatusTip(QStringLiteral("Browse Names"));
    setWindowIcon(Resources::icon(QStringLiteral("names")));
    setDialogSize(471, 187);
    setMinimumSize(DialogUnits(font()).size(400, 180));

    BrowseList* l = list();
    l->setToolTip(QStringLiteral("Names List"));
    l->setStatusTip(QStringLiteral(
        "The locator field of the current tab finds records by their first letters: type them "
        "while this list has the focus"));
    l->setRowFiller(&rowFields);
    const QIcon phone = Resources::icon(QStringLiteral("phone"));
    // The icon is captured by value, so it is loaded once here and not each time a row is drawn.
    // Any number but 1 gives an empty icon.
    l->setIcons([phone](int number) { return number == 1 ? phone : QIcon(); });

    buildSheet();

    // The buttons behind the keys, the menu and the toolbar: never shown.
    auto* hidden = new QWidget(this);
    // Children of a hidden widget stay unseen, yet the buttons exist and can be pressed by code,
    // as duplicate() does with Insert.
    hidden->hide();
    auto* hiddenRow = new QHBoxLayout(hidden);
    hiddenRow->addWidget(addCommandButton(
        BrowseCommand::Insert, QStringLiteral("Insert"), QStringLiteral("&Insert"),
        [this] { insert(); }, false));
    hiddenRow->addWidget(addCommandButton(
        BrowseCommand::Change, QStringLiteral("Change"), QStringLiteral("&Change"),
        [this] { change(); }, false));
    hiddenRow->addWidget(addCommandButton(
        BrowseCommand::Delete, QStringLiteral("Delete"), QStringLiteral("&Delete"),
        [this] { remove(); }, false));
    m_duplicateButton = new QPushButton(QStringLiteral("D&uplicate"), this);
    m_duplicateButton->setObjectName(QStringLiteral("Duplicate"));
    m_duplicateButton->setToolTip(QStringLiteral("Duplicate"));
    m_duplicateButton->setStatusTip(
        QStringLiteral("Insert a new Name using the details from\nthe currently selected record."));
    m_duplicateButton->setAutoDefault(false);
    m_duplicateButton->hide();
    connect(m_duplicateButton, &QPushButton::clicked, this, &BrowsePeople2::duplicate);
    m_callListButton = new QPushButton(QStringLiteral("Call List"), this);
    m_callListButton->setObjectName(QStringLiteral("CallList"));
    m_callListButton->setAutoDefault(false);
    m_callListButton->hide();
    connect(m_callListButton, &QPushButton::clicked, this, &BrowsePeople2::callList);

    // The right-click menu: the list's insert, change and delete, then these.
    m_callListAction = new QAction(QStringLiteral("Call List"), this);
    // The menu entry clicks the hidden button instead of calling the method. A disabled button
    // ignores click(), so updateCommands() has to set the state of button and action together.
    connect(m_callListAction, &QAction::triggered, m_callListButton, &QPushButton::click);
    m_duplicateAction = new QAction(QStringLiteral("D&uplicate"), this);
    m_duplicateAction->setToolTip(m_duplicateButton->toolTip());
    m_duplicateAction->setStatusTip(m_duplicateButton->statusTip());
    connect(m_duplicateAction, &QAction::triggered, m_duplicateButton, &QPushButton::click);
    buttons()->addMenuAction(m_callListAction);
    buttons()->addMenuSeparator();
    buttons()->addMenuAction(m_duplicateAction);

    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("Close"));
    close->setAutoDefault(false);
    close->setIcon(Resources::icon(QStringLiteral("exit")));
    close->setToolTip(QStringLiteral("Close this Window"));
    close->setStatusTip(QStringLiteral("Close this Window"));
    connect(close, &QPushButton::clicked, this, &BrowseWindow::closeWindow);

    buildPanel();

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(DialogUnits(font()).x(3));
    // Finds the frame by the object name buildPanel() gave it, so buildPanel() must have run and
    // the two names must agree; otherwise a null pointer goes into the layout.
    bottom->addWidget(findChild<QFrame*>(QStringLiteral("Panel")), 1);
    auto* closeColumn = new QVBoxLayout;
    closeColumn->addStretch();
    closeColumn->addWidget(close);
    bottom->addLayout(closeColumn);

    const DialogUnits du(font());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(du.x(3), du.y(2), du.x(3), du.y(2));
    layout->setSpacing(du.y(2));
    layout->addWidget(m_sheet);
    layout->addWidget(l, 1);
    layout->addLayout(bottom);
    layout->addWidget(hidden);

    connect(l, &BrowseList::currentRowChanged, this, &BrowsePeople2::updatePanel);
    // A reset can put another person under the same row number, or none at all, so the panel
    // follows it as well as moves of the highlight.
    connect(l->browseModel(), &QAbstractItemModel::modelReset, this, &BrowsePeople2::updatePanel);
    connect(l, &BrowseList::countChanged, this, [this, l](qint64 n) {
        // The total shows once it is the whole count, not while a search is still looking.
        m_total->setText(l->browseModel()->counted()
                             ? Picture::format(n, QStringLiteral("@n-14")).trimmed()
                             : QString());
        updateCommands();
    });
    // The list reports the typed text without naming a tab; it goes to the field of the tab now in
    // front.
    connect(l, &BrowseList::locatorTextChanged, this,
            [this](const QString& text) { locatorField(tab())->setText(text); });

    // Has to be called by hand: the sheet is already on its first page, so no currentChanged will
    // come to fill the list.
    applyTab(Tab::Name);
    updateCommands();
    updatePanel();
}

// Uses the same join as the rows, so a name built from a whole record reads exactly as it does in
// the list.
QString BrowsePeople2::lastFirst(const People& p)
{
    return joinLastFirst(p.LastName.str(), p.FirstName.str(), p.MiddleIntial.str());
}

QString BrowsePeople2::columnFormat(Tab tab)
{
    return QString::fromLatin1(info(tab).format);
}

QString BrowsePeople2::openingFormat()
{
    return QString::fromLatin1(kOpeningFormat);
}

// Makes one page for each entry of kTabs. The pages hold only the locator display and, on the
// Category tab, the category entry with its button; the single list stands below the sheet and is
// set up anew when the tab changes.
void BrowsePeople2::buildSheet()
{
    const DialogUnits du(font());
    m_sheet = new QTabWidget(this);
    m_sheet->setObjectName(QStringLiteral("CurrentTab"));
    m_sheet->setDocumentMode(false);
    // With its height fixed, the sheet leaves extra room in the window to the list.
    m_sheet->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (int t = 0; t < 4; ++t) {
        const TabInfo& ti = kTabs[t];
        auto* page = new QWidget(m_sheet);
        page->setObjectName(QStringLiteral("Tab:%1").arg(t + 1));
        page->setStatusTip(QString::fromLatin1(ti.status));
        auto* row = new QHBoxLayout(page);
        row->setContentsMargins(du.x(4), du.y(2), du.x(4), du.y(2));
        row->setSpacing(du.x(3));

        auto* field = new QLineEdit(page);
        field->setObjectName(QStringLiteral("Locator%1").arg(t + 1));
        // Only displays the locator: typing happens in the list, and the text comes back through
        // locatorTextChanged.
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::NoFocus);
        field->setMinimumWidth(du.x(120));
        field->setMaximumWidth(du.x(160));
        field->setStatusTip(page->statusTip());
        m_locatorFields[t] = field;

        // A null prompt marks the Category tab, which gets the button, the entry and a locator
        // prompt of its own in the other branch.
        if (ti.prompt) {
            auto* p = prompt(QString::fromLatin1(ti.prompt), page);
            p->setStatusTip(page->statusTip());
            p->setBuddy(field);
            row->addWidget(p);
            // Drops the colon at the end: "Locator - Title:" gives the tooltip "Locator - Title".
            field->setToolTip(QString::fromLatin1(ti.prompt).chopped(1));
        } else {
            auto* select = new QPushButton(QStringLiteral("Select Category"), page);
            select->setObjectName(QStringLiteral("SelectCategory"));
            select->setAutoDefault(false);
            select->setToolTip(QStringLiteral("Select Category"));
            select->setStatusTip(QStringLiteral("Select the category that filters the list"));
            connect(select, &QPushButton::clicked, this, &BrowsePeople2::selectCategory);
            row->addWidget(select);
            m_memCategoryEdit = new QLineEdit(page);
            m_memCategoryEdit->setObjectName(QStringLiteral("MemCategory"));
            // The same 25 characters as the category column's picture, @s25@.
            m_memCategoryEdit->setMaxLength(25);
            m_memCategoryEdit->setToolTip(QStringLiteral("Selected Category"));
            m_memCategoryEdit->setStatusTip(QStringLiteral("Selected Category"));
            m_memCategoryEdit->setMinimumWidth(du.x(90));
            m_memCategoryEdit->setMaximumWidth(du.x(110));
            // Only a move by the user opens the pick list; focus coming back with the window
            // does not.
            FormLookup::onEntry(
                m_memCategoryEdit,
                [this](const QString& text) {
                    // While m_busy is set any text passes, with no lookup, so that a form or pick
                    // list already open does not lead to a second one.
                    return m_busy || BrowseCategory::exists(context(), text);
                },
                [this] { selectCategory(); });
            // editingFinished comes on Enter and also when the focus leaves, even if the text was
            // not changed; categoryTyped() sorts out the cases with nothing to do.
            connect(m_memCategoryEdit, &QLineEdit::editingFinished, this,
                    &BrowsePeople2::categoryTyped);
            auto* categoryPrompt = prompt(QStringLiteral("Selected Category:"), page);
            categoryPrompt->setStatusTip(m_memCategoryEdit->statusTip());
            categoryPrompt->setBuddy(m_memCategoryEdit);
            row->addWidget(categoryPrompt);
            row->addWidget(m_memCategoryEdit);
            auto* locatorPrompt = prompt(QStringLiteral("Locator - Last Name:"), page);
            locatorPrompt->setStatusTip(page->statusTip());
            locatorPrompt->setBuddy(field);
            row->addWidget(locatorPrompt);
            field->setToolTip(QStringLiteral("Locator - Last Name"));
            field->setMinimumWidth(du.x(90));
        }
        row->addWidget(field);
        row->addStretch();
        m_sheet->addTab(page, QString::fromLatin1(ti.text));
        m_sheet->setTabToolTip(t, QString::fromLatin1(ti.tip));
    }
    // Connected after the pages are added: the first addTab() changes the current index, and
    // applyTab() must not run while the window is half built. Giving the list the focus lets the
    // user type into the new tab's locator at once.
    connect(m_sheet, &QTabWidget::currentChanged, this, [this](int index) {
        applyTab(Tab(index));
        list()->setFocus();
    });
}

// Creates the labels that updatePanel() fills and the total that the countChanged handler sets, so
// it must run before those signals are connected. The constructor puts the frame into the window's
// layout afterwards.
void BrowsePeople2::buildPanel()
{
    const DialogUnits du(font());
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(du.x(4), du.y(2), du.x(4), du.y(2));
    grid->setHorizontalSpacing(du.x(3));
    grid->setVerticalSpacing(du.y(1));

    m_lastFirst = shown(QStringLiteral("LastFirst"), panel);
    m_lastFirst->setFont(Fonts::font(QStringLiteral("MS Sans Serif"), 12, true));
    m_officePhone = shown(QStringLiteral("PEO:OfficePhone"), panel);
    m_mobilePhone = shown(QStringLiteral("PEO:MobilePhone"), panel);
    m_homePhone = shown(QStringLiteral("PEO:HomePhone"), panel);
    m_email = shown(QStringLiteral("PEO:EmailAddress"), panel);

    m_mailButton = new QPushButton(panel);
    m_mailButton->setObjectName(QStringLiteral("SendEmail"));
    m_mailButton->setAutoDefault(false);
    m_mailButton->setIcon(Resources::icon(QStringLiteral("mail")));
    m_mailButton->setToolTip(QStringLiteral("Email"));
    m_mailButton->setStatusTip(
        QStringLiteral("Open a new message to this address in your default mail program (the "
                       "button can be switched off in the Preferences)"));
    // The button can be reached with Tab, but a click on it leaves the focus in the list, where
    // the locator and the keys work.
    m_mailButton->setFocusPolicy(Qt::TabFocus);
    m_mailButton->setVisible(context().globals.emailOn());
    connect(m_mailButton, &QPushButton::clicked, this, &BrowsePeople2::sendEmail);

    m_total = new QLabel(QStringLiteral("0"), panel);
    m_total->setObjectName(QStringLiteral("CountRecords"));
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_total->setToolTip(QStringLiteral("Total"));
    m_total->setStatusTip(QStringLiteral("Count of Names listed"));
    m_total->setFrameShape(QFrame::Panel);
    m_total->setFrameShadow(QFrame::Sunken);
    m_total->setMinimumWidth(du.x(50));
    auto* totalPrompt = new QLabel(QStringLiteral("Total:"), panel);
    totalPrompt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The name across the top with the total at its right, the three phones in a row below,
    // and the e-mail address with its button last.
    // A long name gives way to the total rather than widening the window.
    m_lastFirst->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The grid has six columns, set by the three pairs of prompt and phone below. The name takes
    // columns 0 to 3 and the total 4 and 5.
    grid->addWidget(m_lastFirst, 0, 0, 1, 4);
    auto* totalRow = new QHBoxLayout;
    totalRow->setSpacing(du.x(2));
    totalRow->addStretch();
    totalRow->addWidget(totalPrompt);
    totalRow->addWidget(m_total);
    grid->addLayout(totalRow, 0, 4, 1, 2);
    const QList<std::pair<QString, QLabel*>> phones = {
        {QStringLiteral("Office Phone:"), m_officePhone},
        {QStringLiteral("Mobile:"), m_mobilePhone},
        {QStringLiteral("Home Phone:"), m_homePhone},
    };
    // Pair i takes columns 2i and 2i + 1, so the home phone (i = 2) has its prompt in column 4 and
    // its number in 5. Only the number columns stretch.
    for (int i = 0; i < phones.size(); ++i) {
        grid->addWidget(prompt(phones[i].first, panel), 1, 2 * i);
        grid->addWidget(phones[i].second, 1, 2 * i + 1);
        grid->setColumnStretch(2 * i + 1, 1);
    }
    grid->addWidget(prompt(QStringLiteral("Email:"), panel), 2, 0);
    auto* mailRow = new QHBoxLayout;
    mailRow->setSpacing(du.x(3));
    mailRow->addWidget(m_email);
    mailRow->addWidget(m_mailButton);
    mailRow->addStretch();
    grid->addLayout(mailRow, 2, 1, 1, 5);
    const int mailSize = m_email->sizeHint().height() + du.y(2);
    m_mailButton->setFixedSize(mailSize + du.x(4), mailSize);
    // The button's place is kept while it is hidden, so that the panel does not jump.
    QSizePolicy keep = m_mailButton->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_mailButton->setSizePolicy(keep);
}

BrowsePeople2::Tab BrowsePeople2::tab() const
{
    // Relies on the pages standing in the order of the enum's values.
    return Tab(m_sheet->currentIndex());
}

void BrowsePeople2::setTab(Tab t)
{
    if (t == tab())
        return;
    // The currentChanged handler does the rest: it calls applyTab() and moves the focus to the
    // list.
    m_sheet->setCurrentIndex(int(t)); // applies it
}

// Sets view, columns and locator for the tab and only then reads the list, so that the rows are
// read once and with the right setup. It also serves to read the same tab again, as
// setMemCategory() does when the category changes.
void BrowsePeople2::applyTab(Tab t)
{
    const TabInfo& ti = info(t);
    BrowseList* l = list();
    // The highlighted person stays highlighted in the new order when it is listed there.
    const qint64 current = l->currentId();
    BrowseView view(&People::table(), Schema::key(QString::fromLatin1(ti.key)));
    view.fields = listedFields();
    // Limits the key to the selected category, so this tab lists only its people; the other tabs
    // have no range.
    if (t == Tab::Category)
        view.range = {m_memCategory.str()};
    l->setView(view);
    if (m_opening && t != Tab::Name)
        m_opening = false;
    // The opening layout lasts until a tab other than Name is applied. Going from Name to Title
    // and back therefore shows the Name tab's own format, because m_opening is never set again
    // here.
    l->setFormat(m_opening ? openingFormat() : columnFormat(t));
    // All four are cleared, not just the new tab's: the text left in the old tab's field would
    // otherwise still be there on return, though its search is over.
    for (QLineEdit* field : m_locatorFields)
        field->clear();
    // Substring narrows the list to the matches, while Incremental moves within it. The Category
    // tab uses the second, so its list stays the whole category.
    l->setLocator(t == Tab::Category ? Locator::Kind::Incremental : Locator::Kind::Substring,
                  QString::fromLatin1(ti.locateField));
    l->reload(current);
    // The other orders are read too while the window waits, so that a switch to one of them
    // places the highlighted person without counting the people before.
    for (int other = 0; other < 4; ++other) {
        // With no category chosen there is no range to prepare, so from the Name tab only the
        // Company Name and Title orders are read ahead; once a category is set, its order is too.
        if (other == int(t) || (Tab(other) == Tab::Category && m_memCategory.isEmpty()))
            continue;
        BrowseView next(&People::table(), Schema::key(QString::fromLatin1(kTabs[other].key)));
        if (Tab(other) == Tab::Category)
            next.range = {m_memCategory.str()};
        l->browseModel()->alsoPrepare(next);
    }
}

// Both ways to a category, the pick list and the typed entry, end here. The entry is compared with
// the stored value and not with the argument, so that it shows what the field really holds.
// setText() does not emit editingFinished, so this does not lead back into categoryTyped().
void BrowsePeople2::setMemCategory(const QString& category)
{
    m_memCategory = category;
    if (m_memCategoryEdit->text() != m_memCategory.str())
        m_memCategoryEdit->setText(m_memCategory.str());
    if (tab() == Tab::Category) {
        applyTab(Tab::Category);
    } else if (!m_memCategory.isEmpty()) {
        // Another tab is in front, so its list is left alone; the new category's rows are only
        // read ahead for a later switch.
        BrowseView next(&People::table(),
                        Schema::key(QString::fromLatin1(info(Tab::Category).key)));
        next.range = {m_memCategory.str()};
        list()->browseModel()->alsoPrepare(next);
    }
}

qint64 BrowsePeople2::countRecords() const
{
    return list()->count();
}

bool BrowsePeople2::mailButtonShown() const
{
    // isHidden() tells whether the button itself was hidden. isVisible() would also be false
    // whenever the window around it is not shown.
    return !m_mailButton->isHidden();
}

QLineEdit* BrowsePeople2::locatorField(Tab t) const
{
    return m_locatorFields[int(t)];
}

// Serves both the plain insert and duplicate(), which sets m_duplicateRequested before it presses
// the Insert button. Without the flag, or when there is no highlighted person to copy, the form
// gets an empty record and keep stays false.
void BrowsePeople2::insert()
{
    People buffer;
    bool keep = false;
    if (m_duplicateRequested) {
        // For this one insert the form starts from the highlighted person.
        m_duplicateRequested = false;
        if (auto highlighted = list()->current<People>()) {
            buffer = *highlighted;
            // The copy must not carry the position of the person it came from: it is to become a
            // record of its own, and callForm() later uses pos.id to find the row to highlight.
            buffer.pos = {};
            keep = true;
        }
    }
    callForm(Request::Insert, buffer, keep);
}

void BrowsePeople2::duplicate()
{
    if (list()->count() == 0)
        return;
    m_duplicateRequested = true;
    // Goes through the Insert button, whose handler is insert(). If the press is not carried out,
    // the flag is taken back, or the next ordinary insert would start from a copy.
    if (!buttons()->press(BrowseCommand::Insert))
        m_duplicateRequested = false;
}

void BrowsePeople2::change()
{
    // The whole record is fetched here, because the rows hold only the listed fields. When no
    // person comes back, the list checks whether the row has gone and the form is not opened.
    if (auto highlighted = list()->current<People>())
        callForm(Request::Change, *highlighted, false);
    else
        list()->readAgainIfGone();
}

// Nothing is deleted here: the form is called with Request::Delete and the record, and callForm()
// reads the list again afterwards.
void BrowsePeople2::remove()
{
    if (auto highlighted = list()->current<People>())
        callForm(Request::Delete, *highlighted, false);
    else
        list()->readAgainIfGone();
}

// Takes the record by value, so the form works on a copy that also brings back the saved record's
// id. A completed insert that returns id 42 reads the list again at 42; after a delete or a
// cancelled form the list is read without a given id, as there is no saved record to go to.
void BrowsePeople2::callForm(Request request, People buffer, bool keepBuffer)
{
    if (!formCall)
        return;
    // Closing the form activates this window again. With m_busy set the activation handlers do
    // nothing, and the list is read once, below, at the right record.
    m_busy = true;
    const Response r = formCall(context(), request, buffer, this, keepBuffer);
    m_busy = false;
    // Failures were reported by the form; the list is read again either way.
    if (r == Response::Completed && request != Request::Delete && buffer.pos.id)
        list()->reload(buffer.pos.id);
    else
        list()->reload();
    list()->setFocus();
}

void BrowsePeople2::callList()
{
    // The same test disables the button and the menu entry in updateCommands(); here it covers a
    // direct call as well.
    if (!ProcedureRegistry::find(QStringLiteral("CallList")))
        return;
    context().start(QStringLiteral("CallList"));
    list()->reload();
}

void BrowsePeople2::sendEmail()
{
    // Reads the address from the record and not from the panel's label. With no person, no address
    // or no mail handler, nothing happens.
    const auto highlighted = list()->current<People>();
    if (!highlighted || highlighted->EmailAddress.isEmpty() || !openMail)
        return;
    openMail(Desktop::mailtoUrl(highlighted->EmailAddress.str()));
}

// Reached from the button and from the entry when its text names no category. The m_busy test
// keeps a second pick list from opening over the first.
void BrowsePeople2::selectCategory()
{
    if (m_busy || !selectCall)
        return;
    // The focus leaves the entry first, so that it does not open the pick list again on return.
    list()->setFocus();
    Category chosen;
    m_busy = true;
    // The present category goes in as the starting point, apart from the buffer, so a cancelled
    // choice leaves both the filter and the entry unchanged.
    const Response r = selectCall(context(), chosen, m_memCategory.str(), this);
    m_busy = false;
    if (r == Response::Completed)
        setMemCategory(chosen.Category.str());
    list()->setFocus();
}

void BrowsePeople2::categoryTyped()
{
    // Skips the reload when the entry was merely passed through. An emptied entry differs from a
    // stored category and so clears it.
    if (m_memCategoryEdit->text() != m_memCategory.str())
        setMemCategory(m_memCategoryEdit->text());
}

// The focus and the data are decided separately: a window that is no longer in front leaves the
// focus alone but still reads its list again if the data has changed. A window outside an MDI area
// always takes the focus.
void BrowsePeople2::refresh()
{
    // Called a moment after the window was activated: another window brought forward since (a
    // report's preview once the name form has closed) keeps the focus.
    const auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub || !sub->mdiArea() || sub->mdiArea()->activeSubWindow() == sub)
        list()->setFocus();
    // Nothing written since the list was read (as when it is activated right after it opened):
    // it holds what a reload would read.
    if (!list()->browseModel()->query().current())
        list()->reload();
}

void BrowsePeople2::updatePanel()
{
    const int row = list()->currentRow();
    // Works from the row already in the model, without fetching the record. With no current row
    // the list of fields is empty, value() then gives an empty string for each, and the panel is
    // cleared and the mail button hidden.
    const QVariantList fields = row < 0 ? QVariantList() : list()->browseModel()->fieldsAt(row);
    auto field = [&fields](int n) { return fields.value(n - 1).toString(); };
    m_lastFirst->setText(field(FLastFirst));
    m_officePhone->setText(field(FOfficePhone));
    m_mobilePhone->setText(field(FMobilePhone));
    m_homePhone->setText(field(FHomePhone));
    m_email->setText(field(FEmailAddress));
    // Needs both the preference and an address. It is checked at each move, so a changed
    // preference shows at the next update of the panel.
    m_mailButton->setVisible(context().globals.emailOn() && !field(FEmailAddress).isEmpty());
}

// Runs once from the constructor and then whenever the count changes. Duplicate needs a row to
// copy, and the call list needs its procedure to be registered.
void BrowsePeople2::updateCommands()
{
    const bool rows = !list()->isEmpty();
    m_duplicateButton->setEnabled(rows);
    m_duplicateAction->setEnabled(rows);
    const bool callList = ProcedureRegistry::find(QStringLiteral("CallList")) != nullptr;
    m_callListButton->setEnabled(callList);
    m_callListAction->setEnabled(callList);
}

ToolbarActions BrowsePeople2::toolbarActions() const
{
    // Adds Help to what the base window offers; toolbarAction() handles that one here and leaves
    // the others to the base.
    return BrowseWindow::toolbarActions() | ToolbarAction::Help;
}

void BrowsePeople2::toolbarAction(ToolbarAction action)
{
    if (action == ToolbarAction::Help)
        Help::showTopic(property("helpTopic").toString());
    else
        BrowseWindow::toolbarAction(action);
}

void BrowsePeople2::showEvent(QShowEvent* event)
{
    BrowseWindow::showEvent(event);
    // A window can be shown many times, and m_watching keeps the connection to a single one. It is
    // made here and not in the constructor, since the window may be put into its MDI frame only
    // after it is built.
    if (!m_watching) {
        // As a child window of the frame it is activated by its frame, not by the desktop.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            m_watching = true;
            // The signal comes just before the activation, so refresh() is put off to the next
            // turn of the event loop, when activeSubWindow() already gives the new window. As the
            // timer is tied to this object, nothing runs if the window is gone by then.
            connect(sub, &QMdiSubWindow::aboutToActivate, this, [this] {
                if (!m_busy)
                    QTimer::singleShot(0, this, &BrowsePeople2::refresh);
            });
            // The frame may have activated it before it was first shown: what changed since the
            // constructor read the list shows all the same.
            QTimer::singleShot(0, this, &BrowsePeople2::refresh);
        }
    }
}

// Covers the window when it stands on its own; inside an MDI frame m_watching is set and the
// frame's signal does this work. The event comes for losing activation too, which the
// isActiveWindow() test leaves out.
void BrowsePeople2::changeEvent(QEvent* event)
{
    BrowseWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || m_watching || !isActiveWindow())
        return;
    // The same guard as for the MDI frame: while a form is open, callForm() takes care of reading
    // the list again.
    if (!m_busy)
        refresh();
}

} // namespace kenby
