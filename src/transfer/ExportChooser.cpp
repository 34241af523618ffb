/*
 * Lets the user pick, order and format the fields of an export and then writes the selected
 * records to a file. One window class serves four variants, which differ in their texts, size and
 * the filter at the top. Buttons, keys and clicks change the marks, the order and the pictures in
 * m_chooser, and refresh() then copies that state into the two list widgets, which only display
 * it. OK leads through the file chooser to run(), which gives the filter, the exported entries and
 * the header choice to an ExportRun and steps it inside a progress window.
 */
#include "transfer/ExportChooser.h"

#include "context/AppContext.h"
#include "context/ProcedureRegistry.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "lists/SelectListName.h"
#include "names/SelectCategory.h"
#include "platform/FileChooser.h"
#include "platform/Picture.h"
#include "platform/Prompter.h"
#include "transfer/EnterPicture.h"
#include "transfer/TransferError.h"
#include "widgets/DialogUnits.h"
#include "widgets/FormLayout.h"
#include "widgets/ProgressWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

namespace kenby {

namespace {

// What sets one variant's window apart. Width and height are in dialog units, as are the positions
// the constructor derives from them.
struct VariantText {
    const char* procedure;
    const char* caption;
    const char* progress;
    int width;
    int height;
    const char* pictureStatus;
    const char* exportStatus;
    const char* okStatus;
};

// The enum value is the index into the table, so the rows must stand in the order in which
// ExportVariant declares its values; a new variant needs its row at the matching place.
const VariantText& textOf(ExportVariant v)
{
    static const VariantText texts[] = {
        {"Export", "Choose Fields for Export...", "Export All Records", 262, 178, "Format Field",
         "Export Fields", "Start Export Now"},
        {"ExportByCategory", "Choose Fields for Export by Category...",
         "Exporting Category Records", 290, 196, "Format Field", "Fields to Export",
         "Start Export Now"},
        {"ExportByUpdateTime", "Choose Fields for Export by Last Update...",
         "Export Updated Records ", 297, 197, "Format Data", "Fields to Export ", ""},
        {"ExportByMailingList", "Choose Fields for Export by Mailing List...",
         "Exporting Mailing List Records", 290, 196, "Format Picture", "Export Fields",
         "Start Export Now"},
    };
    return texts[int(v)];
}

QPushButton* button(QWidget* parent, FormLayout* layout, const char* name, const QString& text,
                    const QRect& at, const QString& status, const QString& tip)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setStatusTip(status);
    b->setToolTip(tip);
    b->setAutoDefault(false);
    layout->add(b, at);
    return b;
}

// Each procedure registers its own window.
const ProcedureRegistrar exportAll("Export", [](AppContext& ctx) -> QWidget* {
    return new ExportChooser(ctx, ExportVariant::All);
});
const ProcedureRegistrar exportByCategory("ExportByCategory", [](AppContext& ctx) -> QWidget* {
    return new ExportChooser(ctx, ExportVariant::ByCategory);
});
const ProcedureRegistrar exportByUpdateTime("ExportByUpdateTime", [](AppContext& ctx) -> QWidget* {
    return new ExportChooser(ctx, ExportVariant::ByUpdateTime);
});
const ProcedureRegistrar
    exportByMailingList("ExportByMailingList", [](AppContext& ctx) -> QWidget* {
        return new ExportChooser(ctx, ExportVariant::ByMailingList);
    });

} // namespace

QString ExportChooser::procedureName(ExportVariant variant)
{
    return QString::fromLatin1(textOf(variant).procedure);
}

