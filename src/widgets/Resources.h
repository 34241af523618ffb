#pragma once

#include <QIcon>
#include <QString>

namespace kenby::Resources {

// Brings in the program's pictures, icons and help pages: they live in a static library, so the
// first window that needs them names them once. Safe to call any number of times.
void init();

// The program's icon of that name ("printer", "calendar") at every size drawn for it; a null
// icon for a name that has none.
QIcon icon(const QString& name);

} // namespace kenby::Resources
