#pragma once

#include "lists/MailTreeModel.h"
#include "widgets/ToolbarClient.h"

#include <QDialog>

class QLineEdit;
class QMenu;
class QTreeView;

namespace kenby {

struct AppContext;

// "Maintain Mailing Lists": the tree of lists and their members, from which lists and members are
// added, changed and deleted through their forms. Change and delete on the root node, which stands
// for no record, do nothing.
class UltraTreeMailList final : public QDialog, public ToolbarClient {
    Q_OBJECT
public:
    // The tree's commands, as its popup menu sends them.
    enum class Command {
        RefreshNode,
        RefreshTree,
        Insert,
        Change,
        Delete,
        Select,
        ExpandAll,
        ExpandNode,
        ContractNode,
        ContractAll,
    };

    explicit UltraTreeMailList(AppContext& ctx, QWidget* parent = nullptr);

    QTreeView* tree() const { return m_tree; }
    MailTreeModel* model() const { return m_model; }
    // VarCountListMembers: the number of members read for the list read last.
    qint64 countListMembers() const { return m_count; }

    void run(Command command);
    // Reads the tree again after another window changed people or members (a merge), the open
    // lists staying open and the highlighted node's list highlighted.
    void reread();
    // Whether a command applies to the highlighted node.
    bool isEnabled(Command command) const;
    // The popup menu as it would show now; the caller owns it.
    QMenu* createMenu(QWidget* parent);

    // The window's own size in dialog units, which the frame's child window takes.
    QSize sizeHint() const override;

    ToolbarActions toolbarActions() const override;
    void toolbarAction(ToolbarAction action) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    QModelIndex current() const;
    void setCurrent(const QModelIndex& index);
    void insert();
    void change();
    void remove();
    // Rereads a list's members and highlights one of them (or the list when memberId is 0).
    void rereadList(qint64 listId, qint64 memberId);
    // Rereads the whole tree, keeping open the lists that were open, and highlights a list.
    void rereadTree(qint64 listId);
    void expandBelow(const QModelIndex& index);
    void collapseBelow(const QModelIndex& index);
    void moveUpLevel();
    void moveDownLevel();
    bool handleKey(QKeyEvent* event);

    AppContext& m_ctx;
    MailTreeModel* m_model;
    QTreeView* m_tree;
    QLineEdit* m_countEntry;
    qint64 m_count = 0;
    bool m_placed = false;
};

} // namespace kenby