ExportChooser::ExportChooser(AppContext& ctx, ExportVariant variant, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_variant(variant)
{
    const VariantText& t = textOf(variant);
    setObjectName(QString::fromLatin1(t.procedure));
    setWindowTitle(QString::fromLatin1(t.caption));
    // The registered procedures create the window with new and without a parent, so closing it is
    // what frees it. Qt defers that deletion, which lets pressOk() return normally after its
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(Fonts::standard());
    const DialogUnits du(this);
    setFixedSize(du.size(t.width, t.height));
    auto* layout = new FormLayout(this, du);

    // The variant's filter controls along the top.
    int top = 6;
    // top is where both lists and the buttons between them begin: 6 without a filter, 24 when the
    // filter row takes the space above. m_filter is created in this branch alone, which is why
    // other methods test it before use.
    if (variant != ExportVariant::All) {
        top = 24;
        QString prompt;
        QString tip;
        QString lookupTip;
        const char* entryName = "";
        switch (variant) {
        case ExportVariant::ByCategory:
            prompt = QStringLiteral("Category Filter:");
            tip = QStringLiteral("Category Filter");
            lookupTip = QStringLiteral("Select Category");
            entryName = "CATEGORYVAR1";
            break;
        case ExportVariant::ByMailingList:
            prompt = QStringLiteral("Mailing List Filter:");
            tip = QStringLiteral("Mailing List Filter");
            lookupTip = QStringLiteral("Select Mailing List");
            entryName = "MAILINGLISTVAR1";
            break;
        // Reached for ByUpdateTime. lookupTip stays empty, and that is what leaves out the lookup
        // button below, as there is no list of dates to choose from.
        default:
            prompt = QStringLiteral("Update Date:");
            tip = QStringLiteral("Last Update Date");
            entryName = "VARUPDATEDATE";
            break;
        }
        auto* label = new QLabel(prompt, this);
        layout->add(label, {6, 8, 66, 10});
        // The entry starts at 74, or at 92 when the 14 wide lookup button and a gap of 4 stand
        // before it.
        int x = 74;
        if (!lookupTip.isEmpty()) {
            auto* lookup = new QToolButton(this);
            lookup->setObjectName(QStringLiteral("CALLLOOKUP"));
            lookup->setText(QStringLiteral("..."));
            lookup->setToolTip(lookupTip);
            layout->add(lookup, {74, 6, 14, 12});
            connect(lookup, &QToolButton::clicked, this, &ExportChooser::pressLookup);
            x = 92;
        }
        m_filter = new QLineEdit(this);
        m_filter->setObjectName(QString::fromLatin1(entryName));
        m_filter->setToolTip(tip);
        m_filter->setAccessibleName(tip);
        m_filter->setMaxLength(variant == ExportVariant::ByUpdateTime ? 30 : 25);
        label->setBuddy(m_filter);
        layout->add(m_filter, {x, 7, 100, 11});
        connect(m_filter, &QLineEdit::editingFinished, this, [this] {
            // The signal also comes when the focus leaves an unchanged entry; without this test,
            // passing through the filter would query the database and could open the lookup each
            // time. The flag is cleared first because the lookup takes the focus and can raise the
            // signal again.
            if (m_filter->isModified()) {
                m_filter->setModified(false);
                filterAccepted();
            }
        });
    }

    // 12 is the two outer margins of 6, and 58 the 46 wide button column with 6 on either side.
    // For a width of 262 this gives (262 - 70) / 2 = 96: the lists start at 6 and 160, the buttons
    // at 108, and the right list ends at 256.
    const int listWidth = (t.width - 12 - 58) / 2;
    // Leaves 40 units below the lists for the header check box and the OK and Cancel buttons. With
    // height 178 and top 6 the lists' area is 132 high and ends at 138, and the check box follows
    // at 148.
    const int listHeight = t.height - top - 40;
    m_all = new QListWidget(this);
    m_all->setObjectName(QStringLiteral("ALLFIELDSLIST"));
    m_all->setStatusTip(QStringLiteral("Available Fields"));
    m_all->setToolTip(QStringLiteral("The fields that can be exported. Mark one or more with the "
                                     "mouse (Ctrl and Shift add to the marks) and press Add."));
    m_all->setAccessibleName(QStringLiteral("All Fields"));
    layout->add(m_all, {6, top, listWidth, listHeight});
    const int bx = 6 + listWidth + 6;
    m_export = new QListWidget(this);
    m_export->setObjectName(QStringLiteral("EXPORTFIELDSLIST"));
    m_export->setStatusTip(QString::fromLatin1(t.exportStatus));
    m_export->setToolTip(QStringLiteral("The fields that will be exported, in the order of the "
                                        "columns of the file."));
    m_export->setAccessibleName(QStringLiteral("Export Fields"));
    const int ex = bx + 46 + 6;
    // The export list is 26 shorter than the other, which makes room for the 24 high picture group
    // and a gap of 2, so both columns end at the same height.
    layout->add(m_export, {ex, top, listWidth, listHeight - 26});
    for (QListWidget* list : {m_all, m_export}) {
        // MultiSelection allows fill() to show several marked rows at once. The filter sits on the
        // viewport for the mouse and on the list for the keys, so that eventFilter() changes the
        // marks in m_chooser before the widget can select rows by its own rules.
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        list->viewport()->installEventFilter(this);
        list->installEventFilter(this);
    }

    auto* add = button(this, layout, "ADDBUTTON", QStringLiteral("&Add ->"), {bx, top, 46, 14},
                       QStringLiteral("Add Field"),
                       QStringLiteral("Adds the marked fields to the end of the export list."));
    auto* remove = button(this, layout, "REMOVEBUTTON", QStringLiteral("&Remove"),
                          {bx, top + 18, 46, 14}, QStringLiteral("Remove Field"),
                          QStringLiteral("Takes the marked fields off the export list."));
    auto* up = button(this, layout, "SHIFTUPBUTTON", QStringLiteral("Shift &Up"),
                      {bx, top + 44, 46, 14}, QStringLiteral("Shift Up"),
                      QStringLiteral("Moves the highlighted export field one place up."));
    auto* down = button(this, layout, "SHIFTDOWNBUTTON", QStringLiteral("Shift &Down"),
                        {bx, top + 62, 46, 14}, QStringLiteral("Shift Down"),
                        QStringLiteral("Moves the highlighted export field one place down."));
    auto* picture = button(this, layout, "PICTUREBUTTON", QStringLiteral("&Picture"),
                           {bx, top + 88, 46, 14}, QString::fromLatin1(t.pictureStatus),
                           QStringLiteral("Changes the picture the highlighted export field is "
                                          "written with (@s text, @n number, @d2 a date)."));
    connect(add, &QPushButton::clicked, this, &ExportChooser::pressAdd);
    connect(remove, &QPushButton::clicked, this, &ExportChooser::pressRemove);
    connect(up, &QPushButton::clicked, this, &ExportChooser::pressShiftUp);
    connect(down, &QPushButton::clicked, this, &ExportChooser::pressShiftDown);
    connect(picture, &QPushButton::clicked, this, &ExportChooser::pressPicture);

    auto* group = new QGroupBox(QStringLiteral("Picture"), this);
    group->setObjectName(QStringLiteral("PICTUREGROUP"));
    layout->add(group, {ex, top + listHeight - 24, listWidth, 24});
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("EXPORTPICTURE"));
    layout->add(m_picture, {ex + 6, top + listHeight - 13, listWidth - 12, 10});

    m_header = new QCheckBox(QStringLiteral("Include &header record with field names"), this);
    m_header->setObjectName(QStringLiteral("INCLUDEHEADERRECORD"));
    m_header->setStatusTip(QStringLiteral("Include Header"));
    m_header->setToolTip(QStringLiteral("Writes a first line that holds the titles of the "
                                        "exported fields."));
    layout->add(m_header, {6, t.height - 30, 160, 10});
    auto* ok = button(this, layout, "OKBUTTON", QStringLiteral("&OK"),
                      {t.width - 100, t.height - 18, 45, 14}, QString::fromLatin1(t.okStatus),
                      QStringLiteral("Asks for the file and writes the export."));
    auto* cancel = button(this, layout, "CANCELBUTTON", QStringLiteral("&Cancel"),
                          {t.width - 51, t.height - 18, 45, 14}, QStringLiteral("Close"),
                          QStringLiteral("Closes this window without exporting."));
    connect(ok, &QPushButton::clicked, this, &ExportChooser::pressOk);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);

    refresh();
    m_all->setFocus();
}

