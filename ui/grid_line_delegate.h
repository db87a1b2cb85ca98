#pragma once
// Draws the lines between the cells of a report list, which QTreeView lacks.
#include <QStyledItemDelegate>

namespace SBFManager {

class GridLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace SBFManager
