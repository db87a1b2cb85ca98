#pragma once
// Draws the lines between the cells of a report list, which QTreeView lacks.
#include <QStyledItemDelegate>

namespace SBFManager {

class GridLineDelegate : public QStyledItemDelegate {
public:
    // The least contrast of a grid line with the list's background: any
    // difference at all, since the desktop's lines are meant to be faint.
    static constexpr double kGridContrast = 1.05;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace SBFManager
