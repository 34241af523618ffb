/*
 * Builds the mailing-list tree out of owned nodes and answers a view's questions from them. A
 * hidden node holds the fixed top node, which holds the lists, which hold their members; an index
 * carries a pointer to its node, and node() and indexOf() translate between the two. reload()
 * reads the lists, fetchMore() the members of one list, while forgetMembers() and removeNode()
 * take nodes out. Each node stores its own row, which has to match its place among its siblings.
 * An index to a node taken out must not be used again.
 */
#include "lists/MailTreeModel.h"

#include "data/MailTreeQuery.h"
#include "widgets/BrowseModel.h"
#include "widgets/Resources.h"

#include <QBrush>

namespace kenby {

namespace {

struct LevelColours {
    QColor text, background, selectedText, selectedBackground;
};

// Per level: normal text on background; selected text on background (0x00BBGGRR).
const LevelColours& coloursOf(MailTreeModel::Level level)
{
    // Worked through: 0x000080 has only its red byte set and is a dark red, 0x800000 is a dark
    // blue, 0x00FFFF yellow.
    static const LevelColours root{RowColours::fromBgr(0x000080), RowColours::fromBgr(-1),
                                   RowColours::fromBgr(0x00FFFF), RowColours::fromBgr(0x800000)};
    static const LevelColours list{RowColours::fromBgr(0x800000), RowColours::fromBgr(0xFFFFFF),
                                   RowColours::fromBgr(0xFFFFFF), RowColours::fromBgr(0x800000)};
    static const LevelColours member{RowColours::fromBgr(0x004000), RowColours::fromBgr(0xFFFFFF),
                                     RowColours::fromBgr(0xFFFFFF), RowColours::fromBgr(0x800000)};
    switch (level) {
    case MailTreeModel::Level::Root:
        return root;
    case MailTreeModel::Level::List:
        return list;
    case MailTreeModel::Level::Member:
        break;
    }
    return member;
}

// Takes the alignment letter of a column format; a letter other than R and C aligns left.
Qt::Alignment alignmentOf(QChar a)
{
    if (a == u'R')
        return Qt::AlignRight | Qt::AlignVCenter;
    if (a == u'C')
        return Qt::AlignHCenter | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QIcon icon(const char* name)
{
    return Resources::icon(QString::fromLatin1(name));
}

// "Last, First", each without trailing spaces; one alone when the other is empty.
QString lastFirst(const QString& last, const QString& first)
{
    if (first.isEmpty())
        return last;
    if (last.isEmpty())
        return first;
    return last + QStringLiteral(", ") + first;
}

} // namespace

// The five columns match the five texts of a Node, and data() uses the column as index into them,
// so the two must grow together. The picture lengths (@s55@, @s40@, @s25@, @s50@) are also those
// to which reload() and fetchMore() cut the texts.
const QString MailTreeModel::kFormat = QStringLiteral(
    "117L(2)|M*IT~List Names & Members~@s55@80L(2)|M*~Company Name~@s40@"
    "78R(3)|M*~Office Phone~C(4)@s25@78R(3)|M*~Home Phone~C(4)@s25@200L(2)|M*~Email~@s50@");

// A format that can't be parsed leaves no columns, and index() then gives out no index at all.
MailTreeModel::MailTreeModel(Database& db, QObject* parent)
    : QAbstractItemModel(parent)
    , m_db(db)
    , m_columns(ListFormat::parse(kFormat).value_or(QList<ListColumn>{}))
    , m_root(std::make_unique<Node>())
{
    // In the order of Level, which starts at 1: data() takes m_icons[level - 1], so a list (2)
    // gets m_icons[1].
    m_icons[0] = icon("listing");
    m_icons[1] = icon("mail");
    m_icons[2] = icon("next");
    reload();
}

MailTreeModel::~MailTreeModel() = default;

// Destroys the list nodes together with their members, so callers keep record ids over this call
// and look the nodes up again. An index to the top node stays good.
void MailTreeModel::reload()
{
    // The root stays; its lists are taken out and read in again, so that a view keeps the root
    // and its place.
    if (m_root->children.empty()) {
        auto top = std::make_unique<Node>();
        top->level = Level::Root;
        top->texts[0] = QStringLiteral("Mailing Lists");
        top->parent = m_root.get();
        top->fetched = true;
        beginInsertRows({}, 0, 0);
        m_root->children.push_back(std::move(top));
        endInsertRows();
    }
    Node* top = m_root->children.front().get();
    const QModelIndex topIndex = indexOf(top);
    if (!top->children.empty()) {
        beginRemoveRows(topIndex, 0, int(top->children.size()) - 1);
        top->children.clear();
        endRemoveRows();
    }
    const QList<MailTreeQuery::ListRow> lists = MailTreeQuery::lists(m_db);
    // beginInsertRows() wants a last row that is not below the first, so without lists nothing is
    // announced.
    if (lists.isEmpty())
        return;
    m_changing = true;
    beginInsertRows(topIndex, 0, int(lists.size()) - 1);
    top->children.reserve(size_t(lists.size()));
    for (const auto& l : lists) {
        auto n = std::make_unique<Node>();
        n->level = Level::List;
        n->id = l.id;
        n->texts[0] = l.name.left(55);
        n->parent = top;
        // Taken before the node is added: the first list gets row 0, the second row 1.
        n->row = int(top->children.size());
        top->children.push_back(std::move(n));
    }
    endInsertRows();
    m_changing = false;
}

void MailTreeModel::forgetMembers(const QModelIndex& list)
{
    Node* n = node(list);
    if (!n || n->level != Level::List || !n->fetched)
        return;
    if (!n->children.empty()) {
        beginRemoveRows(indexOf(n), 0, int(n->children.size()) - 1);
        n->children.clear();
        endRemoveRows();
    }
    // Makes hasChildren() show the list as expandable again and canFetchMore() allow a new read.
    // Cleared after the removal, so that whoever listens to it can't start reading the list in the
    // middle of it.
    n->fetched = false;
}

QModelIndex MailTreeModel::rootIndex() const
{
    return index(0, 0);
}

// An invalid index leads to the hidden root and one of another model to no node; both answer Root,
// so a caller who must tell them apart checks isValid() first.
MailTreeModel::Level MailTreeModel::level(const QModelIndex& index) const
{
    Node* n = node(index);
    return n ? n->level : Level::Root;
}

qint64 MailTreeModel::recordId(const QModelIndex& index) const
{
    Node* n = node(index);
    return n ? n->id : 0;
}

// True also for a list that was read and turned out to have no members.
bool MailTreeModel::membersRead(const QModelIndex& list) const
{
    Node* n = node(list);
    return n && n->level == Level::List && n->fetched;
}

// Relies on the top node being there, which the constructor's reload() sees to.
QModelIndex MailTreeModel::findList(qint64 listId) const
{
    for (const auto& n : m_root->children.front()->children)
        if (n->id == listId)
            return indexOf(n.get());
    return {};
}

QModelIndex MailTreeModel::findMember(const QModelIndex& list, qint64 memberId) const
{
    Node* l = node(list);
    if (!l || l->level != Level::List)
        return {};
    for (const auto& n : l->children)
        if (n->id == memberId)
            return indexOf(n.get());
    return {};
}

void MailTreeModel::removeNode(const QModelIndex& index)
{
    Node* n = node(index);
    if (!n || n->level == Level::Root)
        return;
    // Parent and row are noted first, since the erase destroys the node and what hangs below it.
    Node* p = n->parent;
    const int row = n->row;
    beginRemoveRows(indexOf(p), row, row);
    p->children.erase(p->children.begin() + row);
    // Done before endRemoveRows(), because views ask for indexes as soon as that signals. With row
    // 1 of 4 gone, the old rows 2 and 3 become 1 and 2.
    renumber(p, row);
    endRemoveRows();
}

void MailTreeModel::renumber(Node* parent, int from)
{
    for (size_t i = size_t(from); i < parent->children.size(); ++i)
        parent->children[i]->row = int(i);
}

// The invalid index is Qt's way to name the top of a model, here the hidden root. An index of
// another model has a pointer that isn't to a Node, so it is not cast.
MailTreeModel::Node* MailTreeModel::node(const QModelIndex& index) const
{
    if (!index.isValid())
        return m_root.get();
    if (index.model() != this)
        return nullptr;
    return static_cast<Node*>(index.internalPointer());
}

// The way back from node(). It uses the row stored in the node instead of searching the siblings,
// which is why renumber() must follow a removal.
QModelIndex MailTreeModel::indexOf(Node* n, int column) const
{
    if (!n || n == m_root.get())
        return {};
    return createIndex(n->row, column, n);
}

// Children hang below column 0 alone; rowCount() and hasChildren() keep to the same rule.
QModelIndex MailTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    Node* p = node(parent);
    if (!p || row < 0 || column < 0 || column >= columnCount() ||
        size_t(row) >= p->children.size() || (parent.isValid() && parent.column() != 0))
        return {};
    return createIndex(row, column, p->children[size_t(row)].get());
}

QModelIndex MailTreeModel::parent(const QModelIndex& child) const
{
    Node* n = node(child);
    if (!n || n == m_root.get())
        return {};
    // Gives the parent in column 0 whatever the child's column, and the invalid index for the top
    // node.
    return indexOf(n->parent);
}

int MailTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    Node* p = node(parent);
    return p ? int(p->children.size()) : 0;
}

