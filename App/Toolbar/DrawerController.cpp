/*
 * Owns a top-level panel and the drawer view inside it, and keeps the panel's size and position in
 * step with the view. The view computes its own size in its layout, so each path that changes
 * content lays the view out first and copies its size to the panel afterwards. Callers use global
 * points with a bottom-left origin, which are converted through the current screen space before
 * they reach Qt. Opening fades the panel in, while hiding is immediate.
 */
#include "Toolbar/DrawerController.h"

#include "Foundation/Localization/L10n.h"
#include "Foundation/Preferences.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/WindowLevels.h"
#include "Toolbar/DrawerView.h"
#include "Toolbar/ToolbarPlacement.h"

#include <QPropertyAnimation>
#include <QWidget>

namespace zevrin {

DrawerController::DrawerController(QObject* parent) : QObject(parent)
{
    // The panel has no parent, so the destructor has to delete it. The view is its child and goes
    // with it.
    panel_ = new QWidget;
    FloatingWindow::make(panel_, level);
    panel_->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    FloatingWindow::followPaintedShape(panel_);
    panel_->resize(220, 200);
    view_ = new DrawerView(panel_);
    // The callback is looked up at the time of the click, so an owner can set or replace onReset
    // after construction.
    view_->onReset = [this] {
        if (onReset)
            onReset();
    };
}

DrawerController::~DrawerController()
{
    // The guarded pointer is null if the panel is already gone, and deleting null does nothing.
    delete panel_.data();
}

bool DrawerController::isShowing() const
{
    return panel_ && panel_->isVisible();
}

Rect DrawerController::frame() const
{
    return ScreenSpace::current().fromQt(QRectF(panel_->geometry()));
}

void DrawerController::open(const Rect& bar, bool horizontal)
{
    // The order matters: the note affects the layout, the layout gives the view's size, and
    // placing reads the panel's size.
    view_->setNote(std::nullopt);
    view_->layout();
    panel_->resize(view_->size());
    place(bar, horizontal);
    // Made transparent before it is shown, so that the panel does not flash at full opacity ahead
    // of the fade.
    panel_->setWindowOpacity(0);
    panel_->show();
    WindowLevels::shared().raise(panel_);
    // A fade still running from an earlier open would fight the new one over the opacity.
    if (fade_)
        fade_->stop();
    fade_ = new QPropertyAnimation(panel_, "windowOpacity", panel_);
    fade_->setDuration(int(fadeInSeconds * 1000));
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    // The animation deletes itself when it ends or is stopped; fade_ is a guarded pointer and
    // becomes null then.
    fade_->start(QAbstractAnimation::DeleteWhenStopped);
}

void DrawerController::place(const Rect& bar, bool horizontal)
{
    const QSize size = panel_->size();
    const Point origin =
        ToolbarPlacement::drawerOrigin(bar, Size{double(size.width()), double(size.height())},
                                       horizontal, ToolbarPlacement::currentScreens());
    const QRectF qt = ScreenSpace::current().toQt(
        Rect(origin, Size{double(size.width()), double(size.height())}));
    panel_->move(qt.topLeft().toPoint());
}

void DrawerController::hide()
{
    // A running fade would go on changing the opacity after the reset below.
    if (fade_)
        fade_->stop();
    panel_->hide();
    panel_->setWindowOpacity(1);
}

void DrawerController::resizeKeepingTopLeft()
{
    // Qt's frames grow downwards from the top-left corner already.
    panel_->resize(view_->size());
}

void DrawerController::fitToContent()
{
    const QRect old = panel_->geometry();
    const QSize size = view_->size();
    // Qt's y grows downwards, so keeping the bottom edge means moving the top. A panel at y 100
    // and 200 high that shrinks to 150 moves to y 150, and its bottom stays at 300.
    panel_->setGeometry(old.x(), old.y() + old.height() - size.height(), size.width(),
                        size.height());
}

void DrawerController::relabel()
{
    // This also lays the view out again. A hidden panel can keep its old size, because open()
    // takes the view's size anew.
    view_->relabel();
    if (isShowing())
        resizeKeepingTopLeft();
}

void DrawerController::showPinnedNote()
{
    if (!isShowing())
        return;
    view_->setNote(L10n::text(
        "✓ Nice! It stays on your toolbar, even after a restart. Drag it back here any time."));
    view_->layout();
    resizeKeepingTopLeft();
}

} // namespace zevrin
