/*
 * Shows the mailing lists and their members as a tree and lets the user maintain both. Keys,
 * double clicks, the popup menu and the toolbar all end in run(), which checks isEnabled() and
 * acts on the highlighted node. Insert, change and delete open the forms for a list or a member;
 * afterwards the tree is read again or the node taken out. Such a read destroys nodes, so the
 * methods carry record ids across it and look the nodes up anew. Folding a list away drops its
 * members, and opening it reads them again.
 */
#include "lists/UltraTreeMailList.h"

#include "context/AppContext.h"
#include "context/ProcedureRegistry.h"
#include "data/Database.h"
#include "lists/UpdateListName.h"
#include "lists/UpdateMembers.h"
#include "platform/Picture.h"
#include "widgets/BrowseDelegate.h"
#include "widgets/DialogUnits.h"
#include "widgets/ListNudge.h"
#include "widgets/Resources.h"
#include "widgets/WindowPlacement.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QTreeView>
#include <QVBoxLayout>

namespace kenby {

namespace {

// Runs while the program starts and enters the window under its name, so that it can be opened
// without its class being known there.
const ProcedureRegistrar registrar("UltraTreeMailList", [](AppContext& ctx) -> QWidget* {
    return new UltraTreeMailList(ctx);
});

// The key under which showEvent() and done() restore and save the window's placement.
const QString kProcedure = QStringLiteral("UltraTreeMailList");

// The name becomes the action's object name. In a separator, command and name carry no meaning,
// and createMenu() moves on before it reads them.
struct MenuEntry {
    const char* text;
    UltraTreeMailList::Command command;
    const char* name;
};

// The popup menu in its order; a null text stands for a separator.
const MenuEntry kMenu[] = {
    {"&Refresh Node", UltraTreeMailList::Command::RefreshNode, "RefreshNode"},
    {"Refresh &Tree", UltraTreeMailList::Command::RefreshTree, "RefreshTree"},
    {nullptr, {}, nullptr},
    {"&Insert", UltraTreeMailList::Command::Insert, "Insert"},
    {"&Change", UltraTreeMailList::Command::Change, "Change"},
    {"&Delete  ** Caution! **", UltraTreeMailList::Command::Delete, "Delete"},
    {nullptr, {}, nullptr},
    {"&Select", UltraTreeMailList::Command::Select, "Select"},
    {nullptr, {}, nullptr},
    {"Explode &All", UltraTreeMailList::Command::ExpandAll, "ExpandAll"},
    {"&Explode Node", UltraTreeMailList::Command::ExpandNode, "ExpandNode"},
    {"C&ollapse Node", UltraTreeMailList::Command::ContractNode, "ContractNode"},
    {"Co&llapse All", UltraTreeMailList::Command::ContractAll, "ContractAll"},
};

} // namespace

UltraTreeMailList::UltraTreeMailList(AppContext& ctx, QWidget* parent)
    : QDialog(parent)
    , m_ctx(ctx)
    , m_model(new MailTreeModel(ctx.db, this))
    , m_tree(new QTreeView(this))
{
    // Has to come first: the dialog units below, and with them the size and the column widths, are
    // worked out from this font.
    setFont(Fonts::standard());
    setWindowTitle(QStringLiteral("Maintain Mailing Lists"));
    setWindowIcon(Resources::icon(QStringLiteral("mail")));
    const DialogUnits du(font());
    resize(sizeHint());

    m_tree->setObjectName(QStringLiteral("UltraTree"));
    m_tree->setModel(m_model);
    m_tree->setItemDelegate(new BrowseDelegate(m_tree));
    m_tree->setUniformRowHeights(true);
    // A double click opens the form for the node instead, see eventFilter().
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setStatusTip(QStringLiteral("Mailing Lists"));
    m_tree->setToolTip(QStringLiteral("This Tree structure displays all current \nMailing Lists.  "
                                      "The top level of the tree is \nthe name of the list, expand "
                                      "the tree \nbranches to see the contents of the list."));
    QHeaderView* header = m_tree->header();
    header->setStretchLastSection(false);
    for (int i = 0; i < m_model->columns().size(); ++i) {
        header->setSectionResizeMode(i, QHeaderView::Interactive);
        // The format gives widths in dialog units; du.x() turns them into pixels for the font.
        header->resizeSection(i, du.x(m_model->columns()[i].width));
    }
    // Key presses arrive at the tree itself, mouse and context menu events at its viewport, so the
    // filter sits on both.
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);

