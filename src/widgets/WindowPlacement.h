#pragma once

#include <QRect>
#include <QString>

class QWidget;

namespace kenby {

class ProfileFile;

// A window's last position and size, under its procedure's section of the settings file
// ("Maximize", "XPos", "YPos", "Width", "Height").
namespace WindowPlacement {

// Applies whatever is stored. `window` is the widget that is placed: the top-level window, or
// the child window's frame (QMdiSubWindow) inside the frame. A stored rectangle that would leave
// the window out of reach (no strip of its caption on the screen, or in the frame's workspace)
// is pulled back inside; a stored size is never below the window's minimum. Values that fit are
// applied as they are.
void restore(QWidget* window, const ProfileFile& ini, const QString& section);
// The rectangle moved just enough for its caption to be within the area, or as it is.
QRect reachable(const QRect& wanted, const QRect& area);
// The rectangle moved just enough to lie wholly within the area (its top left kept inside
// where it is larger than the area).
QRect inside(const QRect& wanted, const QRect& area);
// "Maximize" always; "XPos"/"YPos" unless maximized; "Width"/"Height" only when it is also
// resizable. Nothing for a window closed while minimized.
void save(const QWidget* window, ProfileFile& ini, const QString& section, bool resizable);

} // namespace WindowPlacement

} // namespace kenby
