#include "Toolbar/ToolbarPanel.h"

#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/WindowLevels.h"

namespace zevrin {

ToolbarPanel::ToolbarPanel() : QWidget(nullptr)
{
    // Override-redirect: the window manager neither frames it, nor lists it, nor gives it
    // the focus, and it stays on every desktop.
    FloatingWindow::make(this, level);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    FloatingWindow::followPaintedShape(this);
    setGeometry(0, 0, 92, 400);
}

void ToolbarPanel::orderFront()
{
    if (!isVisible())
        show();
    WindowLevels::shared().raise(this);
}

void ToolbarPanel::orderOut()
{
    hide();
}

void ToolbarPanel::moveEvent(QMoveEvent*)
{
    if (onMoved)
        onMoved();
}

} // namespace zevrin