    auto* prompt = new QLabel(QStringLiteral("Total List Members:"), this);
    m_countEntry = new QLineEdit(this);
    m_countEntry->setObjectName(QStringLiteral("VarCountListMembers"));
    m_countEntry->setReadOnly(true);
    m_countEntry->setFocusPolicy(Qt::NoFocus);
    m_countEntry->setAlignment(Qt::AlignRight);
    m_countEntry->setFixedWidth(du.x(56));
    m_countEntry->setStatusTip(QStringLiteral("Total List Members"));
    m_countEntry->setToolTip(QStringLiteral(
        "Number of people on this Mailing List\n(Count Totals updates when each list is read \n"
        "from disk, to refresh the total compress and \nre-expand the List name you wish to "
        "count)"));
    prompt->setBuddy(m_countEntry);
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("Close"));
    close->setIcon(Resources::icon(QStringLiteral("exit")));
    close->setAutoDefault(false);
    close->setStatusTip(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Close This Window"));
    connect(close, &QPushButton::clicked, this, [this] {
        // Inside the main frame the dialog is the content of a child window, and that is what must
        // close; standing alone it ends through reject() and so through done().
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            reject();
    });

    auto* bar = new QHBoxLayout;
    bar->addWidget(prompt);
    bar->addWidget(m_countEntry);
    bar->addStretch();
    bar->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(bar);

    // The picture pads the number to its width, so the blanks are trimmed off for the
    // right-aligned entry.
    auto showCount = [this](qint64 n) {
        m_count = n;
        m_countEntry->setText(Picture::format(QVariant(n), QStringLiteral("@n12")).trimmed());
    };
    showCount(0);
    connect(m_model, &MailTreeModel::membersCounted, this, showCount);
    // A list folded away is read again from the file when next opened.
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        // Folding the top node keeps the members read. This also runs when collapseBelow() folds
        // lists, not only when the user does.
        if (m_model->level(index) == MailTreeModel::Level::List)
            m_model->forgetMembers(index);
    });
    // What insert, change and delete can do depends on the highlighted node, so the toolbar has to
    // hear of each move.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { ToolbarHub::notifyChanged(this); });

    m_tree->expand(m_model->rootIndex());
    setCurrent(m_model->rootIndex());

    // Another station's lists and members show without a refresh of the tree by hand: the lists
    // that were open are read again and stay open, the highlight stays on its node.
    if (ctx.db.isPostgres()) {
        new ListNudge(this, ctx.db, [this] {
            // Ids are noted before the read, because it destroys the nodes behind these indexes.
            // With member 7 of list 3 highlighted, listId is 3 and memberId 7: rereadTree(3)
            // highlights the list, then findMember() leads on to the member.
            const QModelIndex i = current();
            const auto level = i.isValid() ? m_model->level(i) : MailTreeModel::Level::Root;
            const QModelIndex list = level == MailTreeModel::Level::Member ? i.parent() : i;
            const qint64 listId = level == MailTreeModel::Level::Root ? 0 : m_model->recordId(list);
            const qint64 memberId =
                level == MailTreeModel::Level::Member ? m_model->recordId(i) : 0;
            rereadTree(listId);
            const QModelIndex found = listId ? m_model->findList(listId) : QModelIndex();
            const QModelIndex member =
                found.isValid() && memberId ? m_model->findMember(found, memberId) : QModelIndex();
            // If the member is gone this is an invalid index, which setCurrent() ignores, and the
            // highlight stays on the list, or on the top node if that is gone too.
            setCurrent(member);
        });
    }
}

// Brought to column 0 because the model hangs children there alone: asked with another column, it
// would report no rows.
QModelIndex UltraTreeMailList::current() const
{
    const QModelIndex i = m_tree->currentIndex();
    return i.isValid() ? i.siblingAtColumn(0) : QModelIndex();
}