// Turns the filter entry into the condition for the run. Without an entry, as in the All variant,
// the variant alone is set.
ExportSelection ExportChooser::selection() const
{
    ExportSelection s;
    s.variant = m_variant;
    if (!m_filter)
        return s;
    if (m_variant == ExportVariant::ByUpdateTime) {
        bool ok = false;
        const QVariant d = Picture::parse(m_filter->text(), QStringLiteral("@d17B"), &ok);
        // filterAccepted() leaves text that is not a date standing, so it can still be there when
        // OK is pressed; it is then passed on as 0.
        s.updateDate = ok ? Date(d.toInt()) : 0;
    } else {
        s.name = m_filter->text();
    }
    return s;
}

// Returns the marks themselves and not a copy, so what eventFilter() and handleKey() do to them
// changes m_chooser directly and needs a refresh() to be seen.
MarkedList& ExportChooser::marksOf(QListWidget* list)
{
    return list == m_all ? m_chooser.available : m_chooser.exported;
}

// Brings one list widget in line with its marks: first the number of rows, then each row's text
// and selection, and last the current row.
void ExportChooser::fill(QListWidget* list, const MarkedList& marks)
{
    // Rows are rebuilt only when their number differs. A shift keeps the number but swaps the
    // titles, so the loop below writes the texts again in either case.
    if (list->count() != marks.size()) {
        list->clear();
        for (const auto& e : marks.entries)
            list->addItem(e.FieldTitle);
    }
    for (int i = 0; i < marks.size(); ++i) {
        QListWidgetItem* item = list->item(i);
        item->setText(marks.entries[i].FieldTitle);
        item->setSelected(marks.entries[i].Marked);
    }
    // current counts from 1 and the widget's rows from 0, so current 3 is row 2. NoUpdate moves
    // the current row without touching the selection just set; the plain call would change it. A
    // current outside 1 to size leaves the widget's row as it is.
    if (marks.current >= 1 && marks.current <= marks.size())
        list->setCurrentRow(marks.current - 1, QItemSelectionModel::NoUpdate);
}

