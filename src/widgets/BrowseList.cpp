#include "widgets/BrowseList.h"

#include "data/Collation.h"
#include "widgets/BrowseDelegate.h"
#include "widgets/DialogUnits.h"
#include "widgets/RowWindow.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace kenby {

BrowseList::BrowseList(Database& db, QWidget* parent)
    : QTableView(parent)
    , m_model(new BrowseModel(db, this))
    , m_window(new RowWindow(m_model, this))
    , m_bar(new QScrollBar(Qt::Vertical, this))
{
    setFont(Fonts::standard());
    setModel(m_window);
    m_model->setViewport(viewport());
    // The view's own scroll bar goes over the window, in rows; the list's bar takes its place and
    // goes over the whole list.
    setVerticalScrollMode(ScrollPerItem);
    m_bar->setObjectName(QStringLiteral("ListScrollBar"));
    m_bar->setFocusPolicy(Qt::NoFocus);
    addScrollBarWidget(m_bar, Qt::AlignTop);
    verticalScrollBar()->hide();
    connect(m_bar, &QScrollBar::valueChanged, this, [this](int top) {
        if (!m_moving)
            showTop(top);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_moving)
            return;
        syncBar();
        // Scrolled near the window's edge by the view itself (a drag past the rows shown): the
        // window follows once the view is done.
        const int top = topRow();
        const int margin = pageRows() + 2;
        const int first = m_window->first();
        const int end = first + m_window->rowCount();
        if (!m_recentring && ((top - first < margin && first > 0) ||
                              (end - top - pageRows() < margin && end < m_model->rowCount()))) {
            m_recentring = true;
            QTimer::singleShot(0, this, &BrowseList::recentre);
        }
    });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &BrowseList::syncBar);
    connect(m_window, &RowWindow::aboutToMove, this, &BrowseList::windowAboutToMove);
    connect(m_window, &RowWindow::moved, this, &BrowseList::windowMoved);
    // Read again or searched: no row is current until the list says which.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_current = -1; });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &BrowseList::syncBar);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &BrowseList::syncBar);
    setItemDelegate(new BrowseDelegate(this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(ScrollPerPixel);
    verticalHeader()->hide();
    // Every row has the same height: the view then never asks for all rows of a long list.
    const int rowHeight = fontMetrics().height() + 2;
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    setIconSize(QSize(rowHeight - 2, rowHeight - 2));
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setStretchLastSection(false);
    connect(m_model, &BrowseModel::countChanged, this, &BrowseList::countChanged);
    // A search that found nothing at first highlights the first of the rows it finds later.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (currentRow() < 0)
            setCurrentRow(0);
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &BrowseList::placeFixed);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                if (m_fixed && section < m_fixedColumns &&
                    m_fixed->horizontalHeader()->sectionSize(section) != size)
                    m_fixed->horizontalHeader()->resizeSection(section, size);
                placeFixed();
            });
}

void BrowseList::setUpFixed()
{
    // Made once the list first scrolls sideways: a list that never does need not lay out its
    // window of rows twice. It shows the list's window, with the list's selection.
    m_fixed = new QTableView(this);
    m_fixed->setObjectName(QStringLiteral("FixedColumns"));
    m_fixed->setItemDelegate(new BrowseDelegate(m_fixed));
    m_fixed->setFocusPolicy(Qt::NoFocus);
    m_fixed->setSelectionBehavior(SelectRows);
    m_fixed->setSelectionMode(SingleSelection);
    m_fixed->setEditTriggers(NoEditTriggers);
    m_fixed->setShowGrid(false);
    m_fixed->setWordWrap(false);
    m_fixed->setTextElideMode(Qt::ElideNone);
    m_fixed->setFrameShape(QFrame::NoFrame);
    m_fixed->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fixed->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fixed->setVerticalScrollMode(verticalScrollMode());
    m_fixed->verticalHeader()->hide();
    m_fixed->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_fixed->verticalHeader()->setMinimumSectionSize(1);
    m_fixed->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    m_fixed->setIconSize(iconSize());
    m_fixed->horizontalHeader()->setHighlightSections(false);
    m_fixed->horizontalHeader()->setSectionsClickable(false);
    m_fixed->horizontalHeader()->setStretchLastSection(false);
    m_fixed->setContextMenuPolicy(Qt::NoContextMenu);
    m_fixed->viewport()->installEventFilter(this);
    m_fixed->hide();
    // The two views scroll up and down as one.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_fixed->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(m_fixed->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
            &QScrollBar::setValue);
    // A fixed column the user widens widens the list's column beneath it too.
    connect(m_fixed->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                if (section < m_fixedColumns && horizontalHeader()->sectionSize(section) != size)
                    horizontalHeader()->resizeSection(section, size);
                placeFixed();
            });
    m_fixed->setModel(m_window);
    m_fixed->setSelectionModel(selectionModel());
    formatFixed();
}

