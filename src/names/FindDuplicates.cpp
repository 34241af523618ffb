/*
 * Runs the search for likely duplicates in small steps off a timer, lists the pairs, and lets the
 * highlighted one be merged or dismissed. The state the rest hangs on is m_finder: while it is set
 * a search is under way, and merging, dismissing and undoing are refused. search creates it, step
 * drives it, and stop or finished drops it, the latter handing the pairs to the model. Signals
 * from the model and the view's current row lead to updateButtons, so the buttons follow the list.
 * A merge edits the rows in place, while an undo starts a new search.
 */
#include "names/FindDuplicates.h"

#include "context/AppContext.h"
#include "context/ProcedureRegistry.h"
#include "data/Database.h"
#include "data/PeopleMerge.h"
#include "lists/UltraTreeMailList.h"
#include "names/DuplicatePairsModel.h"
#include "names/MergePeople.h"
#include "platform/Picture.h"
#include "platform/Prompter.h"
#include "widgets/BrowseList.h"
#include "widgets/DialogUnits.h"
#include "widgets/Resources.h"
#include "widgets/WindowPlacement.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace kenby {

namespace {

// Serves both as the window's object name and as the key its placement is saved and restored
// under, so a changed text loses the saved placement.
const QString kProcedure = QStringLiteral("FindDuplicates");
const QString kTitle = QStringLiteral("Find Duplicates");

const ProcedureRegistrar registrar("FindDuplicates", [](AppContext& ctx) -> QWidget* {
    return new FindDuplicates(ctx);
});

QPushButton* button(QWidget* parent, const char* name, const QString& text, const QString& tip)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    b->setStatusTip(tip);
    // Buttons in a dialog take over Enter when they have the focus unless this is off; with it
    // off, Enter stays with the default button.
    b->setAutoDefault(false);
    return b;
}

QString count(qint64 n)
{
    // Trimmed because the result goes into the middle of a sentence, where padding from the
    // picture would show.
    return Picture::format(n, QStringLiteral("@n14")).trimmed();
}

// What a merge or its undo changed shows at once in every open list, as after a form saved
// there: the names browse, the call list, the reminders, the mailing-list tree.
void rereadOpenLists()
{
    const QList<QWidget*> widgets = QApplication::allWidgets();
    for (QWidget* w : widgets) {
        if (auto* list = qobject_cast<BrowseList*>(w))
            list->reload();
        else if (auto* tree = qobject_cast<UltraTreeMailList*>(w))
            tree->reread();
    }
}

} // namespace