void ExportChooser::refresh()
{
    m_refreshing = true;
    fill(m_all, m_chooser.available);
    fill(m_export, m_chooser.exported);
    if (m_chooser.currentExport())
        m_picture->setText(m_chooser.pictureText());
    m_refreshing = false;
}

// Adding or removing can fill or empty the export list. The focus goes there while it has rows to
// act on, otherwise to the list from which fields can be added.
void ExportChooser::focusAfterChange()
{
    if (m_chooser.exported.size() > 0)
        m_export->setFocus();
    else
        m_all->setFocus();
}

void ExportChooser::pressAdd()
{
    m_chooser.add();
    refresh();
    focusAfterChange();
}

void ExportChooser::pressRemove()
{
    m_chooser.remove();
    refresh();
    focusAfterChange();
}

void ExportChooser::pressShiftUp()
{
    m_chooser.shiftUp();
    refresh();
    m_export->setFocus();
}

void ExportChooser::pressShiftDown()
{
    m_chooser.shiftDown();
    refresh();
    m_export->setFocus();
}

void ExportChooser::pressPicture()
{
    // With a current export field the dialog opens on its picture. The answer goes to setPicture()
    // even when it is the empty text of a cancelled dialog, so that method has to deal with it.
    if (const ExportFieldEntry* e = m_chooser.currentExport()) {
        const QString picture = EnterPicture::call(m_ctx.prompter, e->FieldPicture, this);
        m_chooser.setPicture(picture);
        refresh();
        m_export->setFocus();
        return;
    }
    // There are export fields but none is current: this press makes the first one current and
    // shows it, and the next press opens the dialog for it.
    if (m_chooser.exported.size() > 0) {
        m_chooser.exported.current = 1;
        refresh();
        m_export->setFocus();
    } else {
        m_all->setFocus();
    }
}

// Opens the selection list of the variant, primed with the text typed so far. The entry takes the
// chosen name when the selection was completed; after any other response the typed text stays.
void ExportChooser::pressLookup()
{
    if (!m_filter)
        return;
    if (m_variant == ExportVariant::ByCategory) {
        Category c;
        c.Category = m_filter->text();
        if (SelectCategory::select(m_ctx, c, c.Category, this) == Response::Completed)
            m_filter->setText(c.Category);
    } else if (m_variant == ExportVariant::ByMailingList) {
        List l;
        l.ListName = m_filter->text();
        if (SelectListName::select(m_ctx, l, this) == Response::Completed)
            m_filter->setText(l.ListName);
    }
    // Covers the selection that was not completed: the typed text is still flagged as changed
    // then, and leaving the entry would open the same list again.
    m_filter->setModified(false);
}