// An invalid index changes nothing, so callers can pass the result of a search without checking
// it.
void UltraTreeMailList::setCurrent(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
}

// The one place that decides what is possible; the menu, the toolbar and run() all ask here.
// Insert is possible on the top node, where it adds a list, while change and delete need a record.
bool UltraTreeMailList::isEnabled(Command command) const
{
    const QModelIndex i = current();
    switch (command) {
    case Command::Select:
        return false; // never opened to select
    case Command::Change:
    case Command::Delete:
        return i.isValid() && m_model->level(i) != MailTreeModel::Level::Root;
    case Command::Insert:
    case Command::RefreshNode:
    case Command::ExpandNode:
    case Command::ContractNode:
        return i.isValid();
    default:
        return true;
    }
}

void UltraTreeMailList::run(Command command)
{
    // Checked here as well because keys and double clicks come without having asked. It also means
    // that insert(), change() and remove() start with a valid node.
    if (!isEnabled(command))
        return;
    const QModelIndex i = current();
    switch (command) {
    case Command::RefreshNode:
        // A member has nothing below it to read, so the command does nothing there.
        if (m_model->level(i) == MailTreeModel::Level::Root)
            rereadTree(0);
        else if (m_model->level(i) == MailTreeModel::Level::List)
            rereadList(m_model->recordId(i), 0);
        break;
    case Command::RefreshTree:
        // From a member the highlight goes to the top node, unlike in reread(), which goes to the
        // member's list. Without a highlight level() answers Root, which gives 0 as well.
        rereadTree(m_model->level(i) == MailTreeModel::Level::List ? m_model->recordId(i) : 0);
        break;
    case Command::Insert:
        insert();
        break;
    case Command::Change:
        change();
        break;
    case Command::Delete:
        remove();
        break;
    case Command::Select:
        break;
    case Command::ExpandAll:
        expandBelow(m_model->rootIndex());
        break;
    case Command::ExpandNode:
        expandBelow(i);
        break;
    case Command::ContractNode:
        collapseBelow(i);
        break;
    case Command::ContractAll:
        collapseBelow(m_model->rootIndex());
        // The top node was folded too and is all that is left to see, so the highlight goes there.
        setCurrent(m_model->rootIndex());
        break;
    }
}

// The actions are enabled for the node highlighted at this moment, so a menu is built anew for
// each use and not kept.
QMenu* UltraTreeMailList::createMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    for (const MenuEntry& e : kMenu) {
        if (!e.text) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(QString::fromLatin1(e.text));
        a->setObjectName(QString::fromLatin1(e.name));
        a->setEnabled(isEnabled(e.command));
        const Command c = e.command;
        connect(a, &QAction::triggered, this, [this, c] { run(c); });
    }
    return menu;
}

// On the top node this adds a list; on a list or a member it adds a member to that list.
void UltraTreeMailList::insert()
{
    const QModelIndex i = current();
    if (m_model->level(i) == MailTreeModel::Level::Root) {
        List list;
        if (UpdateListName::call(m_ctx, Request::Insert, list, this) == Response::Completed)
            rereadTree(list.pos.id);
        else
            setCurrent(i);
        return;
    }
    const QModelIndex listIndex = m_model->level(i) == MailTreeModel::Level::List ? i : i.parent();
    const qint64 listId = m_model->recordId(listIndex);
    // Fetched anew, since the tree may be older than the file. If the record is gone, the whole
    // tree is read again and no form opens.
    const auto list = m_ctx.db.fetch<List>(listId);
    if (!list) {
        rereadTree(0);
        return;
    }
    Members member;
    // Ties the new member to its list: a membership names its list and doesn't hold its id.
    member.ListName = list->ListName;
    if (UpdateMembers::call(m_ctx, Request::Insert, member, this) == Response::Completed)
        rereadList(listId, member.pos.id);
    else
        setCurrent(i);
}

