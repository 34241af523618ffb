#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace kenby {

// Window layouts are given in dialog units of the window's font: x is a quarter of the font's
// average character width, y an eighth of its height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    explicit DialogUnits(const QWidget* widget);

    int x(int units) const;
    int y(int units) const;
    QPoint point(int x, int y) const;
    QSize size(int width, int height) const;
    QRect rect(int x, int y, int width, int height) const;
    // Pixels back to dialog units (rounded down), for hit-testing in dialog-unit layouts.
    int toUnitsX(int pixels) const;
    int toUnitsY(int pixels) const;

private:
    double m_baseX;
    double m_baseY;
};

// The fonts the windows name, mapped to installed ones.
namespace Fonts {

// "MS Sans Serif" and "Arial" → Liberation Sans, "Fixedsys" → DejaVu Sans Mono.
QFont font(const QString& family, int points, bool bold = false);
inline QFont standard()
{
    return font(QStringLiteral("MS Sans Serif"), 8);
}

} // namespace Fonts

} // namespace kenby
