/*
 * Shows a window from which address label and phone list reports are started for a chosen mailing
 * list or category. The two entries are a view of ListNameVar1 and VarCategory1 in the context's
 * globals: storeEntries() writes them there and showEntries() reads them back. A report button
 * stores the entries and starts its procedure by name, so the globals are how the choice travels.
 * The lookups also go through the globals, opening a selection window from a "?" button or when an
 * entry gains the focus with a name that is not on file. Both tabs' controls are children of the
 * window itself, and tabChanged() shows one set and hides the other.
 */
#include "reports/CustomReports.h"

#include "context/AppContext.h"
#include "context/ProcedureRegistry.h"
#include "data/Database.h"
#include "lists/SelectListName.h"
#include "names/SelectCategory.h"
#include "widgets/DialogUnits.h"
#include "widgets/FormLayout.h"
#include "widgets/Resources.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace kenby {

namespace {

const QString k5160Tip = QStringLiteral("Print the selected Address List on Avery\n"
                                        "8160 or 5160 labels (1\" x 2 5/8\" Labels, 3 \n"
                                        "across, 10 down).  This list will contain \n");
// Ends after the column count; the loop over labelButtons adds the row count and the rest, because
// the wording for Company differs from the others.
const QString k5163Tip = QStringLiteral("Print the selected Address List on Avery\n"
                                        "5163 or 8163 labels (2\" x 4\" Labels, 2 across,\n");
const QString k5160Caption = QStringLiteral("Print 1\" x 2-5/8\" Address Labels");
const QString k5163Caption = QStringLiteral("Print 2\" x 4\" Address Labels ");

// The name becomes the object name, by which the constructor later finds the button to connect it
// to its report.
QPushButton* makeButton(QWidget* parent, FormLayout* layout, const char* name,
                        const QString& caption, QRect at, const QString& status, const QString& tip)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setStatusTip(status);
    b->setToolTip(tip);
    b->setAutoDefault(false);
    layout->add(b, at);
    return b;
}

QLabel* makePrompt(QWidget* parent, FormLayout* layout, const QString& text, QPoint at, int width)
{
    auto* l = new QLabel(text, parent);
    layout->add(l, QRect(at, QSize(width, 10)));
    return l;
}

// The length limit also applies to setText(), so showEntries() can display no more than the first
// 25 characters of a stored name.
QLineEdit* makeEntry(QWidget* parent, FormLayout* layout, const char* name, QRect at,
                     const QString& status, const QString& tip)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(25); // "@s25"
    e->setStatusTip(status);
    e->setToolTip(tip);
    layout->add(e, at);
    return e;
}

} // namespace

// Pairs a button's object name with the procedure it starts. The constructor looks up each name
// among its children, so a row added here needs a button made under exactly the same name. The
// suffix matters: "LabelList4" prints home labels and "LabelList4:2" default ones. The list is
// static, so the returned reference stays valid.
const QList<QPair<const char*, const char*>>& CustomReports::reportButtons()
{
    static const QList<QPair<const char*, const char*>> all = {
        {"LabelList1", "Print5160CoLabels"},
        {"LabelList3", "Print5160HmLabels"},
        {"LabelList2", "Print5163CoLabels"},
        {"LabelList4", "Print5163HmLabels"},
        {"LabelList5", "Print5160DefLabels"},
        {"LabelList4:2", "Print5163DefLabels"},
        {"PhoneList1", "PrintCustomPhoneList1"},
        {"DetailedInfoList1:2", "PrintDetailedInfoByMailList"},
        {"DetailedInfoList1:3", "PrintDetailedInfoByCat"},
    };
    return all;
}