void BrowseList::placeFixed()
{
    int width = 0;
    for (int i = 0; i < m_fixedColumns; ++i)
        width += horizontalHeader()->sectionSize(i);
    // Nothing to hold in place while the list shows its left edge, or when the fixed columns
    // fill the list.
    const bool needed =
        m_fixedColumns > 0 && width < viewport()->width() && horizontalScrollBar()->value() > 0;
    if (!needed) {
        if (m_fixed)
            m_fixed->hide();
        return;
    }
    if (!m_fixed)
        setUpFixed();
    m_fixed->show();
    const int header = horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0;
    m_fixed->horizontalHeader()->setVisible(header > 0);
    m_fixed->horizontalHeader()->setFixedHeight(qMax(header, 1));
    m_fixed->setGeometry(frameWidth(), frameWidth(), width, viewport()->height() + header);
    m_fixed->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void BrowseList::updateGeometries()
{
    QTableView::updateGeometries();
    syncBar();
    placeFixed();
}

void BrowseList::syncBar()
{
    const QScrollBar* inner = verticalScrollBar();
    const int rows = m_window->rowCount();
    // The rows the view fits in (its bar's page), counted as the view counts them.
    const int shown = rows - inner->maximum();
    const QSignalBlocker blocker(m_bar);
    m_bar->setRange(0, rows == 0 ? 0 : std::max(0, m_model->rowCount() - shown));
    m_bar->setPageStep(inner->pageStep());
    m_bar->setSingleStep(inner->singleStep());
    m_bar->setValue(m_window->first() + inner->value());
}

int BrowseList::topRow() const
{
    return m_window->first() + verticalScrollBar()->value();
}

void BrowseList::setTopRow(int row)
{
    // Rows that came since the view last laid out (a count the server sent late) are not yet in
    // its bar's range, nor then in the list's: it would stop the row short of where it was.
    executeDelayedItemsLayout();
    syncBar();
    m_bar->setValue(row);
    showTop(m_bar->value());
}

void BrowseList::showTop(int top)
{
    // The view's bar stays short of its end unless the window ends with the list: at its end the
    // view shows the last row whole and the top one cut.
    const int page = std::max(1, verticalScrollBar()->pageStep());
    const int end = m_window->first() + m_window->rowCount();
    if (top < m_window->first() || top + page > end ||
        (top + page == end && end < m_model->rowCount()))
        m_window->moveTo(top - (m_window->capacity() - page) / 2);
    verticalScrollBar()->setValue(top - m_window->first());
}

void BrowseList::reach(int row)
{
    const int margin = pageRows() + 2;
    const int first = m_window->first();
    const int end = first + m_window->rowCount();
    if (!m_window->holds(row) || (row - first < margin && first > 0) ||
        (end - row <= margin && end < m_model->rowCount()))
        m_window->moveTo(row - m_window->capacity() / 2);
}

void BrowseList::recentre()
{
    m_recentring = false;
    const int top = topRow();
    const int page = std::max(1, verticalScrollBar()->pageStep());
    m_window->moveTo(top - (m_window->capacity() - page) / 2);
}

void BrowseList::windowAboutToMove()
{
    m_moving = true;
    m_keptTop = topRow();
    if (currentIndex().isValid())
        m_currentColumn = currentIndex().column();
}

void BrowseList::windowMoved()
{
    // The rows are those of before in other places: the same rows stay at the top, current and
    // selected. The view lays the window out first, or its bar would still have the old range.
    executeDelayedItemsLayout();
    if (m_fixed)
        m_fixed->doItemsLayout();
    const int first = m_window->first();
    verticalScrollBar()->setValue(m_keptTop - first);
    m_current = std::min(m_current, m_model->rowCount() - 1);
    if (m_current >= 0 && m_window->holds(m_current)) {
        const bool autoScrolls = hasAutoScroll();
        setAutoScroll(false);
        selectionModel()->setCurrentIndex(m_window->index(m_current - first, m_currentColumn),
                                          QItemSelectionModel::ClearAndSelect |
                                              QItemSelectionModel::Rows);
        setAutoScroll(autoScrolls);
    }
    m_moving = false;
    syncBar();
}

void BrowseList::wheelEvent(QWheelEvent* event)
{
    // Up and down, the wheel turns the list's bar, which moves the window as it goes.
    if (std::abs(event->angleDelta().y()) >= std::abs(event->angleDelta().x()))
        QCoreApplication::sendEvent(m_bar, event);
    else
        QTableView::wheelEvent(event);
}

void BrowseList::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // Rows are moved to without scrolling sideways: the columns in view stay in view, and a
    // fixed column is always in view.
    const int x = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (index.column() == 0 || index.column() < m_fixedColumns)
        horizontalScrollBar()->setValue(x);
}

