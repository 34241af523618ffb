/*
 * Imports people from a chosen file: a vCard file runs at once, while any other file gets a window
 * where its columns are assigned to person fields before the run. The assignments, pictures and
 * sample values live in the ImportRun the window owns. The two tables only mirror it, so a handler
 * changes the run first and then calls refresh(). Moving in one table moves the other to its
 * partner, and m_refreshing keeps that from echoing back. Both imports work in ticks of at most 25
 * under a ProgressWindow, and their messages follow once the ticks have ended.
 */
#include "transfer/ImportWindow.h"

#include "context/AppContext.h"
#include "context/ProcedureRegistry.h"
#include "data/PeopleBatch.h"
#include "platform/FileChooser.h"
#include "platform/Prompter.h"
#include "platform/StandardMessages.h"
#include "transfer/EnterPicture.h"
#include "transfer/ImportMapDialog.h"
#include "transfer/ImportMaps.h"
#include "transfer/TransferError.h"
#include "transfer/VCardImport.h"
#include "widgets/DialogUnits.h"
#include "widgets/FormLayout.h"
#include "widgets/ProgressWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace kenby {

namespace {

// A null result here does not mean failure: open() also gives nullptr after a vCard import that
// succeeded, because that path needs no window.
const ProcedureRegistrar registrar("Import", [](AppContext& ctx) -> QWidget* {
    return ImportWindow::open(ctx);
});

// The parent owns the button, so callers keep the pointer only to connect it or to enable and
// disable it.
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

// Builds an empty list; its rows come later through setRowCount() and setCell(). The widths are in
// horizontal dialog units, one per heading, and the last is overruled because the last section
// stretches to fill the table.
QTableWidget* table(QWidget* parent, const char* name, const QStringList& headings,
                    const QList<int>& widths, const DialogUnits& du)
{
    auto* t = new QTableWidget(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setColumnCount(int(headings.size()));
    t->setHorizontalHeaderLabels(headings);
    t->verticalHeader()->hide();
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    // The cells only show the run's state: text typed into one would not reach the run, so editing
    // is off.
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setWordWrap(false);
    for (int i = 0; i < widths.size(); ++i)
        t->setColumnWidth(i, du.x(widths[i]));
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->setDefaultSectionSize(du.y(10));
    return t;
}

// Reuses the item already in the cell, so refreshing for each record changes texts without
// allocating again. A cell has no item until setItem() gives it one, and from then on the table
// owns it.
void setCell(QTableWidget* t, int row, int column, const QString& text, bool centred = false)
{
    QTableWidgetItem* item = t->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        t->setItem(row, column, item);
    }
    item->setText(text);
    // The columns are narrow: the whole text shows on hovering.
    item->setToolTip(text);
    if (centred)
        item->setTextAlignment(Qt::AlignCenter);
}

} // namespace

// Loops until the choice of file is settled. Only an empty file brings the chooser back; a
// cancelled chooser, a file that cannot be used and a finished vCard import all end in nullptr.
// The window is returned not yet shown, and it deletes itself when closed, so the caller must not
// delete it after that.
ImportWindow* ImportWindow::open(AppContext& ctx, QWidget* parent)
{
    FileRequest request;
    request.title = QStringLiteral("Import File");
    request.filters = {QStringLiteral("Import Files (*.CSV)"),
                       QStringLiteral("vCard Files (*.vcf *.vcard)"),
                       QStringLiteral("All Files (*.*)")};
    request.mustExist = true;
    for (;;) {
        const QString path = ctx.files.choose(request);
        if (path.isEmpty())
            return nullptr;
        const QString name = QDir::toNativeSeparators(path);
        // Tested on the path and not on the filter picked, so a vCard file chosen under "All
        // Files" goes this way too.
        if (VCardImport::isVCardFile(path)) {
            // Cards name their own fields: nothing to assign, the run starts at once.
            if (importCards(ctx, path, parent))
                return nullptr;
            continue;
        }
        // Each try gets a fresh run, so nothing of a rejected file carries over to the next one.
        // On success the run moves into the window, which then owns it.
        auto run = std::make_unique<ImportRun>(ctx.db, ctx.clock);
        switch (run->open(path)) {
        case ImportRun::OpenResult::Opened:
            return new ImportWindow(ctx, std::move(run), parent);
        case ImportRun::OpenResult::Empty:
            ctx.prompter.ask({QStringLiteral("Attention!"),
                              QStringLiteral("That file is empty!  Please pick another file."),
                              MessageIcon::Information,
                              ButtonOk,
                              {},
                              ButtonOk});
            continue;
        // These two end the procedure without a message from here.
        case ImportRun::OpenResult::NoField:
        case ImportRun::OpenResult::Cancelled:
            return nullptr;
        case ImportRun::OpenResult::CannotOpen:
        case ImportRun::OpenResult::NotText:
            ctx.prompter.ask({TransferError::caption(QStringLiteral("OPEN"), name),
                              run->error(),
                              MessageIcon::Hand,
                              ButtonOk,
                              {},
                              ButtonOk});
            return nullptr;
        }
    }
}

