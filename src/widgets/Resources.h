#pragma once

class QIcon;
class QString;

namespace kenby::Resources {

// Brings in the program's pictures, icons and help pages: they live in a static library, so the
// first window that needs them names them once. Safe to call any number of times.
void init();

// One of the program's icons by its name ("phone", "face"), at every size it is drawn in.
QIcon icon(const QString& name);

} // namespace kenby::Resources
