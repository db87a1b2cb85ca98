#include "grid_line_delegate.h"

#include "contrast.h"

#include <QPainter>

namespace SBFManager {

void GridLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    // Faint on the desktop's own palette; a palette that makes Midlight the
    // list's background (high contrast ones do) gets darker lines instead.
    const QPalette& colours = option.palette;
    painter->setPen(firstVisible(colours.color(QPalette::Base), kGridContrast,
                                 {colours.color(QPalette::Midlight), colours.color(QPalette::Mid),
                                  colours.color(QPalette::Text)}));
    const QRect cell = option.rect;
    painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->restore();
}

} // namespace SBFManager
