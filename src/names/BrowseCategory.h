#pragma once

#include "data/Records.h"
#include "widgets/BrowseWindow.h"

namespace kenby {

// The categories: listed, added, changed and deleted (through hidden buttons reached by the
// list's keys), or picked from when called to select.
class BrowseCategory final : public BrowseWindow {
    Q_OBJECT
public:
    // Request::Select shows the select button; anything else maintains the list.
    explicit BrowseCategory(AppContext& ctx, Request request = Request::None,
                            QWidget* parent = nullptr);

    // Lets the user pick a category, starting at the buffer's one. On Completed the buffer holds
    // the chosen category; on Cancelled it is left alone.
    static Response select(AppContext& ctx, Category& buffer, QWidget* parent = nullptr);
    // Whether a category of that name (as a field holds it: trailing spaces cut) exists; the
    // check before a name typed in by the user is looked up.
    static bool exists(AppContext& ctx, const QString& name);

private:
    void update(Request request);
};

} // namespace kenby
