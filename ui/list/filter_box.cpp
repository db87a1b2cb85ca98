/*
 * A QLineEdit with the filter's placeholder, accessible texts and clear button that keeps Escape
 * and Down for itself, so neither key reaches the window.
 */
#include "filter_box.h"

#include <QKeyEvent>

namespace SBFManager {

FilterBox::FilterBox(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("filterBox"));
    setPlaceholderText(tr("Filter: any text, or sample numbers such as 100-200 (Ctrl+F)"));
    setAccessibleName(tr("Filter"));
    setAccessibleDescription(tr("Shows only the samples whose row contains the text, or whose number is in the "
                                "range typed (100-200, 100-, -200). Escape clears it."));
    setClearButtonEnabled(true);
}

void FilterBox::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Escape is handled here; with a modifier it goes to QLineEdit unchanged.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Taken here either way: the window would otherwise see Escape.
        event->accept();
        if (text().isEmpty())
            emit leaveRequested();
        else
            clear();
        return;
    }
    // Down leaves the box even when it holds text, and the filter stays as typed.
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier) {
        event->accept();
        emit leaveRequested();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace SBFManager
