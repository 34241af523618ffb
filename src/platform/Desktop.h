#pragma once

#include <QString>
#include <QUrl>

namespace kenby::Desktop {

// The mailto: link the default mail program is handed for an e-mail address (trailing spaces
// cut). Built as parts, never by pasting text together, the address is only ever the recipient:
// nothing in it ('?', '&', '#', another scheme) can add a subject or body or change the link's
// kind.
QUrl mailtoUrl(const QString& address);

// The desktop-wide "show window contents while dragging" switch. This desktop leaves that choice
// to the user and the window manager, so the program reads it as off and never changes it.
bool dragShowsContents();
void setDragShowsContents(bool on);

} // namespace kenby::Desktop
