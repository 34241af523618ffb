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

private:
    mutable std::optional<DialogUnits> m_units;
    mutable QFont m_unitsFont;
};

} // namespace kenby
