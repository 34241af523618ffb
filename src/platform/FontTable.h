#pragma once

#include <QFont>
#include <QString>

namespace kenby::FontTable {

// The installed family that stands for a family the windows and reports name:
// "MS Sans Serif" and "Arial" → Liberation Sans, "Fixedsys" → DejaVu Sans Mono.
QString installedFamily(const QString& family);
// The style hint that goes with it, for a system without the installed family.
QFont::StyleHint styleHint(const QString& family);

} // namespace kenby::FontTable
