#pragma once

#include "data/Records.h"
#include "widgets/BrowseWindow.h"

#include <functional>

class QLabel;
class QTimer;

namespace kenby {

struct RowColours;

// The people due for a call: every next-call date up to three days ahead, overdue ones included,
// coloured by urgency, with the highlighted call's purpose below. It reads itself again every
// ten seconds; the name form, reached by the list's change keys, records the call or moves it.
class CallList final : public BrowseWindow {
    Q_OBJECT
public:
    // The name form; tests put a scripted one in its place.
    using FormCall = std::function<Response(AppContext& ctx, Request request, People& buffer,
                                            QWidget* parent, bool keepBuffer)>;
    FormCall formCall;

    static constexpr int kRefreshMs = 10000;

    explicit CallList(AppContext& ctx, QWidget* parent = nullptr);

    // The last next-call date listed on a given day (VarCallEnd).
    static Date callEnd(Date today);
    // The Next Call column's colours: green ahead, the list's own today, red when overdue.
    static RowColours colours(Date nextCall, Date today);

    Date varCallEnd() const { return m_callEnd; }
    qint64 callCount() const { return list()->count(); }
    QTimer* timer() const { return m_timer; }

    // Reads the list again for the day as it is now (the timer does it every ten seconds).
    void refresh();
    // The change action: the name form for the highlighted person.
    void change();

private:
    void read(qint64 currentId);
    void updatePurpose();

    QTimer* m_timer;
    QLabel* m_count = nullptr;
    QLabel* m_purpose = nullptr;
    Date m_callEnd = 0;
    bool m_busy = false;
};

} // namespace kenby
