#include "platform/FontTable.h"

namespace kenby::FontTable {

namespace {

bool isFixed(const QString& family)
{
    return family.compare(QLatin1String("Fixedsys"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString installedFamily(const QString& family)
{
    return isFixed(family) ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("Liberation Sans");
}

QFont::StyleHint styleHint(const QString& family)
{
    return isFixed(family) ? QFont::Monospace : QFont::SansSerif;
}

} // namespace kenby::FontTable