// The result tells whether the choice of file is settled, not whether people were added. It is
// true after a file that would not open, a failed run and a cancelled run alike; false sends
// open() back to the chooser.
bool ImportWindow::importCards(AppContext& ctx, const QString& path, QWidget* parent)
{
    const QString name = QDir::toNativeSeparators(path);
    VCardImport import(ctx.db, ctx.clock);
    switch (import.open(path)) {
    case VCardImport::OpenResult::Opened:
        break;
    case VCardImport::OpenResult::Empty:
        ctx.prompter.ask({QStringLiteral("Attention!"),
                          QStringLiteral("That file is empty!  Please pick another file."),
                          MessageIcon::Information,
                          ButtonOk,
                          {},
                          ButtonOk});
        return false;
    case VCardImport::OpenResult::CannotOpen:
    case VCardImport::OpenResult::NoCard:
        ctx.prompter.ask({TransferError::caption(QStringLiteral("OPEN"), name),
                          import.error(),
                          MessageIcon::Hand,
                          ButtonOk,
                          {},
                          ButtonOk});
        return true;
    }
    ProgressWindow progress(parent);
    progress.setTitle(QStringLiteral("Importing Records"));
    // Here the transactions go by tick through the progress window, while pressOk() groups several
    // ticks in a BulkRun.
    progress.setTransactions(&ctx.db);
    BulkRun bulk(ctx.db);
    // Starts at More, so a run cancelled before its first tick is not mistaken for a failed one.
    VCardImport::Step step = VCardImport::Step::More;
    // The lambda only tells the progress window whether to go on. Failed therefore also returns
    // Done, and the reason for stopping is read from step afterwards.
    const auto result = progress.run([&] {
        // At most 25 people a tick; each tick's batch is one transaction.
        step = import.step(25);
        progress.setPercent(import.percent());
        return step == VCardImport::Step::More ? ProgressWindow::Step::More
                                               : ProgressWindow::Step::Done;
    });
    // A failure can come from the progress window or from the import itself, each with its own
    // error text. When both have failed, the window's text is the one shown.
    if (result == ProgressWindow::Result::Failed || step == VCardImport::Step::Failed) {
        const QString why =
            result == ProgressWindow::Result::Failed ? progress.error() : import.error();
        ctx.prompter.ask(StandardMessages::transactionCancelled(why, QStringLiteral("People")));
    }
    const bool cancelled = result == ProgressWindow::Result::Cancelled;
    // Taken whatever the result, so after a failure the summary follows as a second message.
    QString text = import.summary();
    if (cancelled)
        text += QStringLiteral("|The import was cancelled: the cards after these were not read.");
    // The information icon needs all four conditions: no failures, no cut notes, no problems and a
    // last card that was ended. A cancel alone adds its sentence but does not change the icon.
    ctx.prompter.ask({QStringLiteral("Import of ") + name,
                      text,
                      import.failures().isEmpty() && import.cutNotes().isEmpty() &&
                              import.problems().isEmpty() && !import.lastCardUnended()
                          ? MessageIcon::Information
                          : MessageIcon::Exclamation,
                      ButtonOk,
                      {},
                      ButtonOk});
    return true;
}

