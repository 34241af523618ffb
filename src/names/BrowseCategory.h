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

private:
    void update(Request request);
};

} // namespace kenby
