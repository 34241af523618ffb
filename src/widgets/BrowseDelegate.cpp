/*
 * Paints a cell in layers: the style draws background, selection and icon from an option whose
 * text was removed, then the text and the right border go on top. For a selected row the palette
 * is adjusted first, since both the style and the text drawing take their colours from it. The
 * contrast functions serve that step by finding a highlight on which the row's own text colour can
 * be read.
 */
#include "widgets/BrowseDelegate.h"

#include "widgets/BrowseModel.h"
#include "widgets/DialogUnits.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kenby {

namespace {

// Undoes the sRGB gamma per channel before weighting. The weights add up to 1, so black gives 0
// and white gives 1.
double luminance(const QColor& c)
{
    const auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

} // namespace

double BrowseDelegate::contrast(const QColor& a, const QColor& b)
{
    // Taking the larger value first makes the order of the colours irrelevant; the 0.05 keeps the
    // division defined for black.
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor BrowseDelegate::readableHighlight(const QColor& text, const QColor& highlight)
{
    constexpr double kReadable = 3.0;
    if (!text.isValid() || !highlight.isValid() || contrast(text, highlight) >= kReadable)
        return highlight;
    // Towards white for dark text, towards black for light text, in small steps.
    const QColor target = luminance(text) < 0.4 ? QColor(Qt::white) : QColor(Qt::black);
    // Each step mixes from the original highlight, not from the previous mix, so step 10 is the
    // target itself and is returned if no earlier step suffices. Pure red text (luminance 0.2126)
    // heads for white, where the ratio is 1.05 / 0.2626, about 4.
    QColor mixed = highlight;
    for (int step = 1; step <= 10; ++step) {
        const double t = step / 10.0;
        mixed = QColor::fromRgbF(float(highlight.redF() * (1 - t) + target.redF() * t),
                                 float(highlight.greenF() * (1 - t) + target.greenF() * t),
                                 float(highlight.blueF() * (1 - t) + target.blueF() * t));
        if (contrast(text, mixed) >= kReadable)
            break;
    }
    return mixed;
}

void BrowseDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool selected = opt.state & QStyle::State_Selected;
    if (selected) {
        // A background given by the model is used as it stands; the highlight is adapted only when
        // a text colour comes without one.
        const QVariant text = index.data(BrowseModel::SelectedTextRole);
        const QVariant back = index.data(BrowseModel::SelectedBackgroundRole);
        if (text.isValid())
            opt.palette.setColor(QPalette::HighlightedText, text.value<QColor>());
        if (back.isValid())
            opt.palette.setColor(QPalette::Highlight, back.value<QColor>());
        else if (text.isValid())
            opt.palette.setColor(
                QPalette::Highlight,
                readableHighlight(text.value<QColor>(), opt.palette.color(QPalette::Highlight)));
    }
    // Must follow initStyleOption(), which fills in the text. Left in place, the style would draw
    // it a second time.
    const QString text = opt.text;
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    // The text is drawn here so that the column's indent holds on whichever side it is aligned.
    QRect r = opt.rect;
    if (opt.features & QStyleOptionViewItem::HasDecoration)
        r.setLeft(r.left() + opt.decorationSize.width() + 2);
    // The units depend on the font, so they are kept between cells and rebuilt only when it
    // changes.
    if (!m_units || m_unitsFont != opt.font) {
        m_units.emplace(opt.font);
        m_unitsFont = opt.font;
    }
    // The indent moves the edge the text is aligned to: 4 pixels pull the right edge in by 5.
    // Centred text ignores it.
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
    // Drawn last, so neither the selection nor the text covers it.
    if (index.data(BrowseModel::RightBorderRole).toBool()) {
        painter->save();
        painter->setPen(opt.palette.color(QPalette::Mid));
        painter->drawLine(opt.rect.topRight(), opt.rect.bottomRight());
        painter->restore();
    }
}

} // namespace kenby
