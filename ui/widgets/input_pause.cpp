/*
 * Swallows user input meant for one window's widgets through an application-wide event filter that
 * lasts as long as the object; other events, and input for other windows, pass.
 */
#include "input_pause.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace SBFManager {

InputPause::InputPause(QWidget* window) : window_(window)
{
    // Installed on the application so that events sent to any child widget are seen, not only
    // those sent to the window itself.
    QCoreApplication::instance()->installEventFilter(this);
}

InputPause::~InputPause()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool InputPause::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: break;
    default: return false;
    }
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != window_)
        return false;
    // Taken as the widget's own: no shortcut of the window fires either.
    if (event->type() == QEvent::ShortcutOverride)
        event->accept();
    // Returning true drops the event before the widget gets it.
    return true;
}

} // namespace SBFManager
