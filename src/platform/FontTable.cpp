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

QStringList installedFamilies(const QString& family)
{
    // Liberation and DejaVu have no ideographs or kana; naming the fallback keeps such text from
    // printing as empty boxes whatever the system would pick.
    return {installedFamily(family), isFixed(family) ? QStringLiteral("WenQuanYi Micro Hei Mono")
                                                     : QStringLiteral("WenQuanYi Micro Hei")};
}

QFont::StyleHint styleHint(const QString& family)
{
    return isFixed(family) ? QFont::Monospace : QFont::SansSerif;
}

} // namespace kenby::FontTable
