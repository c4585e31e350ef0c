/*
 * Shows a short message at a screen point or pointing at a control. Once a main window exists it
 * uses the shell's balloon hint, otherwise a Qt tooltip. For a control it first brings its tab
 * page forward and focuses it, so the hint points at something visible.
 */
#include "controls/Hints.h"

#include "database/ShellServices.h"
#include "platform/ui/BalloonHint.h"

#include <QStackedWidget>
#include <QTabWidget>
#include <QToolTip>
#include <QWidget>

namespace kestro {

void ShowHint(QWidget* ctrl, const QString& msg, int x, int y, int hideAfter)
{
    // The shell's balloon hint when the main window exists, else a tooltip.
    ShellServices& shell = shellServices();
    const bool balloon = shell.mainWindow() != nullptr;
    // With no control, or with a window, there is no rectangle to point at, so (x, y) is used even
    // when it is the -1 default.
    if (!ctrl || ctrl->isWindow()) {
        if (balloon)
            shell.showBalloonHint(msg, hideAfter, QPoint(x, y));
        else
            QToolTip::showText(QPoint(x, y), msg, ctrl, QRect(), hideAfter);
        return;
    }
    QWidget* parent = ctrl->parentWidget();
    // A control on a hidden tab page: bring its page forward first.
    if (parent && parent->parentWidget()) {
        // A QTabWidget keeps its pages in an inner QStackedWidget, so a page's parent is the stack
        // and the stack's parent is the tab widget.
        if (auto* stack = qobject_cast<QStackedWidget*>(parent->parentWidget())) {
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(parent);
        }
    }
    if (ctrl->isEnabled() && ctrl->focusPolicy() != Qt::NoFocus)
        ctrl->setFocus(Qt::OtherFocusReason);
    const QRect screenRect(ctrl->mapToGlobal(QPoint(0, 0)), ctrl->size());
    // The header's default of (-1, -1) means pointing at the control's whole screen rectangle
    // instead of at a point.
    const bool atRect = x == -1 && y == -1;
    if (balloon) {
        if (atRect)
            shell.showBalloonHint(msg, hideAfter, screenRect);
        else
            shell.showBalloonHint(msg, hideAfter, QPoint(x, y));
    } else if (atRect) {
        showBalloonBeside(msg, hideAfter, screenRect);
    } else {
        QToolTip::showText(QPoint(x, y), msg, ctrl, QRect(), hideAfter);
    }
}

} // namespace kestro