int MailTreeModel::columnCount(const QModelIndex&) const
{
    return int(m_columns.size());
}

bool MailTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return false;
    Node* p = node(parent);
    if (!p)
        return false;
    // A list not read yet may have members: it shows as one that can be expanded.
    if (p->level == Level::List && p != m_root.get() && !p->fetched)
        return true;
    return !p->children.empty();
}

bool MailTreeModel::canFetchMore(const QModelIndex& parent) const
{
    Node* p = node(parent);
    // Not while the model tells of its own change: whoever listens then reads, but must not
    // start a second change inside the first.
    return !m_changing && p && p != m_root.get() && p->level == Level::List && !p->fetched &&
           (!parent.isValid() || parent.column() == 0);
}

void MailTreeModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    Node* list = node(parent);
    // Set before the read, so that a list without members isn't asked again and a listener to the
    // insertion can't start the same read once more.
    list->fetched = true;
    // Members are looked up by their list's name, not by its record id.
    const QList<MailTreeQuery::MemberRow> rows = MailTreeQuery::members(m_db, list->texts[0]);
    if (!rows.isEmpty()) {
        beginInsertRows(indexOf(list), 0, int(rows.size()) - 1);
        list->children.reserve(size_t(rows.size()));
        for (const auto& r : rows) {
            auto n = std::make_unique<Node>();
            n->level = Level::Member;
            n->id = r.id;
            n->texts[0] = lastFirst(r.lastName, r.firstName).left(55);
            n->texts[1] = r.company.left(40);
            n->texts[2] = r.officePhone.left(25);
            n->texts[3] = r.homePhone.left(25);
            n->texts[4] = r.email.left(50);
            n->parent = list;
            n->row = int(list->children.size());
            list->children.push_back(std::move(n));
        }
        endInsertRows();
    }
    // Sent for an empty list too, so that a count on show goes to 0.
    Q_EMIT membersCounted(rows.size());
}