FindDuplicates::FindDuplicates(AppContext& ctx, QWidget* parent)
    : QDialog(parent)
    , m_ctx(ctx)
    , m_model(new DuplicatePairsModel(ctx.db, this))
    , m_view(new QTableView(this))
    , m_status(new QLabel(this))
    , m_bar(new QProgressBar(this))
    , m_timer(new QTimer(this))
{
    setObjectName(kProcedure);
    setFont(Fonts::standard());
    setWindowTitle(kTitle);
    setWindowIcon(Resources::icon(QStringLiteral("maintenance")));
    const DialogUnits du(font());
    // sizeHint works in dialog units of the window's font, so the font has to be set before this.
    resize(sizeHint());

    m_view->setObjectName(QStringLiteral("DuplicatesList"));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(true);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->hide();
    // A million pairs scroll as easily as ten: every row is as high as the next.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(du.y(10));
    m_view->horizontalHeader()->setHighlightSections(false);
    // Widths in dialog units, in the order of the model's columns from score to reasons. The last
    // one is just a start, since that column stretches to the edge.
    const int widths[] = {24, 84, 76, 84, 76, 70};
    for (int column = 0; column < int(std::size(widths)); ++column)
        m_view->setColumnWidth(column, du.x(widths[column]));
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setToolTip(
        QStringLiteral("Pairs of people who may be one person, the likeliest first"));
    // Enter reaches the default button, Merge...; the view's own activation would merge twice.
    connect(m_view, &QAbstractItemView::doubleClicked, this, &FindDuplicates::mergeCurrent);

    m_status->setObjectName(QStringLiteral("Status"));
    m_status->setFrameShape(QFrame::StyledPanel);
    m_status->setFrameShadow(QFrame::Sunken);
    m_bar->setObjectName(QStringLiteral("Progress"));
    m_bar->setRange(0, 100);
    m_bar->setMaximumWidth(du.x(80));

    m_search = button(this, "Search", QStringLiteral("&Search Again"),
                      QStringLiteral("Look through the whole card file again"));
    m_stop = button(this, "Stop", QStringLiteral("S&top"), QStringLiteral("Stop the search"));
    m_merge = button(this, "Merge", QStringLiteral("&Merge..."),
                     QStringLiteral("Merge the highlighted pair into one person"));
    m_dismiss = button(this, "NotDuplicates", QStringLiteral("&Not Duplicates"),
                       QStringLiteral("The highlighted pair are two people: do not list them "
                                      "again"));
    m_undo = button(this, "UndoMerge", QStringLiteral("&Undo Merge"),
                    QStringLiteral("Bring back the two people of the last merge"));
    auto* close =
        button(this, "Close", QStringLiteral("Close"), QStringLiteral("Close the window"));
    close->setIcon(Resources::icon(QStringLiteral("exit")));
    connect(m_search, &QPushButton::clicked, this, &FindDuplicates::search);
    connect(m_stop, &QPushButton::clicked, this, &FindDuplicates::stop);
    connect(m_merge, &QPushButton::clicked, this, &FindDuplicates::mergeCurrent);
    connect(m_dismiss, &QPushButton::clicked, this, &FindDuplicates::dismissCurrent);
    connect(m_undo, &QPushButton::clicked, this, &FindDuplicates::undoMerge);
    connect(close, &QPushButton::clicked, this, &FindDuplicates::closeWindow);
    m_merge->setDefault(true);

    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_bar);
    statusRow->addWidget(m_stop);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_merge);
    buttons->addWidget(m_dismiss);
    buttons->addWidget(m_undo);
    buttons->addStretch(1);
    buttons->addWidget(m_search);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(du.x(3), du.y(3), du.x(3), du.y(3));
    layout->setSpacing(du.y(2));
    layout->addWidget(m_view, 1);
    layout->addLayout(statusRow);
    layout->addLayout(buttons);

    // setModel gives the view a new selection model, so this connection has to come after it and
    // be made again if the model is ever replaced.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &FindDuplicates::updateButtons);
    // A reset clears the current row without a currentRowChanged signal, so the buttons need this
    // one to notice that the highlighted pair is gone.
    connect(m_model, &QAbstractItemModel::modelReset, this, &FindDuplicates::updateButtons);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &FindDuplicates::updateButtons);

    // An interval of 0 fires once per pass of the event loop. Painting and a click on Stop get
    // their turn between two steps, as long as a single step stays short.
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &FindDuplicates::step);
    // Comes last because it calls updateButtons, which uses the buttons, the view and the model.
    search();
}

FindDuplicates::~FindDuplicates() = default;

QSize FindDuplicates::sizeHint() const
{
    return DialogUnits(font()).size(440, 200);
}

void FindDuplicates::search()
{
    // A finder still at work is dropped here and its progress lost. The pairs listed before stay
    // in view until finished replaces them, but cannot be merged meanwhile.
    m_finder = std::make_unique<Duplicates::Finder>(m_ctx.db);
    m_bar->setValue(0);
    m_status->setText(QStringLiteral("Searching the card file..."));
    m_timer->start();
    updateButtons();
}

void FindDuplicates::stop()
{
    // Also reached from done with no search running; the early return then keeps the last status
    // text.
    if (!m_finder)
        return;
    m_timer->stop();
    m_finder.reset();
    m_status->setText(QStringLiteral("Search stopped."));
    updateButtons();
}