// Needs a list or a member highlighted, which isEnabled() ensures; what isn't a list is taken for
// a member below.
void UltraTreeMailList::change()
{
    const QModelIndex i = current();
    const qint64 id = m_model->recordId(i);
    if (m_model->level(i) == MailTreeModel::Level::List) {
        auto list = m_ctx.db.fetch<List>(id);
        if (!list) {
            rereadTree(0);
            return;
        }
        // The whole tree is read again, because a new name can move the list to another place in
        // the order.
        if (UpdateListName::call(m_ctx, Request::Change, *list, this) == Response::Completed)
            rereadTree(id);
        return;
    }
    const qint64 listId = m_model->recordId(i.parent());
    auto member = m_ctx.db.fetch<Members>(id);
    if (!member) {
        rereadList(listId, 0);
        return;
    }
    if (UpdateMembers::call(m_ctx, Request::Change, *member, this) == Response::Completed) {
        // A membership moved to another list is shown under that one.
        const auto list = m_ctx.db.fetchByKey<List>(*Schema::key(QStringLiteral("LIS:KeyListName")),
                                                    {member->ListName.str()});
        // For member 40 moved from list 3 to list 8, rereadList(3, 0) drops it from the old list
        // and rereadList(8, 40) shows it in the new one. The order matters, as the last call
        // decides where the highlight ends. If no list bears the name, the old one is read again.
        if (list && list->pos.id != listId) {
            rereadList(listId, 0);
            rereadList(list->pos.id, id);
        } else {
            rereadList(listId, id);
        }
    }
}

void UltraTreeMailList::remove()
{
    const QModelIndex i = current();
    const qint64 id = m_model->recordId(i);
    Response r = Response::Cancelled;
    if (m_model->level(i) == MailTreeModel::Level::List) {
        auto list = m_ctx.db.fetch<List>(id);
        if (!list) {
            rereadTree(0);
            return;
        }
        r = UpdateListName::call(m_ctx, Request::Delete, *list, this);
    } else {
        auto member = m_ctx.db.fetch<Members>(id);
        if (!member) {
            rereadList(m_model->recordId(i.parent()), 0);
            return;
        }
        r = UpdateMembers::call(m_ctx, Request::Delete, *member, this);
    }
    // Only a deletion carried out in the form touches the tree; otherwise node and highlight stay.
    if (r != Response::Completed)
        return;
    // The highlight moves to the node that takes the deleted one's place.
    const QModelIndex parent = i.parent();
    // Parent and row are taken before removeNode(), after which i no longer points to a node.
    const int row = i.row();
    m_model->removeNode(i);
    const int rows = m_model->rowCount(parent);
    // With the last of 3 rows deleted, row is 2 and 2 rows are left, so qMin(2, 1) picks the new
    // last one. When none is left the parent is highlighted.
    setCurrent(rows > 0 ? m_model->index(qMin(row, rows - 1), 0, parent) : parent);
}

// Reads one list's members again, opens it and highlights the member, or the list when memberId is
// 0 or not found.
void UltraTreeMailList::rereadList(qint64 listId, qint64 memberId)
{
    QModelIndex list = m_model->findList(listId);
    // A list the tree doesn't know yet, such as one added elsewhere, calls for a full read. If it
    // is still missing after that, the highlight stays on the top node.
    if (!list.isValid()) {
        rereadTree(listId);
        list = m_model->findList(listId);
        if (!list.isValid())
            return;
    }
    // The list's own node survives this, so its index can be used on. Without this step
    // fetchMore() would do nothing for a list already read.
    m_model->forgetMembers(list);
    // Read here rather than left to the view, because findMember() sees only members that have
    // been read.
    m_model->fetchMore(list);
    m_tree->expand(m_model->rootIndex());
    m_tree->expand(list);
    const QModelIndex member = memberId ? m_model->findMember(list, memberId) : QModelIndex();
    setCurrent(member.isValid() ? member : list);
}

