#pragma once

#include "TestSupport.h"
#include "shell/Main.h"

#include <QAction>
#include <QMenu>

namespace kenby::test {

// The frame over a test context, opened without its startup windows (the reminder lists, the
// names browse and the splash), which each test that wants them starts itself.
class OpenedFrame final : public Main {
public:
    explicit OpenedFrame(TestContext& t)
        : Main(t.ctx())
    {
        setStartupProcedures({});
        open();
    }
};

// The menu command of that text among the actions and their submenus, or null.
inline QAction* findAction(const QList<QAction*>& actions, const QString& text)
{
    for (QAction* action : actions) {
        if (action->text() == text)
            return action;
        if (QMenu* sub = action->menu())
            if (QAction* found = findAction(sub->actions(), text))
                return found;
    }
    return nullptr;
}

} // namespace kenby::test
