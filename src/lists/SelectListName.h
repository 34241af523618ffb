#pragma once

#include "data/Records.h"
#include "widgets/BrowseWindow.h"

namespace kenby {

// The pick list of mailing lists, for the reports and the export that work on one list.
class SelectListName final : public BrowseWindow {
    Q_OBJECT
public:
    explicit SelectListName(AppContext& ctx, QWidget* parent = nullptr);

    // Lets the user pick a mailing list, the list starting at the buffer's one when it names one.
    // On Completed the buffer holds the chosen list; on Cancelled it is left alone.
    static Response select(AppContext& ctx, List& buffer, QWidget* parent = nullptr);
};

} // namespace kenby
