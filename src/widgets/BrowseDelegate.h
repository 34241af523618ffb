#pragma once

#include "widgets/DialogUnits.h"

#include <QFont>
#include <QStyledItemDelegate>

#include <optional>

namespace kenby {

// Paints a list cell as its column format asks: the indent in dialog units, the right border,
// and per-row colours that also hold while the row is selected.
class BrowseDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The selection colour a row's own text colour is drawn on: the highlight as it stands when
    // the text reads on it (a contrast of 3:1 or better), else the highlight lightened (or, for
    // light text, darkened) just enough that it does, so that a red or green date stays readable
    // in a selected row.
    static QColor readableHighlight(const QColor& text, const QColor& highlight);
    // The contrast of two colours, 1 (none) to 21 (black on white).
    static double contrast(const QColor& a, const QColor& b);

private:
    mutable std::optional<DialogUnits> m_units;
    mutable QFont m_unitsFont;
};

} // namespace kenby
