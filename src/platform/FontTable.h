#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace kenby::FontTable {

// The installed family that stands for a family the windows and reports name:
// "MS Sans Serif" and "Arial" → Liberation Sans, "Fixedsys" → DejaVu Sans Mono.
QString installedFamily(const QString& family);
// The installed family first, then the families that carry what it lacks (Chinese, Japanese and
// Korean), so a report prints such names in a known font wherever it runs.
QStringList installedFamilies(const QString& family);
// The style hint that goes with it, for a system without the installed family.
QFont::StyleHint styleHint(const QString& family);

} // namespace kenby::FontTable
