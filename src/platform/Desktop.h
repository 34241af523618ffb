#pragma once

namespace kenby::Desktop {

// The desktop-wide "show window contents while dragging" switch. This desktop leaves that choice
// to the user and the window manager, so the program reads it as off and never changes it.
bool dragShowsContents();
void setDragShowsContents(bool on);

} // namespace kenby::Desktop
