#pragma once

#include <QFlags>
#include <QObject>

class QWidget;

namespace kenby {

// The frame's record buttons, handed on to the active child window.
enum class ToolbarAction {
    First = 0x1,
    PriorPage = 0x2,
    Prior = 0x4,
    Locate = 0x8,
    Next = 0x10,
    NextPage = 0x20,
    Last = 0x40,
    Select = 0x80,
    Insert = 0x100,
    Change = 0x200,
    Delete = 0x400,
    History = 0x800,
    Help = 0x1000,
};
Q_DECLARE_FLAGS(ToolbarActions, ToolbarAction)
Q_DECLARE_OPERATORS_FOR_FLAGS(ToolbarActions)

// A child window that works with the frame's record buttons: it says which ones it supports now
// and acts on the one pressed. The frame asks when a child becomes active, and again whenever the
// child announces a change through ToolbarHub (its list filled or emptied, say).
class ToolbarClient {
public:
    virtual ~ToolbarClient() = default;
    virtual ToolbarActions toolbarActions() const = 0;
    virtual void toolbarAction(ToolbarAction action) = 0;
};

class ToolbarHub : public QObject {
    Q_OBJECT
public:
    static ToolbarHub& instance();
    // Called by a client whose supported buttons changed; `window` is the client's widget.
    static void notifyChanged(QWidget* window) { Q_EMIT instance().changed(window); }

Q_SIGNALS:
    void changed(QWidget* window);
};

} // namespace kenby
