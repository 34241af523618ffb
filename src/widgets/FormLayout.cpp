#include "widgets/FormLayout.h"

#include <QWidget>

namespace kenby {

FormLayout::FormLayout(QWidget* parent, const DialogUnits& units)
    : QLayout(parent)
    , m_units(units)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    // The window's size is set by the form; the layout must not impose one.
    setSizeConstraint(QLayout::SetNoConstraint);
}

FormLayout::~FormLayout()
{
    for (const Placed& p : std::as_const(m_items))
        delete p.item;
}

void FormLayout::add(QWidget* widget, const QRect& units)
{
    addChildWidget(widget);
    m_items.append({new QWidgetItem(widget), units});
    widget->setGeometry(pixels(m_items.constLast(), contentsRect().topLeft()));
    invalidate();
}

QRect FormLayout::unitsOf(const QWidget* widget) const
{
    for (const Placed& p : m_items)
        if (p.item->widget() == widget)
            return p.units;
    return {};
}

FormLayout* FormLayout::of(QWidget* widget)
{
    return widget ? dynamic_cast<FormLayout*>(widget->layout()) : nullptr;
}

void FormLayout::addItem(QLayoutItem* item)
{
    // An item added through the generic interface stays where it stands.
    const QRect at = item->geometry();
    m_items.append({item, QRect(m_units.toUnitsX(at.x()), m_units.toUnitsY(at.y()),
                                m_units.toUnitsX(at.width()), m_units.toUnitsY(at.height()))});
}

int FormLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* FormLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index).item : nullptr;
}

QLayoutItem* FormLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index).item;
}

QSize FormLayout::sizeHint() const
{
    QRect bounds;
    for (const Placed& p : m_items)
        bounds |= pixels(p, {});
    return bounds.isValid() ? QSize(bounds.right() + 1, bounds.bottom() + 1) : QSize();
}

QSize FormLayout::minimumSize() const
{
    return {0, 0};
}

QRect FormLayout::pixels(const Placed& p, const QPoint& origin) const
{
    return m_units.rect(p.units.x(), p.units.y(), p.units.width(), p.units.height())
        .translated(origin);
}

void FormLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QPoint origin = contentsRect().topLeft();
    // The widgets are set directly: a layout item would bend the rectangle to the widget's size
    // policy (a push button's height to its hint), and the windows give exact sizes.
    for (const Placed& p : std::as_const(m_items)) {
        if (QWidget* w = p.item->widget())
            w->setGeometry(pixels(p, origin));
        else
            p.item->setGeometry(pixels(p, origin));
    }
}

} // namespace kenby