CustomReports::CustomReports(AppContext& ctx, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    // The lookups call the selection windows through these two members and pass over an empty one,
    // so either can be replaced without touching the lookup code. The chosen record comes back in
    // the argument.
    selectList = [this](List& l) { return SelectListName::select(m_ctx, l, this); };
    selectCategory = [this](Category& c) {
        return SelectCategory::select(m_ctx, c, c.Category.str(), this);
    };

    setObjectName(QStringLiteral("CustomReports"));
    setWindowTitle(QStringLiteral("Custom Label Reports"));
    setWindowIcon(Resources::icon(QStringLiteral("printer")));
    setFont(Fonts::standard());
    // The units are taken from the window's font, so setFont() has to come before this line;
    // otherwise sizes and positions would be worked out for another font.
    const DialogUnits du(font());
    auto* layout = new FormLayout(this, du);
    setFixedSize(du.size(301, 210));

    // The tabs only switch which controls show: the controls stand at window positions.
    m_sheet = new QTabWidget(this);
    m_sheet->setObjectName(QStringLiteral("CurrentTab"));
    m_sheet->setFocus();
    // The pages are empty, and only their order counts: tabChanged() takes index 0 for the labels
    // and 1 for the phone lists.
    m_sheet->addTab(new QWidget, QStringLiteral("Labels"));
    m_sheet->addTab(new QWidget, QStringLiteral("Phone Lists"));
    m_sheet->setTabToolTip(0, QStringLiteral("Select a List Name, then choose the\n"
                                             "label report you wish to print."));
    m_sheet->setTabToolTip(1, QStringLiteral("Print Phone Lists"));
    m_sheet->widget(0)->setStatusTip(QStringLiteral("Label Printing"));
    layout->add(m_sheet, {8, 4, 281, 175});

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    layout->add(panel, {21, 26, 257, 46});
    // The mailing list prompt, button and entry join neither m_labelsTab nor m_phonesTab, so they
    // stay visible on both tabs.
    makePrompt(this, layout, QStringLiteral("Select a &Mailing List:"), {29, 34}, 80);
    auto* listButton = makeButton(this, layout, "CallLookup", QStringLiteral("?"),
                                  {111, 31, 12, 12}, QStringLiteral("Select List"),
                                  QStringLiteral("Select a Mailing List for Label printing..."));
    m_list = makeEntry(this, layout, "ListNameVar1", {127, 32, 123, 10},
                       QStringLiteral("Selected Mailing List"),
                       QStringLiteral("Select a mailing list to use for Label printing..."));
    // Relies on the prompt made above being the newest label in the window. A label created
    // between the two would become the buddy's owner instead, and Alt+M would no longer reach the
    // entry.
    findChildren<QLabel*>().last()->setBuddy(m_list);

    // Labels
    m_labelsTab << makePrompt(this, layout, QStringLiteral("Company Address Labels:"), {25, 76},
                              120)
                << makePrompt(this, layout, QStringLiteral("Home Address Labels:"), {165, 76}, 120)
                << makePrompt(this, layout, QStringLiteral("Labels for Default Addresses:"),
                              {88, 127}, 130);
    for (QPoint at : {QPoint(19, 141), QPoint(243, 141)}) {
        auto* icon = new QLabel(this);
        icon->setPixmap(Resources::icon(QStringLiteral("listing")).pixmap(du.size(33, 31)));
        icon->setAlignment(Qt::AlignCenter);
        layout->add(icon, QRect(at, QSize(33, 31)));
        // Without this the icon would remain on screen when the Phone Lists tab is chosen.
        m_labelsTab << icon;
    }
    const QString status = QStringLiteral("Print Label List ");
    struct LabelButton {
        const char* name;
        QRect at;
        bool small;
        const char* whose;
    };
    // small picks the 1" x 2-5/8" caption and tip, otherwise the 2" x 4" ones; whose goes into the
    // tip. LabelList2 is large and Company, so its tip is the one that mentions titles.
    const LabelButton labelButtons[] = {
        {"LabelList1", {19, 89, 119, 14}, true, "Company"},
        {"LabelList3", {157, 89, 119, 14}, true, "Home"},
        {"LabelList2", {19, 104, 119, 14}, false, "Company"},
        {"LabelList4", {157, 104, 119, 14}, false, "Home"},
        {"LabelList5", {90, 141, 119, 14}, true, "Default"},
        {"LabelList4:2", {90, 156, 119, 14}, false, "Default"},
    };
    for (const LabelButton& b : labelButtons) {
        const QString whose = QString::fromLatin1(b.whose);
        QString tip;
        if (b.small)
            tip = k5160Tip + whose + QStringLiteral(" Addresses for the list members.");
        else if (whose == QLatin1String("Company"))
            tip = k5163Tip + QStringLiteral("5 down).  This list will contain Company\n"
                                            "Addresses for the list members, includes titles.");
        else
            tip = k5163Tip + QStringLiteral("5 down).  This list will contain ") + whose +
                  QStringLiteral("\nAddresses for the list members.");
        m_labelsTab << makeButton(this, layout, b.name, b.small ? k5160Caption : k5163Caption, b.at,
                                  status, tip);
    }

    // Phone Lists
    m_phonesTab << makePrompt(this, layout, QStringLiteral("Select a &Category Name:"), {29, 52},
                              80);
    auto* categoryButton =
        makeButton(this, layout, "CallLookup:2", QStringLiteral("?"), {111, 49, 12, 12},
                   QStringLiteral("Category"),
                   QStringLiteral("Select a Category to use as a report filter..."));
    m_category = makeEntry(this, layout, "VarCategory1", {127, 51, 123, 10},
                           QStringLiteral("Select a Category"),
                           QStringLiteral("Select a Category to use as a report filter..."));
    // The cast holds because the prompt was the first widget put into m_phonesTab; anything added
    // before it would have to be a label too.
    static_cast<QLabel*>(m_phonesTab.first())->setBuddy(m_category);
    m_phonesTab << categoryButton << m_category;
    const QString details = QStringLiteral("Print Address and Phone details for the\n");
    // These buttons share places with label buttons: PhoneList1 lies exactly where LabelList1
    // does, at 19, 89. They must therefore be in m_phonesTab, so that only one of the two shows at
    // a time.
    m_phonesTab << makeButton(this, layout, "PhoneList1", QStringLiteral("Print Basic Phone List"),
                              {19, 89, 119, 14}, QStringLiteral("Print Phone List"),
                              QStringLiteral("Print Phone List from selected Mailing List"))
                << makeButton(this, layout, "DetailedInfoList1:2",
                              QStringLiteral("Print Detailed Info List"), {157, 89, 119, 14},
                              QStringLiteral("Print Detailed Info"),
                              details + QStringLiteral("selected Mailing List"))
                << makeButton(this, layout, "DetailedInfoList1:3",
                              QStringLiteral("Print Detailed Info By Category"),
                              {158, 110, 119, 14}, QStringLiteral("Print Detailed Info"),
                              details + QStringLiteral("selected Category"));

    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("Close"));
    close->setIcon(Resources::icon(QStringLiteral("exit")));
    close->setIconSize(du.size(20, 16));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoDefault(false);
    layout->add(close, {258, 182, 31, 27});
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    // Controls stand over the sheet.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != m_sheet && w != panel)
            w->raise();

    for (const auto& [name, procedure] : reportButtons()) {
        auto* b = findChild<QPushButton*>(QString::fromLatin1(name));
        const QString p = QString::fromLatin1(procedure);
        // The procedure name is captured by value, since the click comes long after the loop
        // variable is gone.
        connect(b, &QPushButton::clicked, this, [this, p] { startReport(p); });
    }
    // With false the selection window opens even if the entry already holds a valid name, so the
    // user can change the choice.
    connect(listButton, &QPushButton::clicked, this, [this] { lookUpList(false); });
    connect(categoryButton, &QPushButton::clicked, this, [this] { lookUpCategory(false); });
    connect(m_sheet, &QTabWidget::currentChanged, this, &CustomReports::tabChanged);
    // Sent when Enter is pressed or the entry loses the focus, but not by setText(), so
    // showEntries() does not trigger another store.
    connect(m_list, &QLineEdit::editingFinished, this, &CustomReports::storeEntries);
    connect(m_category, &QLineEdit::editingFinished, this, &CustomReports::storeEntries);
    m_list->installEventFilter(this);
    m_category->installEventFilter(this);

    showEntries();
    // The tabs were added before currentChanged was connected, so the first tab's state has to be
    // set by hand. Otherwise both sets of controls would show on top of each other.
    tabChanged(0);
}

