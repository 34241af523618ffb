#pragma once

#include <QString>

namespace kenby {

// A value that has no field of its own, as the general notes keep it: "Nickname: Bob".
inline QString noteLine(const QString& label, const QString& value)
{
    return label + QStringLiteral(": ") + value;
}

} // namespace kenby