QVariant MailTreeModel::data(const QModelIndex& index, int role) const
{
    Node* n = node(index);
    // node() turns an invalid index into the hidden root, so validity needs its own check here.
    if (!index.isValid() || !n || index.column() >= columnCount())
        return {};
    const ListColumn& c = m_columns[index.column()];
    const LevelColours& colours = coloursOf(n->level);
    switch (role) {
    case Qt::DisplayRole:
        return n->texts[index.column()];
    case Qt::DecorationRole:
        return index.column() == 0 ? QVariant(m_icons[int(n->level) - 1]) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignmentOf(c.align));
    case Qt::ForegroundRole:
        return QBrush(colours.text);
    case Qt::BackgroundRole:
        return colours.background.isValid() ? QVariant(QBrush(colours.background)) : QVariant();
    case BrowseModel::IndentRole:
        return c.indent;
    case BrowseModel::RightBorderRole:
        return c.rightBorder;
    case BrowseModel::SelectedTextRole:
        return colours.selectedText;
    case BrowseModel::SelectedBackgroundRole:
        return colours.selectedBackground;
    default:
        return {};
    }
}

QVariant MailTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const ListColumn& c = m_columns[section];
    if (role == Qt::DisplayRole)
        return c.heading;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(alignmentOf(c.headingAlign));
    return {};
}

Qt::ItemFlags MailTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Tells a view that a member can't be expanded, whereas a list's answer depends on whether it
    // has been read.
    if (level(index) == Level::Member)
        f |= Qt::ItemNeverHasChildren;
    return f;
}

} // namespace kenby
