#pragma once

namespace kenby::Resources {

// Brings in the program's pictures, icons and help pages: they live in a static library, so the
// first window that needs them names them once. Safe to call any number of times.
void init();

} // namespace kenby::Resources