bool BrowseList::eventFilter(QObject* watched, QEvent* event)
{
    if (m_fixed && watched == m_fixed->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonDblClick: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QModelIndex i = m_fixed->indexAt(e->position().toPoint());
            if (i.isValid() && e->button() == Qt::LeftButton) {
                const int row = m_window->first() + i.row();
                setCurrentRow(row);
                Q_EMIT rowDoubleClicked(row);
                return true;
            }
            break;
        }
        case QEvent::Wheel:
            wheelEvent(static_cast<QWheelEvent*>(event));
            return true;
        case QEvent::MouseButtonPress:
            setFocus(Qt::MouseFocusReason);
            break;
        case QEvent::ContextMenu:
            Q_EMIT menuRequested(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        default:
            break;
        }
    }
    return QTableView::eventFilter(watched, event);
}

bool BrowseList::setFormat(const QString& format, QString* error)
{
    if (!m_model->setFormat(format, error))
        return false;
    const DialogUnits du(font());
    QHeaderView* header = horizontalHeader();
    bool headings = false;
    for (int i = 0; i < m_model->columns().size(); ++i) {
        const ListColumn& c = m_model->columns()[i];
        header->setSectionResizeMode(i,
                                     c.resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
        header->resizeSection(i, du.x(c.width));
        headings = headings || !c.heading.isEmpty();
    }
    header->setVisible(headings);
    m_fixedColumns = 0;
    while (m_fixedColumns < m_model->columns().size() && m_model->columns()[m_fixedColumns].fixed)
        ++m_fixedColumns;
    if (m_fixed)
        formatFixed();
    placeFixed();
    return true;
}

void BrowseList::formatFixed()
{
    QHeaderView* header = horizontalHeader();
    QHeaderView* fixedHeader = m_fixed->horizontalHeader();
    for (int i = 0; i < m_model->columns().size(); ++i) {
        m_fixed->setColumnHidden(i, i >= m_fixedColumns);
        if (i < m_fixedColumns) {
            fixedHeader->setSectionResizeMode(i, header->sectionResizeMode(i));
            fixedHeader->resizeSection(i, header->sectionSize(i));
        }
    }
}

void BrowseList::setLocator(Locator::Kind kind, const QString& field)
{
    m_locator = Locator(kind, field);
    if (!m_model->searchText().isEmpty()) {
        m_model->setSearch({}, {});
        setCurrentRow(0);
    }
    Q_EMIT locatorTextChanged({});
}

void BrowseList::clearLocator()
{
    if (m_locator.text().isEmpty())
        return;
    m_locator.clear();
    if (!m_model->searchText().isEmpty()) {
        m_model->setSearch({}, {});
        setCurrentRow(0);
    }
    Q_EMIT locatorTextChanged({});
}

void BrowseList::reload()
{
    reload(currentId());
}

void BrowseList::reload(qint64 id)
{
    const int before = currentRow();
    m_model->reload();
    int row = m_model->rowOfId(id);
    if (row < 0)
        row = before < 0 ? 0 : before;
    setCurrentRow(row);
    if (isEmpty())
        Q_EMIT currentRowChanged(-1);
}

void BrowseList::readAgainIfGone()
{
    if (currentRow() < 0)
        return;
    if (m_goneNotice)
        m_goneNotice();
    reload();
}

int BrowseList::currentRow() const
{
    return std::min(m_current, m_model->rowCount() - 1);
}

void BrowseList::setCurrentRow(int row)
{
    if (isEmpty())
        return;
    // Only a row past the first rows of a list still being counted waits for the count.
    const qint64 rows = row < m_model->rowCount() ? m_model->rowCount() : count();
    row = int(qBound(qint64(0), qint64(row), rows - 1));
    reach(row);
    const QModelIndex i = m_window->index(row - m_window->first(), 0);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect |
                                             QItemSelectionModel::Rows);
    scrollTo(i);
}

