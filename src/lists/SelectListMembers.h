#pragma once

#include "data/Records.h"
#include "widgets/BrowseWindow.h"

class QLineEdit;

namespace kenby {

// The pick list of every person, in last-name order, from which a member of a mailing list is
// chosen; typing looks a last name up.
class SelectListMembers final : public BrowseWindow {
    Q_OBJECT
public:
    explicit SelectListMembers(AppContext& ctx, QWidget* parent = nullptr);

    QLineEdit* lookup() const { return m_lookup; }

    // Lets the user pick a person, the list starting at the buffer's one (or the first at its last
    // name). On Completed the buffer holds the chosen person; on Cancelled it is left alone.
    static Response select(AppContext& ctx, People& buffer, QWidget* parent = nullptr);

private:
    QLineEdit* m_lookup;
};

} // namespace kenby
