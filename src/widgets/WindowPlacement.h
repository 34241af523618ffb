#pragma once

#include <QString>

class QWidget;

namespace kenby {

class ProfileFile;

// A window's last position and size, under its procedure's section of the settings file
// ("Maximize", "XPos", "YPos", "Width", "Height").
namespace WindowPlacement {

// Applies whatever is stored. `window` is the widget that is placed: the top-level window, or
// the child window's frame (QMdiSubWindow) inside the frame.
void restore(QWidget* window, const ProfileFile& ini, const QString& section);
// "Maximize" always; "XPos"/"YPos" unless maximized; "Width"/"Height" only when it is also
// resizable. Nothing for a window closed while minimized.
void save(const QWidget* window, ProfileFile& ini, const QString& section, bool resizable);

} // namespace WindowPlacement

} // namespace kenby
