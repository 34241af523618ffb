#pragma once

#include "platform/DateTime.h"
#include "platform/Text.h"

namespace kenby {

// Values shared by every window for the whole run; each is written by the window that owns it.
struct Globals {
    // Settings (loaded when the frame opens).
    Text<25> GloDefaultCategory;
    Text<5> GloActivateBirthdays;
    Text<5> GloActivateAnniversaries;
    Text<20> GlobalEmailOn;
    Text<5> EnableBKUP;
    Date LastBackup = 0; // the date of the next backup, not of the last one
    qint16 VarHorizRpt1 = 0;
    qint16 VarVertRpt1 = 0;

    // Reminder state.
    Text<3> GloAlarmShowing = "No";
    qint32 GloBDaySnooze = 0;
    qint32 GloAnnivSnooze = 0;
    qint32 GloBDayMinimize = 0; // 1: the user keeps the window minimized
    qint32 GloAnnivMinimize = 0;

    // Selections handed to reports and the mass change.
    qint32 VarReptRecord = 0;
    Text<25> ListNameVar1;
    Text<25> VarCategory1;
    Text<25> CategoryVar1;
    Text<25> MailingListVar1;
    Text<40> GloMassChangeComp;
    Text<40> GlobalMassChangeValue; // the new company name

    // Switches read as the settings intend: reminders and e-mail are off only when exactly "Off";
    // the backup is on only when exactly "On".
    bool birthdaysOn() const { return GloActivateBirthdays != "Off"; }
    bool anniversariesOn() const { return GloActivateAnniversaries != "Off"; }
    bool emailOn() const { return GlobalEmailOn != "Off"; }
    bool backupOn() const { return EnableBKUP == "On"; }
};

} // namespace kenby