// Runs after the filter was edited. A date is rewritten in its display form; a name is looked up
// by its key, and one that is not found opens the selection list, so a mistyped name leads
// straight to the choice. An empty text is looked up in the same way.
void ExportChooser::filterAccepted()
{
    if (!m_filter)
        return;
    if (m_variant == ExportVariant::ByUpdateTime) {
        // Shown back in the picture's form; what does not read as a date is left as typed.
        bool ok = false;
        const QVariant d = Picture::parse(m_filter->text(), QStringLiteral("@d17B"), &ok);
        if (ok)
            m_filter->setText(Picture::format(d, QStringLiteral("@d17B")));
        return;
    }
    const bool category = m_variant == ExportVariant::ByCategory;
    const KeyDef* key = Schema::key(category ? QStringLiteral("CAT:KeyCategory")
                                             : QStringLiteral("LIS:KeyListName"));
    const QString typed = m_filter->text();
    const bool found = category ? m_ctx.db.fetchByKey<Category>(*key, {typed}).has_value()
                                : m_ctx.db.fetchByKey<List>(*key, {typed}).has_value();
    if (!found)
        pressLookup();
}

// Carries out one key press on the marks. True means the key is used up; false lets eventFilter()
// pass it on to the list widget, as happens for an empty list and for keys not named here.
bool ExportChooser::handleKey(QListWidget* list, MarkedList& marks, QKeyEvent* event)
{
    const auto mods = event->modifiers();
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const int n = marks.size();
    if (n == 0)
        return false;
    // One row less than fits, so a row of the old page stays in sight: a viewport 130 high with
    // rows of 13 gives 10 - 1 = 9. The inner qMax keeps a row height of 0 or less out of the
    // division, the outer one makes a very low list still move by one row.
    const int page = qMax(1, list->viewport()->height() / qMax(1, list->sizeHintForRow(0)) - 1);
    // Without a current row the movement counts from the first, so Down goes to row 2, or stays on
    // 1 when that is the only row.
    int target = marks.current < 1 ? 1 : marks.current;
    // Marking keys act and return at once. Movement keys only set target, held within 1 to n, and
    // share the code after the switch: Page Down from row 5 of 8 with a page of 9 gives min(8, 14)
    // = 8.
    switch (event->key()) {
    case Qt::Key_Space:
        marks.toggle();
        refresh();
        return true;
    case Qt::Key_Control:
        marks.toggle();
        refresh();
        return true;
    case Qt::Key_Shift:
        // Shift held on its own waits for the movement it comes with: with no anchor yet, the
        // row then reached is marked alone, as a click would.
        if (marks.anchor == 0)
            return false;
        marks.extendTo(target);
        refresh();
        return true;
    case Qt::Key_Up:
        target = qMax(1, target - 1);
        break;
    case Qt::Key_Down:
        target = qMin(n, target + 1);
        break;
    case Qt::Key_PageUp:
        target = qMax(1, target - page);
        break;
    case Qt::Key_PageDown:
        target = qMin(n, target + page);
        break;
    case Qt::Key_Home:
        target = 1;
        break;
    case Qt::Key_End:
        target = n;
        break;
    default:
        return false;
    }
    Q_UNUSED(ctrl);
    // With Shift the marks follow the movement; without it only current changes, so marks already
    // set survive moving through the list.
    if (shift)
        marks.extendTo(target);
    else
        marks.current = target;
    refresh();
    return true;
}

