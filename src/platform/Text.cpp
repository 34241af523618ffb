#include "platform/Text.h"

namespace kenby {

QString fitText(const QString& value, int width)
{
    qsizetype end = qMin<qsizetype>(value.size(), width);
    while (end > 0 && value.at(end - 1) == QLatin1Char(' '))
        --end;
    return end == value.size() ? value : value.left(end);
}

} // namespace kenby