void FindDuplicates::step()
{
    if (!m_finder) {
        m_timer->stop();
        return;
    }
    // True means there is more to do. The call that returns false ends the search, whether it
    // succeeded or failed; finished tells the two apart.
    if (m_finder->step()) {
        m_bar->setValue(m_finder->percent());
        return;
    }
    finished();
}

void FindDuplicates::finished()
{
    m_timer->stop();
    // Moved out first, so that m_finder is already null when setPairs resets the model and
    // updateButtons runs from that signal. It also keeps the finder alive for its error text and
    // result until this method returns.
    const std::unique_ptr<Duplicates::Finder> finder = std::move(m_finder);
    if (finder->failed()) {
        m_status->setText(QStringLiteral("The search failed."));
        m_ctx.prompter.inform(
            kTitle, QStringLiteral("The card file could not be read: %1").arg(finder->error()));
        updateButtons();
        return;
    }
    m_bar->setValue(100);
    m_model->setPairs(finder->takeResult());
    const int n = m_model->rowCount();
    m_status->setText(n == 0 ? QStringLiteral("No duplicates found.")
                      : n == 1
                          ? QStringLiteral("1 pair found.")
                          : QStringLiteral("%1 pairs found, the likeliest first.").arg(count(n)));
    // Highlighting the likeliest pair makes Merge and Not Duplicates usable at once; without a
    // current row both stay disabled.
    if (n > 0)
        m_view->setCurrentIndex(m_model->index(0, 0));
    updateButtons();
}

int FindDuplicates::currentRow() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void FindDuplicates::updateButtons()
{
    const bool idle = !m_finder;
    // With nothing highlighted currentRow gives -1, for which the model returns null, so an empty
    // list needs no case of its own.
    const bool pair = idle && m_model->pair(currentRow()) != nullptr;
    m_bar->setVisible(!idle);
    m_stop->setVisible(!idle);
    m_search->setEnabled(idle);
    m_merge->setEnabled(pair);
    m_dismiss->setEnabled(pair);
    // The undo records are counted in the data file, not remembered here, so merges from an
    // earlier session can be undone as well.
    m_undo->setEnabled(idle && m_ctx.db.count(MergeUndo::table()) > 0);
}

void FindDuplicates::mergeCurrent()
{
    if (m_finder)
        return;
    const int row = currentRow();
    const Duplicates::Candidate* c = m_model->pair(row);
    if (!c)
        return;
    // The ids are copied because c points into the model's list, and the removals below would
    // leave it dangling.
    const qint64 firstId = c->firstId;
    const qint64 secondId = c->secondId;
    const auto first = m_ctx.db.fetch<People>(firstId);
    const auto second = m_ctx.db.fetch<People>(secondId);
    if (!first || !second) {
        m_ctx.prompter.inform(kTitle, QStringLiteral("One of the two people is no longer in the "
                                                     "card file."));
        // The pairs of the missing person go, this row among them. If the first is there, the
        // second must be the missing one.
        m_model->removePerson(first ? secondId : firstId);
        return;
    }
    PeopleMerge::Result result;
    const Response response = MergePeople::run(m_ctx, *first, *second, this, &result);
    if (response == Response::Completed) {
        // Which of the two survived is read back from the data file: the one that can still be
        // fetched was kept. If 12 and 31 were merged and 12 is still found, every pair with 31
        // goes and the rows with 12 are read afresh.
        const bool firstKept = m_ctx.db.fetch<People>(firstId).has_value();
        const qint64 kept = firstKept ? firstId : secondId;
        m_model->removePerson(firstKept ? secondId : firstId);
        m_model->refreshPerson(kept);
        rereadOpenLists();
        m_status->setText(QStringLiteral("Merged: %1 phones, %2 calls and %3 memberships moved.")
                              .arg(result.phones)
                              .arg(result.calls)
                              .arg(result.memberships));
    } else if (result.changedElsewhere) {
        // Nothing was merged, but the people are reported as changed elsewhere, so both names are
        // read again and the pair stays listed.
        m_model->refreshPerson(firstId);
        m_model->refreshPerson(secondId);
        rereadOpenLists();
    }
    // Needed for the paths on which no row is removed: a refresh alone sends dataChanged, which
    // updateButtons is not connected to.
    updateButtons();
    m_view->setFocus();
}

