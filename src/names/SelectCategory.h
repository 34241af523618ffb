#pragma once

#include "data/Records.h"
#include "widgets/BrowseWindow.h"

namespace kenby {

// A pick-only list of the categories.
class SelectCategory final : public BrowseWindow {
    Q_OBJECT
public:
    explicit SelectCategory(AppContext& ctx, QWidget* parent = nullptr);

    // Lets the user pick a category, the list starting at the first one at or after start. On
    // Completed the buffer holds the chosen category; on Cancelled it is left alone.
    static Response select(AppContext& ctx, Category& buffer, const QString& start = {},
                           QWidget* parent = nullptr);
};

} // namespace kenby