// Reads all lists again and opens those that were open before. The highlight goes to the list with
// this id, or to the top node when the id is 0 or no longer there.
void UltraTreeMailList::rereadTree(qint64 listId)
{
    // Kept as ids, since reload() destroys the list nodes and the view's knowledge of what was
    // open goes with them.
    QList<qint64> open;
    const QModelIndex root = m_model->rootIndex();
    for (int r = 0; r < m_model->rowCount(root); ++r) {
        const QModelIndex l = m_model->index(r, 0, root);
        if (m_tree->isExpanded(l))
            open << m_model->recordId(l);
    }
    m_model->reload();
    m_tree->expand(m_model->rootIndex());
    for (qint64 id : open) {
        const QModelIndex l = m_model->findList(id);
        if (l.isValid()) {
            // Each read sends membersCounted, so after several open lists the entry shows the
            // count of the last one read.
            m_model->fetchMore(l);
            m_tree->expand(l);
        }
    }
    const QModelIndex l = listId ? m_model->findList(listId) : QModelIndex();
    setCurrent(l.isValid() ? l : m_model->rootIndex());
}

QSize UltraTreeMailList::sizeHint() const
{
    return DialogUnits(font()).size(350, 160);
}

// Reads the tree again with the highlight at list level: from a member it moves up to the member's
// list.
void UltraTreeMailList::reread()
{
    QModelIndex i = current();
    if (m_model->level(i) == MailTreeModel::Level::Member)
        i = i.parent();
    rereadTree(m_model->level(i) == MailTreeModel::Level::List ? m_model->recordId(i) : 0);
}

// Opens a node and, from the top node, each list below it. Every list not read yet costs a query
// of its own.
void UltraTreeMailList::expandBelow(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // The read comes first because hasChildren() says yes for an unread list. Afterwards it knows,
    // and a list without members isn't opened.
    if (m_model->canFetchMore(index))
        m_model->fetchMore(index);
    if (m_model->hasChildren(index))
        m_tree->expand(index);
    if (m_model->level(index) == MailTreeModel::Level::Root)
        for (int r = 0; r < m_model->rowCount(index); ++r)
            expandBelow(m_model->index(r, 0, index));
}

// The lists are folded before the top node. Each open one that folds signals collapsed, whereupon
// its members are dropped, so opening it later shows the file as it is then.
void UltraTreeMailList::collapseBelow(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    if (m_model->level(index) == MailTreeModel::Level::Root)
        for (int r = 0; r < m_model->rowCount(index); ++r)
            collapseBelow(m_model->index(r, 0, index));
    m_tree->collapse(index);
}

void UltraTreeMailList::moveUpLevel()
{
    const QModelIndex i = current();
    // Members go up to their list, lists to the root; the root is the only top-level node.
    if (i.isValid() && i.parent().isValid())
        setCurrent(i.parent());
}

// From a member or a list this goes to the next list; on the last list, and on the top node, the
// highlight stays.
void UltraTreeMailList::moveDownLevel()
{
    const QModelIndex i = current();
    switch (m_model->level(i)) {
    case MailTreeModel::Level::Member: {
        // Down to the list after the member's own.
        const QModelIndex list = i.parent();
        // From a member of the list in row 2 this is row 3; past the last list the index is
        // invalid.
        const QModelIndex next = list.sibling(list.row() + 1, 0);
        if (next.isValid())
            setCurrent(next);
        break;
    }
    case MailTreeModel::Level::List: {
        // The lists stand at the top of the user's data: on to the next one.
        const QModelIndex next = i.sibling(i.row() + 1, 0);
        if (next.isValid())
            setCurrent(next);
        break;
    }
    case MailTreeModel::Level::Root:
        break;
    }
}

