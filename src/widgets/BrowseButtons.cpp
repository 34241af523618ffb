/*
 * Routes list keys, double-clicks and menu entries through press(), which clicks the bound button,
 * so the button's enabled state is the one gate for them. The click then runs the action stored in
 * the binding. Changes to a binding, a permission, the selecting mode or the list's row count lead
 * to refresh(), which recomputes the buttons and signals a change.
 */
#include "widgets/BrowseButtons.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace kenby {

BrowseButtons::BrowseButtons(BrowseList* list)
    : QObject(list)
    , m_list(list)
{
    connect(list, &BrowseList::commandRequested, this, &BrowseButtons::press);
    // The mode is read at the time of the double-click, so setSelecting() needs no reconnecting.
    connect(list, &BrowseList::rowDoubleClicked, this,
            [this] { press(m_selecting ? BrowseCommand::Select : BrowseCommand::Change); });
    connect(list, &BrowseList::countChanged, this, &BrowseButtons::refresh);
    connect(list, &BrowseList::menuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = createMenu(m_list);
        // An empty menu would never be shown or closed, so it is deleted here. A filled one
        // deletes itself on closing, as popup() returns at once.
        if (menu->isEmpty()) {
            delete menu;
            return;
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(pos);
    });
}

void BrowseButtons::bind(BrowseCommand command, QPushButton* button, std::function<void()> action)
{
    Binding& b = at(command);
    // Cuts the old button loose; binding the same button again would otherwise run the action
    // twice per click. The allowed flag is left alone, so setAllowed() may come before bind().
    if (b.button)
        disconnect(b.button, nullptr, this, nullptr);
    b.button = button;
    b.action = std::move(action);
    if (button) {
        // Enter belongs to the default button alone, never to the one that has the focus.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, command] {
            if (const auto& act = at(command).action)
                act();
        });
    }
    refresh();
}

QPushButton* BrowseButtons::button(BrowseCommand command) const
{
    return at(command).button;
}

void BrowseButtons::setAllowed(BrowseCommand command, bool allowed)
{
    at(command).allowed = allowed;
    refresh();
}

void BrowseButtons::setSelecting(bool selecting)
{
    m_selecting = selecting;
    refresh();
}

bool BrowseButtons::isEnabled(BrowseCommand command) const
{
    const Binding& b = at(command);
    return b.button && b.button->isEnabled();
}

bool BrowseButtons::press(BrowseCommand command)
{
    if (!isEnabled(command))
        return false;
    at(command).button->click();
    return true;
}

void BrowseButtons::addMenuAction(QAction* action)
{
    m_menuExtras.append(action);
}

void BrowseButtons::addMenuSeparator()
{
    m_menuExtras.append(nullptr);
}

QMenu* BrowseButtons::createMenu(QWidget* parent)
{
    // Text and enabled state are copied now, so the menu is a snapshot. Triggering still goes
    // through press(), which checks the button again.
    auto* menu = new QMenu(parent);
    for (BrowseCommand c : {BrowseCommand::Insert, BrowseCommand::Change, BrowseCommand::Delete}) {
        const Binding& b = at(c);
        if (!b.button)
            continue;
        QAction* a = menu->addAction(b.button->text());
        a->setEnabled(b.button->isEnabled());
        connect(a, &QAction::triggered, this, [this, c] { press(c); });
    }
    for (QAction* extra : m_menuExtras) {
        if (extra)
            menu->addAction(extra);
        else
            menu->addSeparator();
    }
    return menu;
}

void BrowseButtons::refresh()
{
    const bool rows = !m_list->isEmpty();
    bool changed = false;
    // Compares before setting, so a refresh that alters nothing emits no signal and one that
    // alters several buttons emits a single one.
    auto apply = [&changed](QPushButton* button, bool enabled) {
        if (button && button->isEnabled() != enabled) {
            button->setEnabled(enabled);
            changed = true;
        }
    };
    apply(at(BrowseCommand::Insert).button, at(BrowseCommand::Insert).allowed);
    apply(at(BrowseCommand::Change).button, rows && at(BrowseCommand::Change).allowed);
    apply(at(BrowseCommand::Delete).button, rows && at(BrowseCommand::Delete).allowed);
    // Visibility and default status follow the mode alone and do not count as a change of state.
    if (QPushButton* select = at(BrowseCommand::Select).button) {
        select->setVisible(m_selecting);
        select->setDefault(m_selecting);
        apply(select, m_selecting && rows && at(BrowseCommand::Select).allowed);
    }
    if (changed)
        Q_EMIT stateChanged();
}

} // namespace kenby
