#include "widgets/BrowseWindow.h"

#include "context/AppContext.h"
#include "platform/StandardMessages.h"
#include "widgets/DialogUnits.h"
#include "widgets/ListNudge.h"
#include "widgets/WindowPlacement.h"

#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>

namespace kenby {

BrowseWindow::BrowseWindow(AppContext& ctx, const QString& procedure, Request request,
                           QWidget* parent)
    : QDialog(parent)
    , m_ctx(ctx)
    , m_procedure(procedure)
    , m_section(procedure)
    , m_request(request)
    , m_list(new BrowseList(ctx.db, this))
    , m_buttons(new BrowseButtons(m_list))
{
    setFont(Fonts::standard());
    m_list->setObjectName(QStringLiteral("Browse:1"));
    m_buttons->setSelecting(selecting());
    connect(m_buttons, &BrowseButtons::stateChanged, this, &BrowseWindow::announce);
    connect(m_list, &BrowseList::countChanged, this, [this](qint64 n) {
        // The record buttons of the frame follow whether there are rows to move through.
        if (m_hadRows != (n > 0)) {
            m_hadRows = n > 0;
            announce();
        }
    });
    setDialogSize(m_units.width(), m_units.height());
    m_list->setGoneNotice(
        [&ctx] { ctx.prompter.ask(StandardMessages::changedByAnotherStation()); });
    // Another station's changes show without waiting for the window to be activated, and
    // without moving the rows the user is looking at.
    if (ctx.db.isPostgres()) {
        new ListNudge(this, ctx.db, [this] {
            const int top = m_list->topRow();
            m_list->reload();
            // The rows below the first come with the count, which a server may send later: they
            // must be there before the position is given back, or it stops at the first rows.
            m_list->count();
            m_list->setTopRow(top);
        });
    }
}

QPushButton* BrowseWindow::addCommandButton(BrowseCommand command, const QString& objectName,
                                            const QString& text, std::function<void()> action,
                                            bool visible)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(objectName);
    b->setVisible(visible);
    m_buttons->bind(command, b, std::move(action));
    return b;
}

Response BrowseWindow::run()
{
    exec();
    return m_response;
}

void BrowseWindow::selectCurrent()
{
    const qint64 id = m_list->currentId();
    if (!id)
        return;
    m_selectedId = id;
    m_response = Response::Completed;
    accept();
}

void BrowseWindow::closeWindow()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        reject();
}

void BrowseWindow::setDialogSize(int width, int height, bool resizable)
{
    m_units = {width, height};
    m_resizable = resizable;
    const QSize size = DialogUnits(font()).size(width, height);
    if (resizable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(size);
    } else {
        setFixedSize(size);
    }
}

QSize BrowseWindow::sizeHint() const
{
    return DialogUnits(font()).size(m_units.width(), m_units.height());
}

ToolbarActions BrowseWindow::toolbarActions() const
{
    ToolbarActions a;
    if (m_list->count() > 0)
        a |= ToolbarAction::First | ToolbarAction::PriorPage | ToolbarAction::Prior |
             ToolbarAction::Next | ToolbarAction::NextPage | ToolbarAction::Last;
    if (m_buttons->isEnabled(BrowseCommand::Select))
        a |= ToolbarAction::Select;
    if (m_buttons->isEnabled(BrowseCommand::Insert))
        a |= ToolbarAction::Insert;
    if (m_buttons->isEnabled(BrowseCommand::Change))
        a |= ToolbarAction::Change;
    if (m_buttons->isEnabled(BrowseCommand::Delete))
        a |= ToolbarAction::Delete;
    return a;
}

void BrowseWindow::toolbarAction(ToolbarAction action)
{
    const int row = m_list->currentRow();
    switch (action) {
    case ToolbarAction::First:
        m_list->setCurrentRow(0);
        break;
    case ToolbarAction::PriorPage:
        m_list->setCurrentRow(row - m_list->pageRows());
        break;
    case ToolbarAction::Prior:
        m_list->setCurrentRow(row - 1);
        break;
    case ToolbarAction::Next:
        m_list->setCurrentRow(row + 1);
        break;
    case ToolbarAction::NextPage:
        m_list->setCurrentRow(row + m_list->pageRows());
        break;
    case ToolbarAction::Last:
        m_list->browseModel()->completeCount();
        m_list->setCurrentRow(int(m_list->count() - 1));
        break;
    case ToolbarAction::Select:
        m_buttons->press(BrowseCommand::Select);
        break;
    case ToolbarAction::Insert:
        m_buttons->press(BrowseCommand::Insert);
        break;
    case ToolbarAction::Change:
        m_buttons->press(BrowseCommand::Change);
        break;
    case ToolbarAction::Delete:
        m_buttons->press(BrowseCommand::Delete);
        break;
    default:
        break;
    }
}

void BrowseWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_finishing = false;
    if (!m_placed) {
        m_placed = true;
        // Inside the frame, the child window keeps the placement.
        if (!qobject_cast<QMdiSubWindow*>(parentWidget()))
            WindowPlacement::restore(this, m_ctx.ini, m_section);
        m_list->setFocus();
    }
}

void BrowseWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape cancels a selection list called modally; a list window of its own stays open with
    // its search, as the frame's other child windows do.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !isModal()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void BrowseWindow::done(int result)
{
    if (m_finishing) {
        QDialog::done(result);
        return;
    }
    m_finishing = true;
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (m_placed && !sub)
        WindowPlacement::save(this, m_ctx.ini, m_section, m_resizable);
    QDialog::done(result);
    // A child window of the frame closes its frame too, rather than leaving it empty.
    if (sub)
        sub->close();
}

void BrowseWindow::announce()
{
    ToolbarHub::notifyChanged(this);
}

} // namespace kenby
