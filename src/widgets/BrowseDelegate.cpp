#include "widgets/BrowseDelegate.h"

#include "widgets/BrowseModel.h"
#include "widgets/DialogUnits.h"

#include <QApplication>
#include <QPainter>

namespace kenby {

void BrowseDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool selected = opt.state & QStyle::State_Selected;
    if (selected) {
        const QVariant text = index.data(BrowseModel::SelectedTextRole);
        const QVariant back = index.data(BrowseModel::SelectedBackgroundRole);
        if (text.isValid())
            opt.palette.setColor(QPalette::HighlightedText, text.value<QColor>());
        if (back.isValid())
            opt.palette.setColor(QPalette::Highlight, back.value<QColor>());
    }
    const QString text = opt.text;
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    // The text is drawn here so that the column's indent holds on whichever side it is aligned.
    QRect r = opt.rect;
    if (opt.features & QStyleOptionViewItem::HasDecoration)
        r.setLeft(r.left() + opt.decorationSize.width() + 2);
    if (!m_units || m_unitsFont != opt.font) {
        m_units.emplace(opt.font);
        m_unitsFont = opt.font;
    }
    const int indent = m_units->x(index.data(BrowseModel::IndentRole).toInt());
    const Qt::Alignment align = opt.displayAlignment;
    if (align & Qt::AlignRight)
        r.setRight(r.right() - indent - 1);
    else if (!(align & Qt::AlignHCenter))
        r.setLeft(r.left() + indent + 1);
    if (r.width() > 0 && !text.isEmpty()) {
        painter->save();
        painter->setClipRect(opt.rect);
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(r, int(align) | Qt::TextSingleLine, text);
        painter->restore();
    }
    if (index.data(BrowseModel::RightBorderRole).toBool()) {
        painter->save();
        painter->setPen(opt.palette.color(QPalette::Mid));
        painter->drawLine(opt.rect.topRight(), opt.rect.bottomRight());
        painter->restore();
    }
}

} // namespace kenby