// Returns whether the key belongs to this window. A key that does is used up even if its command
// is disabled just then; plain arrows and the like go on to the tree.
bool UltraTreeMailList::handleKey(QKeyEvent* e)
{
    // The keypad flag is masked out, so that keys of the keypad match too; the refresh key below
    // asks for the flag separately.
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const int key = e->key();
    const QModelIndex i = current();
    if (key == Qt::Key_Insert && mods == Qt::NoModifier) {
        run(Command::Insert);
    } else if (key == Qt::Key_Delete && mods == Qt::NoModifier) {
        run(Command::Delete);
    } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::ControlModifier) {
        run(Command::Change);
    } else if (key == Qt::Key_Right && mods == Qt::ControlModifier) {
        if (i.isValid()) {
            // Read before opening, as in expandBelow(); for a list already read this is skipped
            // and the list just opens.
            if (m_model->canFetchMore(i))
                m_model->fetchMore(i);
            m_tree->expand(i);
        }
    } else if (key == Qt::Key_Left && mods == Qt::ControlModifier) {
        if (i.isValid())
            m_tree->collapse(i);
    } else if (key == Qt::Key_Down && mods == Qt::ControlModifier) {
        run(Command::ExpandNode);
    } else if (key == Qt::Key_Up && mods == Qt::ControlModifier) {
        run(Command::ContractNode);
    } else if (key == Qt::Key_Down && mods == Qt::ShiftModifier) {
        run(Command::ExpandAll);
    } else if (key == Qt::Key_Up && mods == Qt::ShiftModifier) {
        run(Command::ContractAll);
    } else if (key == Qt::Key_PageUp && mods == Qt::AltModifier) {
        moveUpLevel();
    } else if (key == Qt::Key_PageDown && mods == Qt::AltModifier) {
        moveDownLevel();
    } else if (key == Qt::Key_Asterisk && mods == (Qt::ControlModifier | Qt::AltModifier) &&
               (e->modifiers() & Qt::KeypadModifier)) {
        run(Command::RefreshTree);
    } else {
        return false;
    }
    return true;
}

bool UltraTreeMailList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        if (handleKey(static_cast<QKeyEvent*>(event)))
            return true;
    } else if (watched == m_tree->viewport()) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            auto* me = static_cast<QMouseEvent*>(event);
            const QModelIndex at = m_tree->indexAt(me->position().toPoint());
            if (at.isValid() && me->button() == Qt::LeftButton) {
                // The highlight has to move first, because run() works on the current node and not
                // on the one clicked.
                setCurrent(at.siblingAtColumn(0));
                run(Command::Change);
                // Keeps the tree from handling the double click as well.
                return true;
            }
        } else if (event->type() == QEvent::ContextMenu) {
            auto* ce = static_cast<QContextMenuEvent*>(event);
            const QModelIndex at = m_tree->indexAt(ce->pos());
            // A click beside the rows leaves the highlight alone, and the menu then applies to the
            // node highlighted before.
            if (at.isValid())
                setCurrent(at.siblingAtColumn(0));
            QMenu* menu = createMenu(this);
            // popup() returns at once, so the menu has to outlive this method and deletes itself
            // when it closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(ce->globalPos());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Built on isEnabled(), so that toolbar and menu agree on what is possible.
ToolbarActions UltraTreeMailList::toolbarActions() const
{
    ToolbarActions a;
    if (isEnabled(Command::Insert))
        a |= ToolbarAction::Insert;
    if (isEnabled(Command::Change))
        a |= ToolbarAction::Change;
    if (isEnabled(Command::Delete))
        a |= ToolbarAction::Delete;
    return a;
}

// Actions other than these three are ignored; run() checks again whether the command fits the
// node.
void UltraTreeMailList::toolbarAction(ToolbarAction action)
{
    if (action == ToolbarAction::Insert)
        run(Command::Insert);
    else if (action == ToolbarAction::Change)
        run(Command::Change);
    else if (action == ToolbarAction::Delete)
        run(Command::Delete);
}

void UltraTreeMailList::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // On the first show only, so that showing the window again doesn't move it back.
    if (!m_placed) {
        m_placed = true;
        // Inside the frame, the child window keeps the placement.
        if (!qobject_cast<QMdiSubWindow*>(parentWidget()))
            WindowPlacement::restore(this, m_ctx.ini, kProcedure);
        m_tree->setFocus();
    }
}

void UltraTreeMailList::done(int result)
{
    // Looked up before QDialog::done(), for the save as well as for the closing at the end.
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // A window that was never shown has no placement of its own to save, and one in the main frame
    // leaves it to its child window.
    if (m_placed && !sub)
        WindowPlacement::save(this, m_ctx.ini, kProcedure, true);
    QDialog::done(result);
    if (sub)
        sub->close();
}

} // namespace kenby
