/*
 * Shortens text to a width in UTF-16 units without splitting a visible character. cutText() and
 * fitText() both take their cut from characterBoundary(); fitText() also drops trailing spaces.
 */
#include "platform/Text.h"

#include <QTextBoundaryFinder>

namespace kenby {

qsizetype characterBoundary(const QString& value, qsizetype end)
{
    if (end <= 0)
        return 0;
    if (end >= value.size())
        return value.size();
    // Most cuts fall between two plain letters: only a cut beside a surrogate, a combining mark
    // or a joiner needs the full rules.
    const QChar before = value.at(end - 1);
    const QChar after = value.at(end);
    if (!before.isSurrogate() && !after.isSurrogate() && !after.isMark() &&
        before.unicode() != 0x200D && after.unicode() != 0x200D)
        return end;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, value);
    finder.setPosition(end);
    if (finder.isAtBoundary())
        return end;
    // For "e" plus a combining accent and end 1, the cut falls inside the character and moves back
    // to 0, leaving nothing.
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? 0 : previous;
}

QString cutText(const QString& value, int width)
{
    if (value.size() <= width)
        return value;
    return value.left(characterBoundary(value, width));
}

QString withoutTrailingSpaces(const QString& value)
{
    qsizetype end = value.size();
    while (end > 0 && value.at(end - 1) == QLatin1Char(' '))
        --end;
    return end == value.size() ? value : value.left(end);
}

QString fitText(const QString& value, int width)
{
    qsizetype end = value.size();
    if (end > width)
        end = characterBoundary(value, width);
    // Trimming follows the cut, which can expose new trailing spaces: "ab cd" at width 3 becomes
    // "ab ", then "ab".
    while (end > 0 && value.at(end - 1) == QLatin1Char(' '))
        --end;
    return end == value.size() ? value : value.left(end);
}

} // namespace kenby
