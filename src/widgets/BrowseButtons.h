#pragma once

#include "widgets/BrowseList.h"

#include <QList>
#include <QObject>

#include <array>
#include <functional>

class QAction;
class QMenu;
class QPushButton;

namespace kenby {

// Ties a list's insert, change, delete and select buttons to what they do, and keeps their state:
// change, delete and select are disabled while the list is empty; the select button is shown,
// and is the default button (Enter), only when the list was called to select; otherwise it is
// hidden and disabled. A button may be hidden and still be pressed by its key. The list's keys
// and double-click, its right-click menu and the frame's toolbar all press the buttons through
// press(), which does nothing while the button is disabled.
class BrowseButtons final : public QObject {
    Q_OBJECT
public:
    explicit BrowseButtons(BrowseList* list);

    // The button that carries a command, and what pressing it does.
    void bind(BrowseCommand command, QPushButton* button, std::function<void()> action);
    QPushButton* button(BrowseCommand command) const;
    // A command that is switched off for good (a list in view mode, a call list without insert):
    // its button stays disabled whatever the list holds.
    void setAllowed(BrowseCommand command, bool allowed);
    // Called to select: shows the select button and makes it the default one.
    void setSelecting(bool selecting);
    bool selecting() const { return m_selecting; }

    bool isEnabled(BrowseCommand command) const;
    // Presses the command's button; false when it is not bound or disabled.
    bool press(BrowseCommand command);

    // Entries the right-click menu shows after insert, change and delete.
    void addMenuAction(QAction* action);
    void addMenuSeparator();
    // The menu as it would show now (for the list's right-click); the caller owns it.
    QMenu* createMenu(QWidget* parent);

    // Sets the buttons' state from the list.
    void refresh();

Q_SIGNALS:
    // The enabled state of a command changed.
    void stateChanged();

private:
    struct Binding {
        QPushButton* button = nullptr;
        std::function<void()> action;
        bool allowed = true;
    };
    Binding& at(BrowseCommand c) { return m_bindings[size_t(c)]; }
    const Binding& at(BrowseCommand c) const { return m_bindings[size_t(c)]; }

    BrowseList* m_list;
    std::array<Binding, 4> m_bindings;
    bool m_selecting = false;
    QList<QAction*> m_menuExtras; // nullptr stands for a separator
};

} // namespace kenby