void BrowseList::locate(const QString& field, const QString& text)
{
    if (count() == 0)
        return;
    if (text.isEmpty()) {
        setCurrentRow(0);
        return;
    }
    const int row = m_model->locate(field, text);
    setCurrentRow(row < 0 ? int(count() - 1) : row);
}

int BrowseList::pageRows() const
{
    return qMax(1, viewport()->height() / qMax(1, verticalHeader()->defaultSectionSize()));
}

void BrowseList::applyLocator()
{
    switch (m_locator.kind()) {
    case Locator::Kind::None:
        return;
    case Locator::Kind::Step: {
        const int row = m_model->locate(m_locator.field(), m_locator.text());
        // Only a row that begins with the character is a match; otherwise the highlight stays.
        if (row >= 0 && Collation::fold(m_model->value(row, m_locator.field()).toString())
                            .startsWith(Collation::fold(m_locator.text())))
            setCurrentRow(row);
        break;
    }
    case Locator::Kind::Incremental:
        locate(m_locator.field(), m_locator.text());
        break;
    case Locator::Kind::Substring:
        m_model->setSearch(m_locator.field(), m_locator.text());
        setCurrentRow(0);
        if (count() == 0)
            Q_EMIT currentRowChanged(-1);
        break;
    }
    Q_EMIT locatorTextChanged(m_locator.kind() == Locator::Kind::Step ? QString()
                                                                      : m_locator.text());
}

void BrowseList::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (key == Qt::Key_Insert && mods == Qt::NoModifier) {
        Q_EMIT commandRequested(BrowseCommand::Insert);
        return;
    }
    if (key == Qt::Key_Delete && mods == Qt::NoModifier) {
        Q_EMIT commandRequested(BrowseCommand::Delete);
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::ControlModifier) {
        Q_EMIT commandRequested(BrowseCommand::Change);
        return;
    }
    // As in a list box: the first and the last row, not the first and the last column.
    if ((key == Qt::Key_Home || key == Qt::Key_End) &&
        (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
        if (key == Qt::Key_End)
            m_model->completeCount();
        setCurrentRow(key == Qt::Key_Home ? 0 : int(count() - 1));
        return;
    }
    // The view moves within its window: the window first holds a page on either side.
    if ((key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
         key == Qt::Key_PageDown) &&
        !isEmpty()) {
        if (currentRow() >= 0) {
            reach(currentRow());
            // A key goes on from the highlight, which comes into view first: at either end of
            // the list, where the key moves nothing, the view would stay where the bar was left.
            if (currentIndex().isValid())
                scrollTo(currentIndex());
        } else {
            m_window->moveTo(0);
        }
    }
    if (key == Qt::Key_Backspace && mods == Qt::NoModifier &&
        m_locator.kind() != Locator::Kind::None) {
        if (m_locator.backspace())
            applyLocator();
        return;
    }
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
        m_locator.kind() != Locator::Kind::None && m_locator.type(event->text())) {
        applyLocator();
        return;
    }
    QTableView::keyPressEvent(event);
}

void BrowseList::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex i = indexAt(event->position().toPoint());
    if (i.isValid() && event->button() == Qt::LeftButton) {
        const int row = m_window->first() + i.row();
        setCurrentRow(row);
        Q_EMIT rowDoubleClicked(row);
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void BrowseList::contextMenuEvent(QContextMenuEvent* event)
{
    Q_EMIT menuRequested(event->globalPos());
}

void BrowseList::keyboardSearch(const QString&)
{
    // The locators find rows; the view's own search would read every row of a long list.
}

void BrowseList::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (m_moving)
        return; // the same row in another place of the window
    m_current = current.isValid() ? m_window->first() + current.row() : -1;
    if (current.isValid())
        m_currentColumn = current.column();
    if (current.row() != previous.row() || !previous.isValid())
        Q_EMIT currentRowChanged(m_current);
}

} // namespace kenby