CustomReports::~CustomReports()
{
    // The controls go with the base class and signal as they go (a tab change, an entry losing
    // the focus): this part of the window is gone by then.
    for (QObject* child : children()) {
        disconnect(child, nullptr, this, nullptr);
        // Does nothing for a child that never had the filter, so the loop need not single out the
        // two entries.
        child->removeEventFilter(this);
    }
}

void CustomReports::tabChanged(int index)
{
    for (QWidget* w : m_labelsTab)
        w->setVisible(index == 0);
    for (QWidget* w : m_phonesTab)
        w->setVisible(index == 1);
}

// Writes both entries whichever one was edited, so a lookup of one does not lose text typed in the
// other when showEntries() refreshes both.
void CustomReports::storeEntries()
{
    m_ctx.globals.ListNameVar1 = m_list->text();
    m_ctx.globals.VarCategory1 = m_category->text();
}

void CustomReports::showEntries()
{
    m_list->setText(m_ctx.globals.ListNameVar1);
    m_category->setText(m_ctx.globals.VarCategory1);
}

void CustomReports::startReport(const QString& procedure)
{
    // The procedure is started with nothing but its name, so the globals must hold the current
    // entries first. They are read back afterwards in case the procedure changed them.
    storeEntries();
    m_ctx.start(procedure);
    showEntries();
}

