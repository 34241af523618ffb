/*
 * Shows a settings window over two sets of values and moves them into the running program and its
 * settings file. The constructor binds one group of controls to the private copy m_mem and the
 * other to the shared Globals, so storing the fields changes the running program for the second
 * group only. Toggling a bound check box or leaving a nudge entry stores the fields; save() later
 * copies m_mem into Globals and writes the file from there. Entering the category field can open a
 * pick list, and two flags keep the lookup and the nudge check from running inside themselves.
 */
#include "shell/Preferences.h"

#include "context/AppContext.h"
#include "names/BrowseCategory.h"
#include "platform/Clock.h"
#include "platform/Picture.h"
#include "platform/ProfileFile.h"
#include "platform/Prompter.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

namespace kenby {

namespace {

const QString kProcedure = QStringLiteral("Preferences");
// The settings file section. It has the same text as kProcedure, which goes to FormDialog, but a
// separate use: changing this one would make save() write to another section.
const QString kPreferences = QStringLiteral("Preferences");
const QString kAutoBackup = QStringLiteral("AutoBackup");
const QString kNudgePicture = QStringLiteral("@n-7");
const QString kDatePicture = QStringLiteral("@D17B");

const QString kNudgeStatus =
    QStringLiteral("100 moves the printed labels by about a tenth of an inch; from -1,000 to "
                   "2,000, 0 by default; a negative value moves them to the left or up");

// The values OK hands on: the window's own copies.
const FormControl<PreferencesMem> kMemRows[] = {
    {.name = "DefaultCategoryMem",
     .prompt = "Set Default Category:",
     .at = {104, 8, 126, 12},
     .tip = "Category field",
     .field = Field::text(&PreferencesMem::DefaultCategoryMem),
     .promptAt = {8, 10, 78, 10}},
    {.name = "LookupCategory",
     .at = {88, 8, 13, 12},
     .tip = "Select the default Category from the Category list",
     .icon = "categories"},
    {.name = "ActivatePrompt", .prompt = "Activate:", .at = {8, 30, 60, 10}},
};

// Kept apart from kMemRows, though both bind to PreferencesMem, so that the constructor can create
// the panel between the two groups.
const FormControl<PreferencesMem> kReminderRows[] = {
    {.name = "ActiveBDayAlarmsMem",
     .at = {18, 46, 120, 12},
     .tip = "Birthdays",
     .field = Field::check(&PreferencesMem::ActiveBDayAlarmsMem, "On", "Off"),
     .spoken = "Birthday Reminders"},
    {.name = "ActiveAnnivAlarmsMem",
     .at = {18, 60, 120, 12},
     .tip = "Anniversaries",
     .field = Field::check(&PreferencesMem::ActiveAnnivAlarmsMem, "On", "Off"),
     .spoken = "Anniversary Reminders"},
};

// The values changed in place: they take effect as they are changed.
const FormControl<Globals> kInPlaceRows[] = {
    {.name = "GlobalEmailOn",
     .at = {18, 74, 120, 12},
     .tip = "Email",
     .field = Field::check(&Globals::GlobalEmailOn, "On", "Off"),
     .spoken = "Enable e-mailing"},
    {.name = "EnableBKUP",
     .at = {18, 88, 104, 12},
     .tip = "Enable Backup",
     .field = Field::check(&Globals::EnableBKUP, "On", "Off"),
     .spoken = "Enable Montly Backup"},
    {.name = "NextBackupPrompt", .prompt = "Next Backup: ", .at = {124, 90, 46, 10}},
    {.name = "LastBackup", .prompt = "", .at = {170, 90, 56, 10}},
    {.name = "NudgePrompt", .prompt = "Label Report Layout Adjustments:", .at = {8, 120, 160, 10}},
    {.name = "VarHorizRpt1",
     .prompt = "Nudge Labels Right by:",
     .at = {118, 136, 40, 12},
     .tip = "Nudge Label Layout",
     .field = Field::number(&Globals::VarHorizRpt1, kNudgePicture),
     .promptAt = {18, 138, 96, 10}},
    {.name = "VarVertRpt1",
     .prompt = "Nudge Labels Down by:",
     .at = {118, 154, 40, 12},
     .tip = "Nudge Label Layout",
     .field = Field::number(&Globals::VarVertRpt1, kNudgePicture),
     .promptAt = {18, 156, 96, 10}},
};

} // namespace

Preferences::Preferences(AppContext& ctx, QWidget* parent)
    : FormDialog(ctx, kProcedure, Request::Change, parent)
    , m_lookupCategory(
          [this](Category& buffer) { return BrowseCategory::select(context(), buffer, this); })
{
    setWindowTitle(QStringLiteral("Kenby Preferences"));
    setStatusTip(QStringLiteral("Configuration Preferences"));
    setDialogSize(238, 203);

    // A reference, not a copy: the controls bound to it below write straight into the program's
    // settings.
    Globals& g = ctx.globals;
    m_mem.DefaultCategoryMem = g.GloDefaultCategory;
    m_mem.ActiveBDayAlarmsMem = g.GloActivateBirthdays;
    m_mem.ActiveAnnivAlarmsMem = g.GloActivateAnniversaries;

    QWidget* page = windowPage();
    addControls<PreferencesMem>(page, m_mem, kMemRows);
    auto* panel = new QFrame(page);
    panel->setObjectName(QStringLiteral("ActivatePanel"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    // The panel spans 40 to 106 from top to bottom, and the four check boxes start at 46, 60, 74
    // and 88. They are siblings created after it, so they are stacked above it; created earlier,
    // they would lie underneath.
    place(panel, {8, 40, 222, 66});
    addControls<PreferencesMem>(page, m_mem, kReminderRows);
    addControls<Globals>(page, g, kInPlaceRows);
    auto* ok = new QPushButton(QStringLiteral("OK"), page);
    ok->setObjectName(QStringLiteral("OK"));
    place(ok, {96, 180, 45, 14});
    setOkCancel(ok, nullptr);

    // The check boxes carry their captions themselves.
    for (QCheckBox* box : findChildren<QCheckBox*>())
        box->setText(box->accessibleName());
    m_category = control<QLineEdit>(QStringLiteral("DefaultCategoryMem"));
    m_category->setStatusTip(
        QStringLiteral("The category new people get; leave it blank for none"));
    m_category->installEventFilter(this);
    connect(control<QPushButton>(QStringLiteral("LookupCategory")), &QPushButton::clicked, this,
            &Preferences::lookupCategory);

    m_right = control<QLineEdit>(QStringLiteral("VarHorizRpt1"));
    m_down = control<QLineEdit>(QStringLiteral("VarVertRpt1"));
    for (QLineEdit* nudge : {m_right, m_down}) {
        nudge->setAlignment(Qt::AlignRight);
        nudge->setStatusTip(kNudgeStatus);
        // Qt emits editingFinished on Return as well as on loss of focus, so both routes run the
        // range check.
        connect(nudge, &QLineEdit::editingFinished, this, [this, nudge] { checkNudge(nudge); });
    }
    // Only these two boxes store at once, being bound to Globals. The reminder boxes need no
    // connection, because their values count only when save() runs.
    for (const char* name : {"GlobalEmailOn", "EnableBKUP"})
        connect(control<QCheckBox>(QString::fromLatin1(name)), &QCheckBox::toggled, this,
                &Preferences::takeEntries);

    // The next backup shows only while the backup is on as the window opens.
    m_nextBackupPrompt = control<QLabel>(QStringLiteral("NextBackupPrompt"));
    m_nextBackup = control<QLabel>(QStringLiteral("LastBackup"));
    m_nextBackup->setText(Picture::format(QVariant(g.LastBackup), kDatePicture).trimmed());
    m_nextBackupPrompt->setVisible(g.backupOn());
    m_nextBackup->setVisible(g.backupOn());

    // Loading comes after every addControls() call, so that all the bound entries exist to be
    // filled.
    fields().load();
    m_category->setFocus();
}

// setFocus() without an argument passes Qt::OtherFocusReason, which eventFilter() ignores, so
// showing the window puts the cursor in the category entry without opening the pick list.
void Preferences::showEvent(QShowEvent* event)
{
    FormDialog::showEvent(event);
    m_category->setFocus();
}

void Preferences::takeEntries()
{
    fields().store();
}

// Runs when a nudge entry is left and once more for both entries from save(). Both limits are
// accepted: 2000 stays, while 2500 brings the message and becomes 0, as does text that does not
// parse.
void Preferences::checkNudge(QLineEdit* entry)
{
    if (m_checking)
        return;
    bool ok = false;
    const qint64 value = Picture::parse(entry->text().trimmed(), kNudgePicture, &ok).toLongLong();
    if (!ok || value < kNudgeLow || value > kNudgeHigh) {
        // The message takes the focus away: the entry must not be checked twice meanwhile.
        m_checking = true;
        Message m;
        m.title = QStringLiteral("Invalid Nudge Value");
        m.text = QStringLiteral("Value must be between -1,000 and 2,000.|  |Default of 0 has been "
                                "restored.");
        m.icon = MessageIcon::Exclamation;
        context().prompter.ask(m);
        entry->setText(QStringLiteral("0"));
        m_checking = false;
    }
    // Reached for good and corrected entries alike, and only after the text was replaced, so a
    // rejected number is not what gets stored here.
    takeEntries();
}

bool Preferences::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_category && event->type() == QEvent::FocusIn) {
        // Only the user moving into the entry looks the category up, not the window getting the
        // focus back from the lookup itself.
        switch (static_cast<QFocusEvent*>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::MouseFocusReason:
        case Qt::ShortcutFocusReason:
            // The zero timer lets the focus change finish before a modal pick list can open;
            // categoryEntered() then looks again at where the focus is.
            QTimer::singleShot(0, this, &Preferences::categoryEntered);
            break;
        default:
            break;
        }
    }
    return FormDialog::eventFilter(watched, event);
}

// Leaves the entry alone when it holds a category found by key. A blank entry skips the database
// and goes straight to the pick list, as does a name that is not found. The focus test covers a
// user who moved on before the timer fired.
void Preferences::categoryEntered()
{
    if (m_lookingUp || !m_category->hasFocus())
        return;
    const Text<25> typed(m_category->text());
    if (!typed.isEmpty() && context().db.fetchByKey<Category>(
                                *Schema::key(QStringLiteral("CAT:KeyCategory")), {typed.str()}))
        return;
    lookupCategory();
}

// Serves both the button and categoryEntered(). The buffer starts with the entry's text, and the
// entry changes only on Completed. An empty function is refused first, since calling an empty
// std::function throws.
void Preferences::lookupCategory()
{
    if (m_lookingUp || !m_lookupCategory)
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

// Keeps the first error only, so a later failure does not replace it. Callers may ignore the
// result and look at m_writeError after the last write.
bool Preferences::write(const QString& section, const QString& key, const QString& value)
{
    if (context().ini.write(section, key, value))
        return true;
    if (m_writeError.isEmpty())
        m_writeError = context().ini.lastError();
    return false;
}

// The nudge checks come first because each ends in takeEntries(), which brings m_mem and Globals
// up to date before they are copied and written. A failed write does not stop the others or keep
// the window open: the result is Saved either way.
FormDialog::SaveResult Preferences::save()
{
    // OK may come straight from an entry that was not left.
    for (QLineEdit* nudge : {m_right, m_down})
        checkNudge(nudge);

    Globals& g = context().globals;
    g.GloDefaultCategory = m_mem.DefaultCategoryMem;
    g.GloActivateAnniversaries = m_mem.ActiveAnnivAlarmsMem;
    g.GloActivateBirthdays = m_mem.ActiveBDayAlarmsMem;

    // Cleared on each save, or an earlier failure would be reported again and hide a new one.
    m_writeError.clear();
    // A backup switched off starts counting again from today once it is switched back on.
    if (!g.backupOn()) {
        g.LastBackup = context().clock.today();
        write(kAutoBackup, QStringLiteral("DateofNextBKUP"), QString::number(g.LastBackup));
    }
    write(kPreferences, QStringLiteral("Category"), g.GloDefaultCategory);
    write(kPreferences, QStringLiteral("ActivateBirthdays"), g.GloActivateBirthdays);
    write(kPreferences, QStringLiteral("ActivateAnniversaries"), g.GloActivateAnniversaries);
    write(kPreferences, QStringLiteral("ActivateEmail"), g.GlobalEmailOn);
    write(kAutoBackup, QStringLiteral("Enable30D_BKUP"), g.EnableBKUP);
    // One message covers up to six writes, however many of them failed.
    if (!m_writeError.isEmpty()) {
        // The settings hold for this run; the user learns that the next one will not have them.
        Message m;
        m.title = QStringLiteral("Settings Not Saved");
        m.text = QStringLiteral("Kenby could not save its settings.|%1").arg(m_writeError);
        m.icon = MessageIcon::Exclamation;
        context().prompter.ask(m);
    }
    return SaveResult::Saved;
}

// The close is queued so that it runs after this call has returned to the event loop. The child
// window is the timer's context object, so nothing runs if it is destroyed first. With any other
// parent, or none, the cast gives null and only the base class acts.
void Preferences::done(int result)
{
    FormDialog::done(result);
    // A child window of the frame closes with its content rather than staying behind empty.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        QTimer::singleShot(0, sub, &QWidget::close);
}

} // namespace kenby
