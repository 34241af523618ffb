/*
 * Converts dialog units to pixels and back, with two base sizes measured from a font at
 * construction. Going to pixels multiplies and rounds to nearest; going back divides and
 * truncates. The bases do not follow a later font change, which needs a new DialogUnits.
 */
#include "widgets/DialogUnits.h"

#include "platform/FontTable.h"

#include <QFontMetricsF>
#include <QList>
#include <QWidget>

namespace kenby {

DialogUnits::DialogUnits(const QFont& font)
{
    // Measuring the letters shapes them each time; a window asks for the same few fonts again
    // and again while it is built and painted.
    struct Measured {
        QFont font;
        double x;
        double y;
    };
    // One list per thread, so no lock is needed; past eight fonts the earliest measured is
    // dropped, however recently it was used.
    static thread_local QList<Measured> known;
    for (const Measured& m : std::as_const(known))
        if (m.font == font) {
            m_baseX = m.x;
            m_baseY = m.y;
            return;
        }
    const QFontMetricsF m(font);
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_baseX = m.horizontalAdvance(letters) / 52.0 / 4.0;
    m_baseY = m.height() / 8.0;
    if (known.size() >= 8)
        known.removeFirst();
    known.append({font, m_baseX, m_baseY});
}

DialogUnits::DialogUnits(const QWidget* widget)
    : DialogUnits(widget->font())
{
}

int DialogUnits::x(int units) const
{
    return qRound(units * m_baseX);
}
int DialogUnits::y(int units) const
{
    return qRound(units * m_baseY);
}
QPoint DialogUnits::point(int px, int py) const
{
    return {x(px), y(py)};
}
QSize DialogUnits::size(int w, int h) const
{
    return {x(w), y(h)};
}
QRect DialogUnits::rect(int px, int py, int w, int h) const
{
    // Position and size round separately, so edges can differ by a pixel: with a base of 1.75, 3
    // and 3 units give 5 + 5 = 10, but x(6) is 11.
    return {point(px, py), size(w, h)};
}
int DialogUnits::toUnitsX(int pixels) const
{
    return int(pixels / m_baseX);
}
int DialogUnits::toUnitsY(int pixels) const
{
    return int(pixels / m_baseY);
}

namespace Fonts {

QFont font(const QString& family, int points, bool bold)
{
    QFont f(FontTable::installedFamily(family), points, bold ? QFont::Bold : QFont::Normal);
    f.setStyleHint(FontTable::styleHint(family));
    return f;
}

} // namespace Fonts

} // namespace kenby
