#pragma once

#include "widgets/DialogUnits.h"

#include <QLayout>
#include <QList>
#include <QRect>

namespace kenby {

// Places each widget at a fixed rectangle given in dialog units of the window's font, as the
// windows are drawn: no stretching, no size hints. One DialogUnits serves the whole window, so
// every page of a form shares the same scale.
class FormLayout final : public QLayout {
public:
    FormLayout(QWidget* parent, const DialogUnits& units);
    ~FormLayout() override;

    // Puts the widget (made a child of the layout's widget) at the rectangle, in dialog units.
    // The widget is placed at once, so its geometry holds before the window is first shown.
    void add(QWidget* widget, const QRect& units);
    const DialogUnits& units() const { return m_units; }
    // The rectangle a widget of this layout stands at, in dialog units (empty when not in it).
    QRect unitsOf(const QWidget* widget) const;

    // The layout of a widget built with one (nullptr otherwise).
    static FormLayout* of(QWidget* widget);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Placed {
        QLayoutItem* item;
        QRect units;
    };
    QRect pixels(const Placed& p, const QPoint& origin) const;

    DialogUnits m_units;
    QList<Placed> m_items;
};

} // namespace kenby
