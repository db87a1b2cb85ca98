/*
 * Shows one address as a rich-text link that only the mouse can reach inside the text, while the
 * widget itself takes Tab focus. When focused, Return, Enter or Space emit the same linkActivated
 * signal a click does, and a focus frame is painted over the label.
 */
#include "link_label.h"

#include <QKeyEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace SBFManager {

LinkLabel::LinkLabel(const QString& address, QWidget* parent) : QLabel(parent), address_(address)
{
    setTextFormat(Qt::RichText);
    // The escaped address fills %1 twice, as the target and as the shown text, so characters like
    // & or < show as typed.
    setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped()));
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setFocusPolicy(Qt::StrongFocus);
    adjustSize();
}

bool LinkLabel::focusNextPrevChild(bool next)
{
    // Skip QLabel's stepping from link to link inside its text.
    return QWidget::focusNextPrevChild(next);
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Emits the stored address as it was given, not the escaped form in the text.
        emit linkActivated(address_);
        event->accept();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void LinkLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

} // namespace SBFManager