// Handles the mouse and keys of both lists in place of the widgets. Returning true keeps an event
// from the widget, whose own selection would otherwise drift away from the marks in m_chooser.
bool ExportChooser::eventFilter(QObject* watched, QEvent* event)
{
    for (QListWidget* list : {m_all, m_export}) {
        if (!list)
            continue;
        // Qt sends a double click in place of the second press, so it is treated as one; otherwise
        // the second of two quick clicks would be lost.
        if (watched == list->viewport() && (event->type() == QEvent::MouseButtonPress ||
                                            event->type() == QEvent::MouseButtonDblClick)) {
            auto* me = static_cast<QMouseEvent*>(event);
            const QModelIndex index = list->indexAt(me->position().toPoint());
            list->setFocus();
            // A click below the last row or with another button is used up without effect, so the
            // marks stay as they are.
            if (!index.isValid() || me->button() != Qt::LeftButton)
                return true;
            MarkedList& marks = marksOf(list);
            const int row = index.row() + 1;
            // Ctrl is tested first, so a click with both Ctrl and Shift toggles the one row and
            // does not extend the marks.
            if (me->modifiers() & Qt::ControlModifier)
                marks.toggleAt(row);
            else if (me->modifiers() & Qt::ShiftModifier)
                marks.extendTo(row);
            else
                marks.click(row);
            refresh();
            return true;
        }
        // Moves and releases are swallowed as well, since dragging over the rows would make the
        // widget select them without the marks knowing.
        if (watched == list->viewport() &&
            (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease))
            return true;
        if (watched == list && event->type() == QEvent::KeyPress) {
            if (handleKey(list, marksOf(list), static_cast<QKeyEvent*>(event)))
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ExportChooser::pressOk()
{
    // Tested before the file is asked for, so nobody names a file for an export without columns.
    if (m_chooser.exported.size() == 0) {
        m_ctx.prompter.ask({QStringLiteral("No Fields Selected for Export!"),
                            QStringLiteral("You must select one or more fields to export."),
                            MessageIcon::Information,
                            ButtonOk,
                            {},
                            ButtonOk});
        m_all->setFocus();
        return;
    }
    FileRequest request;
    request.title = QStringLiteral("Export File");
    request.filters = {QStringLiteral("Export Files (*.CSV)"), QStringLiteral("All Files (*.*)")};
    request.defaultSuffix = QStringLiteral("CSV");
    request.save = true;
    request.confirmOverwrite = true;
    const QString path = m_ctx.files.choose(request);
    if (path.isEmpty())
        return; // the chooser stays, to be used again
    // run() gives false when the file could not be created; the window then stays open with its
    // choices, and another file can be tried.
    if (run(path))
        close();
}

// Creates the file, writes the header and the records in slices under a progress window, and
// closes the file. False is returned only for a file that could not be created; an export that was
// cancelled or given up returns true, and pressOk() closes the window.
bool ExportChooser::run(const QString& path)
{
    const QString name = QDir::toNativeSeparators(path);
    ExportRun run(m_ctx.db, selection(), m_chooser.exported.entries, m_header->isChecked());
    // The answer decides whether the failed write is tried again: Retry returns true, Abort false.
    // The lambda refers to name and to this window, so both must outlive the run.
    run.onWriteFailure = [&](const ExportRun::Failure& failure) {
        return m_ctx.prompter.ask({TransferError::caption(QStringLiteral("ADD to"), name),
                                   failure.text,
                                   MessageIcon::Hand,
                                   ButtonAbort | ButtonRetry,
                                   {},
                                   ButtonAbort}) == ButtonRetry;
    };
    if (!run.create(path)) {
        m_ctx.prompter.ask({TransferError::caption(QStringLiteral("CREATE"), name),
                            run.failure().text,
                            MessageIcon::Hand,
                            ButtonOk,
                            {},
                            ButtonOk});
        return false;
    }
    ProgressWindow progress(this);
    progress.setTitle(QStringLiteral("Exporting Records"));
    progress.setUserText(QString::fromLatin1(textOf(m_variant).progress));
    bool headerDone = false;
    progress.run([&] {
        // The header is written in the first slice and not before the progress window starts; the
        // flag keeps later slices from writing it again. writeHeader() is called whether or not
        // the box is checked, since the run was told that choice when it was built.
        if (!headerDone) {
            headerDone = true;
            if (!run.writeHeader())
                return ProgressWindow::Step::Done; // given up: the run ends before any data
        }
        // As many people as fit in a short slice, so the window keeps answering.
        QElapsedTimer slice;
        slice.start();
        bool more = true;
        // The clock is read between batches of 250, so a slice can pass 40 ms by the length of its
        // last batch. The loop also ends as soon as step() reports that nothing is left, and that
        // same value ends the progress window.
        while (more && slice.elapsed() < 40)
            more = run.step(250);
        progress.setPercent(run.percent());
        return more ? ProgressWindow::Step::More : ProgressWindow::Step::Done;
    });
    // Ended or cancelled, the lines written are kept.
    if (!run.close())
        m_ctx.prompter.ask({TransferError::caption(QStringLiteral("CLOSE"), name),
                            run.failure().text,
                            MessageIcon::Hand,
                            ButtonOk,
                            {},
                            ButtonOk});
    return true;
}

} // namespace kenby