void FindDuplicates::dismissCurrent()
{
    const int row = currentRow();
    const Duplicates::Candidate* c = m_model->pair(row);
    if (m_finder || !c)
        return;
    QString error;
    // The dismissal is written before the row is taken away, so a failed write leaves the pair in
    // the list. The ids are read from c here, while it still points at a row.
    if (!Duplicates::dismiss(m_ctx.db, c->firstId, c->secondId, &error)) {
        m_ctx.prompter.inform(kTitle,
                              QStringLiteral("The pair could not be remembered: %1").arg(error));
        return;
    }
    m_model->removePair(row);
    // After the removal the same number names the pair that followed: dismissing row 4 highlights
    // what was row 5, so a list can be worked through without the mouse. If the last row went,
    // pair gives null and the choice is left to the view.
    if (m_model->pair(row))
        m_view->setCurrentIndex(m_model->index(row, 0));
    m_view->setFocus();
}

void FindDuplicates::undoMerge()
{
    if (m_finder)
        return;
    const QList<MergeUndo> merges = PeopleMerge::undoable(m_ctx.db);
    // Asked again here because the button's state dates from the last updateButtons, and the
    // records may have changed since.
    if (merges.isEmpty()) {
        m_ctx.prompter.inform(QStringLiteral("Undo Merge"),
                              QStringLiteral("There is no merge to undo."),
                              MessageIcon::Information);
        updateButtons();
        return;
    }
    // A reference into merges, so that list has to live until the undo call has read the id.
    const MergeUndo& last = merges.first();
    const QString question =
        QStringLiteral("Undo the merge of %1 (No. %2) into %3 (No. %4)?|Both people come back "
                       "as they were before it, with their phones, calls and memberships.")
            .arg(last.OtherName.str())
            .arg(last.OtherNumber)
            .arg(last.KeptName.str())
            .arg(last.KeptNumber);
    if (!m_ctx.prompter.yesNo(QStringLiteral("Undo Merge"), question))
        return;
    const PeopleMerge::Result r = PeopleMerge::undo(m_ctx.db, last.pos.id);
    if (!r.ok) {
        m_ctx.prompter.inform(QStringLiteral("Undo Merge"), r.error);
        updateButtons();
        return;
    }
    // The two are back: the pairs are looked for again, and the open lists show them.
    rereadOpenLists();
    // The merge took out the rows of the person merged away, and the model keeps no copy of them;
    // a full search is what lists them again.
    search();
}

void FindDuplicates::closeWindow()
{
    // As a child window in the frame, the surrounding subwindow is what has to close; on its own,
    // the dialog ends through reject, which leads to done.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        reject();
}

void FindDuplicates::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Restores the placement on the first showing, so hiding and showing again does not move the
    // window. done also reads the flag: a window that was never shown saves no placement.
    if (!m_placed) {
        m_placed = true;
        if (!qobject_cast<QMdiSubWindow*>(parentWidget()))
            WindowPlacement::restore(this, m_ctx.ini, kProcedure);
    }
}

void FindDuplicates::done(int result)
{
    // The search ends first, so the timer does not go on stepping behind a closed window.
    stop();
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (m_placed && !sub)
        WindowPlacement::save(this, m_ctx.ini, kProcedure, true);
    QDialog::done(result);
    // QDialog::done hides just the dialog itself; the subwindow around it would stay behind empty.
    if (sub)
        sub->close();
}

} // namespace kenby
