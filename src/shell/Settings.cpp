/*
 * Moves values between the settings file and the globals in stages: the nudges are read before the
 * frame opens and written after it closes, the other values are read as it opens.
 */
#include "shell/Settings.h"

#include "context/Globals.h"
#include "platform/ProfileFile.h"

namespace kenby::Settings {

namespace {

const QString kPreferences = QStringLiteral("Preferences");
const QString kAutoBackup = QStringLiteral("AutoBackup");
const QString kPreserved = QStringLiteral("Preserved");

// The clamp comes before the cast, so the result always fits qint16: a stored 40000 gives 2000
// instead of wrapping to a negative number, and -5000 gives -1000.
qint16 nudge(const ProfileFile& ini, const QString& key)
{
    return qint16(qBound(-1000, ini.readInt(kPreserved, key, 0), 2000));
}

template <int N>
void switchOn(ProfileFile& ini, const QString& section, const QString& key, Text<N>& value)
{
    // An empty value becomes "On" in both the global and the file; other text, "Off" included, is
    // kept.
    value = ini.read(section, key);
    if (value.isEmpty()) {
        value = QStringLiteral("On");
        ini.write(section, key, value);
    }
}

} // namespace

void loadPreserved(const ProfileFile& ini, Globals& g)
{
    g.VarHorizRpt1 = nudge(ini, QStringLiteral("VarHorizRpt1"));
    g.VarVertRpt1 = nudge(ini, QStringLiteral("VarVertRpt1"));
}

void load(ProfileFile& ini, Globals& g)
{
    g.GloDefaultCategory = ini.read(kPreferences, QStringLiteral("Category"));
    g.LastBackup = ini.readInt(kAutoBackup, QStringLiteral("DateofNextBKUP"), 0);
    switchOn(ini, kPreferences, QStringLiteral("ActivateBirthdays"), g.GloActivateBirthdays);
    switchOn(ini, kPreferences, QStringLiteral("ActivateAnniversaries"),
             g.GloActivateAnniversaries);
    switchOn(ini, kPreferences, QStringLiteral("ActivateEmail"), g.GlobalEmailOn);
    switchOn(ini, kAutoBackup, QStringLiteral("Enable30D_BKUP"), g.EnableBKUP);
}

bool savePreserved(ProfileFile& ini, const Globals& g)
{
    const bool h =
        ini.write(kPreserved, QStringLiteral("VarHorizRpt1"), QString::number(g.VarHorizRpt1));
    const bool v =
        ini.write(kPreserved, QStringLiteral("VarVertRpt1"), QString::number(g.VarVertRpt1));
    // Joined only after both writes have run: a failed first write does not keep the second from
    // being tried.
    return h && v;
}

} // namespace kenby::Settings
