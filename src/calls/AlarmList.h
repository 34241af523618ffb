#pragma once

#include "calls/AlarmRules.h"
#include "widgets/BrowseWindow.h"

#include <QPoint>

class QLabel;
class QTimer;

namespace kenby {

// What tells the birthday window and the anniversary window apart.
struct AlarmDesign {
    const char* procedure;      // "BirthdayList"
    const char* caption;        // "Birthday List"
    const char* dayOfYearField; // "BDayDayOfYear"
    const char* dateField;      // "Birthday"
    const char* format;         // the list's column format
    QPoint position;            // in the frame, in dialog units, until one is stored
    int timerHundredths;
    const char* listStatus;
    const char* listTip;
    const char* countName; // "BDayCount"
    const char* countStatus;
    const char* countTip;
    const char* reminderCaption;
    const char* reminderText;
    const char* closeText;
    AlarmSwitches switches;
};

// The two configurations, each beside the procedure it starts (BirthdayList, AnniversaryList).
const AlarmDesign& birthdayDesign();
const AlarmDesign& anniversaryDesign();

// A reminder window: the people whose birthday (anniversary) falls from three days back to six
// ahead, with a reminder message at its timer's ticks until the user acknowledges it for the
// day. It hides while it has nothing to show or its reminder is switched off, and cannot be
// closed: a close brings a new copy at once (minimized when the user asks so). The rules are
// AlarmState's; the window reads the list, shows, hides and asks.
class AlarmList : public BrowseWindow {
    Q_OBJECT
public:
    AlarmList(AppContext& ctx, const AlarmDesign& design, QWidget* parent = nullptr);

    const AlarmDesign& design() const { return m_design; }
    const AlarmState& state() const { return m_state; }
    const AlarmBounds& bounds() const { return m_bounds; }
    qint64 listed() const { return list()->count(); }
    QTimer* timer() const { return m_timer; }
    // Whether the window is off the screen (hidden, not minimized).
    bool isOffScreen() const;
    bool isMinimizedWindow() const;

    // One timer tick.
    void tick();

    // The face the window and its reminder show.
    static QString facePicture();

    // The reminder message's buttons, as the prompter answers them.
    enum ReminderButton { ReminderOk = 1, ReminderSnooze = 2 };
    enum CloseButton { CloseOk = 1, CloseMinimize = 2 };

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void read();
    void remind();
    void apply(AlarmState::Show show);
    QWidget* frameWidget();
    void showWindow();
    void hideWindow();
    void restoreWindow();

    const AlarmDesign& m_design;
    AlarmState m_state;
    AlarmBounds m_bounds;
    QTimer* m_timer;
    QLabel* m_count = nullptr;
    bool m_minimized = false; // to be minimized when next shown
    bool m_reminding = false; // the reminder is on screen: the ticks wait
};

} // namespace kenby