// Expects a run that is already opened: it is used without a null test, and its sources and
// targets decide the number of rows.
ImportWindow::ImportWindow(AppContext& ctx, std::unique_ptr<ImportRun> run, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_run(std::move(run))
{
    setObjectName(QStringLiteral("Import"));
    setWindowTitle(QStringLiteral("Assign fields for Import..."));
    // Closing the window, by Cancel or at the end of pressOk(), also frees it and its run, so an
    // ImportWindow has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    // Dialog units depend on the font, so it is set before du is made from this widget. In the
    // other order the sizes and positions below would be worked out for a different font.
    setFont(Fonts::font(QStringLiteral("Arial"), 8));
    const DialogUnits du(this);
    setFixedSize(du.size(328, 152));
    auto* layout = new FormLayout(this, du);

    m_sources =
        table(this, "IMPORTFIELDSLIST",
              {QStringLiteral("Import Field"), QStringLiteral("Picture"), QStringLiteral("Value")},
              {42, 40, 150}, du);
    m_sources->setStatusTip(QStringLiteral("Source fields"));
    m_sources->setToolTip(QStringLiteral("The columns of the file, with their values in the line "
                                         "shown."));
    layout->add(m_sources, {4, 4, 172, 110});
    m_targets =
        table(this, "TARGETFIELDSLIST",
              {QStringLiteral("Target Field"), QStringLiteral("="), QStringLiteral("Import Field")},
              {65, 8, 65}, du);
    m_targets->setStatusTip(QStringLiteral("Target Field"));
    m_targets->setToolTip(QStringLiteral("The fields of a person, and the column assigned to "
                                         "each."));
    layout->add(m_targets, {180, 4, 144, 110});

    m_next = button(this, layout, "NEXTBUTTON", QStringLiteral("&Next"), {4, 118, 40, 14},
                    QStringLiteral("Next Record"),
                    QStringLiteral("Shows the values of the next line of the file."));
    auto* recordPrompt = new QLabel(QStringLiteral("Rec#"), this);
    recordPrompt->setObjectName(QStringLiteral("RECORDNUMBER:PROMPT"));
    layout->add(recordPrompt, {48, 121, 18, 10});
    m_record = new QLabel(this);
    m_record->setObjectName(QStringLiteral("RECORDNUMBER"));
    layout->add(m_record, {66, 121, 24, 10});
    auto* picture =
        button(this, layout, "PICTUREBUTTON", QStringLiteral("&Picture"), {92, 118, 40, 14},
               QStringLiteral("Format Target"),
               QStringLiteral("Changes the picture by which the highlighted column is read. A "
                              "date column needs a date picture such as @D2."));
    auto* assign = button(this, layout, "ASSIGNBUTTON", QStringLiteral("&Assign"),
                          {180, 118, 40, 14}, QStringLiteral("Assign  (Alt-A)"),
                          QStringLiteral("Fills the highlighted target field from the "
                                         "highlighted column."));
    auto* unassign = button(this, layout, "UNASSIGNBUTTON", QStringLiteral("&Unassign"),
                            {224, 118, 40, 14}, QStringLiteral("Unassign"),
                            QStringLiteral("Leaves the highlighted target field empty."));
    // Ticking the box changes nothing in the lists. Its state is read when OK is pressed and when
    // a map is saved or loaded.
    m_strip = new QCheckBox(QStringLiteral("Strip &header record (field names)"), this);
    m_strip->setObjectName(QStringLiteral("STRIPHEADERRECORD"));
    m_strip->setStatusTip(QStringLiteral("Header Status"));
    m_strip->setToolTip(QStringLiteral("The first line holds the names of the fields: it adds "
                                       "nobody."));
    layout->add(m_strip, {4, 138, 150, 10});
    auto* ok = button(this, layout, "OKBUTTON", QStringLiteral("&OK"), {232, 134, 44, 14},
                      QStringLiteral("Start Import"),
                      QStringLiteral("Adds one person for each line of the file."));
    auto* cancel =
        button(this, layout, "CANCELBUTTON", QStringLiteral("&Cancel"), {280, 134, 44, 14},
               QStringLiteral("Cancel"), QStringLiteral("Closes this window without importing."));
    auto* loadMap = button(this, layout, "LOADMAPBUTTON", QStringLiteral("&Load Map..."),
                           {270, 118, 54, 14}, QStringLiteral("Use a saved map"),
                           QStringLiteral("Puts the assignments and pictures of a saved map in "
                                          "place of the ones shown."));
    auto* saveMap = button(this, layout, "SAVEMAPBUTTON", QStringLiteral("Save &Map..."),
                           {180, 134, 48, 14}, QStringLiteral("Save this map"),
                           QStringLiteral("Keeps the assignments and pictures shown under a name, "
                                          "for the next file of the same kind."));
    connect(loadMap, &QPushButton::clicked, this, &ImportWindow::pressLoadMap);
    connect(saveMap, &QPushButton::clicked, this, &ImportWindow::pressSaveMap);
    connect(m_next, &QPushButton::clicked, this, &ImportWindow::pressNext);
    connect(picture, &QPushButton::clicked, this, &ImportWindow::pressPicture);
    connect(assign, &QPushButton::clicked, this, &ImportWindow::pressAssign);
    connect(unassign, &QPushButton::clicked, this, &ImportWindow::pressUnassign);
    connect(ok, &QPushButton::clicked, this, &ImportWindow::pressOk);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // The lambdas drop the signal's row and column arguments, as the handlers ask the tables for
    // the current row. The setCurrentCell() calls below already fire these signals, so the tables
    // are filled before them.
    connect(m_sources, &QTableWidget::currentCellChanged, this, [this] { sourceMoved(); });
    connect(m_targets, &QTableWidget::currentCellChanged, this, [this] { targetMoved(); });

    // A header another program wrote names its columns: they fill nobody.
    m_strip->setChecked(m_run->layout().recognised());
    // The row counts are set only here. refresh() fills rows but adds none, so the run's two lists
    // have to keep their lengths while the window lives.
    m_sources->setRowCount(int(m_run->sources().size()));
    m_targets->setRowCount(int(m_run->targets().size()));
    refresh();
    // These two calls also run the pairing. If the first target is assigned from the column in row
    // 3, selecting source row 0 comes first, then selecting target row 0 makes targetMoved() carry
    // the source highlight to row 3. If the first target is unassigned, the source highlight stays
    // on row 0.
    m_sources->setCurrentCell(0, 0);
    m_targets->setCurrentCell(0, 0);
    m_sources->setFocus();
}

ImportWindow::~ImportWindow() = default;

// Copies the run's state into the existing cells and leaves the highlights alone. The flag is a
// plain bool and is cleared at the end, so calling this inside another guarded stretch would lift
// that guard too early.
void ImportWindow::refresh()
{
    m_refreshing = true;
    const auto& sources = m_run->sources();
    for (int i = 0; i < sources.size(); ++i) {
        setCell(m_sources, i, 0, sources[i].SourceName);
        setCell(m_sources, i, 1, sources[i].PictureText);
        setCell(m_sources, i, 2, sources[i].SampleValue);
    }
    const auto& targets = m_run->targets();
    for (int i = 0; i < targets.size(); ++i) {
        setCell(m_targets, i, 0, targets[i].TargetName);
        setCell(m_targets, i, 1, targets[i].AssignMark, true);
        setCell(m_targets, i, 2, targets[i].AssignedSource);
    }
    m_record->setText(QString::number(m_run->recordNumber()));
    m_refreshing = false;
}

// Once next() gives false the button stays disabled for the rest of the window's life, and the
// lists keep the values they last showed.
void ImportWindow::pressNext()
{
    if (!m_run->next()) {
        m_next->setEnabled(false);
        return;
    }
    refresh();
    m_sources->setFocus();
}

// Hands the run the names and not the row numbers. A table without a current cell reports row -1,
// in which case nothing is assigned and the lists are merely redrawn.
void ImportWindow::pressAssign()
{
    const int t = m_targets->currentRow();
    const int s = m_sources->currentRow();
    if (t >= 0 && s >= 0 && t < m_run->targets().size() && s < m_run->sources().size())
        m_run->assign(m_run->targets()[t].TargetName, m_run->sources()[s].SourceName);
    refresh();
    m_targets->setFocus();
}

// Mark and source name are cleared together: the mark is what the "=" column shows, and the name
// is what sourceMoved() and targetMoved() match on. Clearing just one would leave the list and the
// pairing in disagreement.
void ImportWindow::pressUnassign()
{
    const int t = m_targets->currentRow();
    if (t >= 0 && t < m_run->targets().size()) {
        auto& target = m_run->targets()[t];
        target.AssignMark.clear();
        target.AssignedSource.clear();
    }
    refresh();
    m_targets->setFocus();
}

void ImportWindow::pressPicture()
{
    const int s = m_sources->currentRow();
    if (s >= 0 && s < m_run->sources().size()) {
        // This reference points into the run's list and is held while the picture is asked for, so
        // nothing may add or remove sources in that time.
        auto& source = m_run->sources()[s];
        // The question starts from SourcePicture, whereas the list shows PictureText. An empty
        // answer keeps the old picture; any other goes through setPicture(), and refresh() then
        // shows the result.
        const QString picture = EnterPicture::call(m_ctx.prompter, source.SourcePicture, this);
        if (!picture.isEmpty())
            source.setPicture(picture);
        refresh();
    }
    m_sources->setFocus();
}

// An empty name skips the save without a message. The header box is saved with the assignments and
// pictures, so pressLoadMap() can set it again for the next file.
void ImportWindow::pressSaveMap()
{
    const QString name =
        ImportMapDialog::call(ImportMapDialog::Mode::Save, m_ctx.ini, m_ctx.prompter, this);
    QString error;
    if (!name.isEmpty() &&
        !ImportMaps::save(m_ctx.ini, name, *m_run, m_strip->isChecked(), &error)) {
        m_ctx.prompter.ask({QStringLiteral("Save Import Map"),
                            QStringLiteral("The map could not be saved: %1").arg(error),
                            MessageIcon::Hand,
                            ButtonOk,
                            {},
                            ButtonOk});
    }
    m_targets->setFocus();
}

// Looks for saved maps first, so the user is not shown a chooser with nothing in it. A loaded map
// changes the run directly, and the box and lists are brought into line afterwards.
void ImportWindow::pressLoadMap()
{
    if (ImportMaps::names(m_ctx.ini).isEmpty()) {
        m_ctx.prompter.ask({QStringLiteral("Choose Import Map"),
                            QStringLiteral("No import map is saved yet: assign the fields, then "
                                           "press \"Save Map...\"."),
                            MessageIcon::Information,
                            ButtonOk,
                            {},
                            ButtonOk});
        return;
    }
    const QString name =
        ImportMapDialog::call(ImportMapDialog::Mode::Choose, m_ctx.ini, m_ctx.prompter, this);
    // Starts from the box's present state, so the box keeps it if load() does not change strip.
    bool strip = m_strip->isChecked();
    int skipped = 0;
    if (name.isEmpty() || !ImportMaps::load(m_ctx.ini, name, *m_run, &strip, &skipped))
        return;
    m_strip->setChecked(strip);
    refresh();
    // Entries that do not fit do not undo the load. The lists are redrawn before this message, so
    // they already show the new state behind it.
    if (skipped > 0) {
        // The count is filled in before the name, so a "%1" within a map's name is not taken for a
        // place to fill.
        m_ctx.prompter.ask({QStringLiteral("Choose Import Map"),
                            QStringLiteral("%1 entries of the map %2 do not fit this file and "
                                           "were passed over.")
                                .arg(skipped)
                                .arg(name),
                            MessageIcon::Information,
                            ButtonOk,
                            {},
                            ButtonOk});
    }
    m_targets->setFocus();
}

// Highlights the first target filled from the current column. If one column fills two targets, the
// upper one is chosen; if it fills none, the target list stays where it is.
void ImportWindow::sourceMoved()
{
    if (m_refreshing)
        return;
    const int s = m_sources->currentRow();
    if (s < 0 || s >= m_run->sources().size())
        return;
    const QString& name = m_run->sources()[s].SourceName;
    const auto& targets = m_run->targets();
    for (int i = 0; i < targets.size(); ++i) {
        if (targets[i].AssignedSource == name) {
            // Without the flag this move would fire targetMoved(), which looks the column up by
            // name. With two columns called "Phone" in rows 2 and 5, a user moving to row 5 would
            // be thrown back to row 2.
            m_refreshing = true;
            m_targets->setCurrentCell(i, 0);
            m_refreshing = false;
            return;
        }
    }
}

// The mirror of sourceMoved(). An unassigned target leaves the source highlight alone, so a column
// can be picked first and its target afterwards, ready for Assign.
void ImportWindow::targetMoved()
{
    if (m_refreshing)
        return;
    const int t = m_targets->currentRow();
    if (t < 0 || t >= m_run->targets().size())
        return;
    const QString& name = m_run->targets()[t].AssignedSource;
    const auto& sources = m_run->sources();
    for (int i = 0; i < sources.size(); ++i) {
        // An unassigned target has an empty source name, which would otherwise match a column that
        // has no name.
        if (!name.isEmpty() && sources[i].SourceName == name) {
            m_refreshing = true;
            m_sources->setCurrentCell(i, 0);
            m_refreshing = false;
            return;
        }
    }
}

// Runs begin() once, then step() in ticks, and after the loop calls finish() for what a cancel
// left uncommitted. Only the lack of an assignment keeps the window open for another try: success,
// failure and cancel all end by closing it.
void ImportWindow::pressOk()
{
    if (!m_run->anyAssigned()) {
        m_ctx.prompter.ask({QStringLiteral("No Fields Selected for Import!"),
                            QStringLiteral("You must select one or more fields to import."),
                            MessageIcon::Information,
                            ButtonOk,
                            {},
                            ButtonOk});
        m_sources->setFocus();
        return;
    }
    ProgressWindow progress(this);
    progress.setTitle(QStringLiteral("Importing Records"));
    // At most 25 people a tick, so the window answers between ticks; the ticks' people are
    // committed together in the bulk run's groups, a commit per tick costing more than the
    // inserts.
    BulkRun bulk(m_ctx.db);
    // begin() runs inside the first tick, so its work is done under the progress window. If it
    // returns anything but More, no people are read and that tick is the last.
    bool started = false;
    // Kept apart from step, which can still be More when opening or committing a group fails.
    // Without it such a run would look like one the user cancelled.
    bool groupFailed = false;
    ImportRun::Step step = ImportRun::Step::More;
    progress.run([&] {
        if (!started) {
            started = true;
            step = m_run->begin(m_strip->isChecked());
        }
        if (step == ImportRun::Step::More) {
            if (!bulk.begin()) {
                groupFailed = true;
                progress.cancel();
                return ProgressWindow::Step::Done;
            }
            step = m_run->step(25);
        }
        // A failed insert ends the run: the people before it are committed first.
        if (!bulk.commitIfDue(step != ImportRun::Step::More)) {
            groupFailed = true;
            progress.cancel();
            return ProgressWindow::Step::Done;
        }
        progress.setPercent(m_run->percent());
        return step == ImportRun::Step::More ? ProgressWindow::Step::More
                                             : ProgressWindow::Step::Done;
    });
    // Cancelled: the people added so far stay.
    if (!bulk.finish())
        groupFailed = true;
    // The progress window is local to this method, so its count is copied out for ticks() to
    // return.
    m_ticks = progress.batches();
    const QString name = QDir::toNativeSeparators(m_run->path());
    // At most one message of this chain appears, and a failed group comes before a failed step. A
    // cancelled run whose groups were all committed matches neither branch and gets no message
    // here.
    if (groupFailed) {
        m_ctx.prompter.ask(
            StandardMessages::transactionCancelled(bulk.error(), QStringLiteral("People")));
    } else if (step == ImportRun::Step::Failed) {
        // A failed insert brings a DbError, whose duplicate flag separates a key clash from other
        // causes. Any other failure has only the run's own text and is reported under a READ
        // caption.
        if (m_run->failedOnInsert()) {
            const DbError& e = m_run->insertError();
            m_ctx.prompter.ask(e.duplicate ? StandardMessages::duplicateKey(e.keyDescription)
                                           : StandardMessages::recordNotUpdated(e.text, e.table));
        } else {
            m_ctx.prompter.ask({TransferError::caption(QStringLiteral("READ"), name),
                                m_run->error(),
                                MessageIcon::Hand,
                                ButtonOk,
                                {},
                                ButtonOk});
        }
    }
    // Stands outside the chain above, so it can follow a success, a cancel or one of the failure
    // messages.
    if (m_run->notesCut() > 0) {
        m_ctx.prompter.ask({QStringLiteral("Import of ") + name,
                            QStringLiteral("The notes of %1 person(s) were longer than 5,000 "
                                           "characters and were cut to what fits.")
                                .arg(m_run->notesCut()),
                            MessageIcon::Exclamation,
                            ButtonOk,
                            {},
                            ButtonOk});
    }
    // Qt puts off the deletion until control is back in the event loop. The local progress window,
    // built with this window as its parent, is therefore destroyed before its parent.
    close();
}

} // namespace kenby
