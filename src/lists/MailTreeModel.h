#pragma once

#include "platform/ListFormat.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <memory>
#include <vector>

namespace kenby {

class Database;

// The mailing-list tree as a model: one fixed root "Mailing Lists", one node per list under it
// (read at once, in name order) and one node per member under each list, read only when the list
// is expanded (fetchMore). Five columns: name, company, office phone, home phone, e-mail; each
// level has its icon and its colours, also while selected.
class MailTreeModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class Level { Root = 1, List = 2, Member = 3 };
    static const QString kFormat;

    explicit MailTreeModel(Database& db, QObject* parent = nullptr);
    ~MailTreeModel() override;

    const QList<ListColumn>& columns() const { return m_columns; }

    // Reads the lists again; every list's members are read again when next expanded.
    void reload();
    // Drops the list's members, to be read again when it is next expanded.
    void forgetMembers(const QModelIndex& list);

    QModelIndex rootIndex() const;
    Level level(const QModelIndex& index) const;
    // The record a list or member node stands for (0 for the root).
    qint64 recordId(const QModelIndex& index) const;
    // Whether the list's members have been read.
    bool membersRead(const QModelIndex& list) const;
    // The list node of a record, or the member node of a record under a list (invalid when not
    // in the tree, or its list's members are not read).
    QModelIndex findList(qint64 listId) const;
    QModelIndex findMember(const QModelIndex& list, qint64 memberId) const;
    // Takes a node (and its members) out of the tree, after its record was deleted.
    void removeNode(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // The members of a list were read: how many there are (the count of the list read last).
    void membersCounted(qint64 count);

private:
    struct Node {
        Level level = Level::Root;
        qint64 id = 0;
        QString texts[5];
        Node* parent = nullptr;
        int row = 0;
        bool fetched = false;
        std::vector<std::unique_ptr<Node>> children;
    };

    Node* node(const QModelIndex& index) const;
    QModelIndex indexOf(Node* n, int column = 0) const;
    void renumber(Node* parent, int from);

    Database& m_db;
    QList<ListColumn> m_columns;
    std::unique_ptr<Node> m_root;
    QIcon m_icons[3];
    bool m_changing = false; // inside the insertion of lists
};

} // namespace kenby