// Called with true when the entry gains the focus: if a list of that name exists, the method
// returns and the user goes on typing undisturbed. A misspelt name finds no record and opens the
// selection window, which receives the name in buffer.
void CustomReports::lookUpList(bool onlyWhenMissing)
{
    storeEntries();
    List buffer;
    buffer.ListName = m_ctx.globals.ListNameVar1;
    if (onlyWhenMissing &&
        m_ctx.db.fetchByKey<List>(*Schema::key(QStringLiteral("LIS:KeyListName")),
                                  {buffer.ListName.str()}))
        return;
    // While this is set, eventFilter() ignores focus changes, so the entries cannot start a second
    // lookup while the selection window is open.
    m_lookingUp = true;
    // Only a completed selection changes the global. After a cancel the entry is filled again with
    // the name stored at the start.
    if (selectList && selectList(buffer) == Response::Completed)
        m_ctx.globals.ListNameVar1 = buffer.ListName;
    m_lookingUp = false;
    showEntries();
}

// Works as lookUpList() does, on the category entry and key. A change to the order of storing,
// flagging and showing belongs in both.
void CustomReports::lookUpCategory(bool onlyWhenMissing)
{
    storeEntries();
    Category buffer;
    buffer.Category = m_ctx.globals.VarCategory1;
    if (onlyWhenMissing &&
        m_ctx.db.fetchByKey<Category>(*Schema::key(QStringLiteral("CAT:KeyCategory")),
                                      {buffer.Category.str()}))
        return;
    m_lookingUp = true;
    if (selectCategory && selectCategory(buffer) == Response::Completed)
        m_ctx.globals.VarCategory1 = buffer.Category;
    m_lookingUp = false;
    showEntries();
}

bool CustomReports::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && !m_lookingUp) {
        // Only the user's own move into the entry looks up; focus coming back to the window
        // (after the selection window closed) does not, or a cancel would open it again.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // The lookup is queued, so the focus change finishes before a window can open on top
            // of it. Having this window as context, a queued call is dropped if the window is
            // destroyed first.
            if (watched == m_list)
                QMetaObject::invokeMethod(
                    this, [this] { lookUpList(true); }, Qt::QueuedConnection);
            else if (watched == m_category)
                QMetaObject::invokeMethod(
                    this, [this] { lookUpCategory(true); }, Qt::QueuedConnection);
        }
    }
    // The event is passed on in every case, so the entry still takes the focus normally.
    return QWidget::eventFilter(watched, event);
}

namespace {

// Constructed during static initialisation, which ties the name "CustomReports" to this factory.
// Each call creates a new window without giving it a parent, so whoever receives it must see to
// its deletion. The window keeps a reference to ctx, which has to outlive it.
const ProcedureRegistrar registration("CustomReports", [](AppContext& ctx) -> QWidget* {
    return new CustomReports(ctx);
});

} // namespace

} // namespace kenby
