/*
 * Ties a control's hover state to the one shared HoverTip: entering marks the control and starts
 * its tip, and leaving, hiding or destruction ends it.
 */
#include "Toolbar/ToolbarControl.h"

#include "Foundation/Panels/HoverTip.h"

#include <QEnterEvent>

namespace zevrin {

ToolbarControl::ToolbarControl(QWidget* parent) : BrandView(parent)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
}

ToolbarControl::~ToolbarControl()
{
    // enterEvent gave this pointer to the shared tip, which outlives the control and so must be
    // told.
    HoverTip::shared().hoverEnded(this);
}

bool ToolbarControl::event(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        HoverTip::shared().dismiss();
    return BrandView::event(event);
}

void ToolbarControl::enterEvent(QEnterEvent*)
{
    if (!hovered_) {
        hovered_ = true;
        update();
    }
    setCursor(Qt::ArrowCursor);
    if (hint_ && !hint_->isEmpty())
        HoverTip::shared().hoverBegan(this, *hint_);
}

void ToolbarControl::leaveEvent(QEvent*)
{
    if (hovered_) {
        hovered_ = false;
        update();
    }
    HoverTip::shared().hoverEnded(this);
}

void ToolbarControl::hideEvent(QHideEvent*)
{
    // Moved into the drawer or out of the toolbar: the tip must not stay behind.
    HoverTip::shared().hoverEnded(this);
    // No update() is needed, as a hidden widget paints nothing; it simply comes back unhovered.
    hovered_ = false;
}

} // namespace zevrin
