#pragma once

namespace kenby {

class ProfileFile;
struct Globals;

// The settings values of Kenby.INI and the globals they are loaded into.
namespace Settings {

// Before the frame opens: the two label nudges (absent or not a number: 0).
void loadPreserved(const ProfileFile& ini, Globals& globals);
// When the frame opens: the six keys of "Preferences" and "AutoBackup"; each of the four switches
// that is empty is set to "On" and written at once.
void load(ProfileFile& ini, Globals& globals);
// After the frame has closed: the label nudges back to "Preserved".
bool savePreserved(ProfileFile& ini, const Globals& globals);

} // namespace Settings

} // namespace kenby
