#pragma once

#include "data/Records.h"
#include "widgets/BrowseWindow.h"

class QLineEdit;

namespace kenby {

// "Select a Company": every person in company-name order, from which the company whose name is to
// change is picked; typing looks a company name up.
class BrowseCoNames final : public BrowseWindow {
    Q_OBJECT
public:
    explicit BrowseCoNames(AppContext& ctx, QWidget* parent = nullptr);

    QLineEdit* locatorText() const { return m_locator; }

    // Lets the user pick a person, the list starting at the buffer's company. On Completed the
    // buffer holds the chosen person; on Cancelled it is left alone.
    static Response select(AppContext& ctx, People& buffer, QWidget* parent = nullptr);

private:
    QLineEdit* m_locator;
};

} // namespace kenby
