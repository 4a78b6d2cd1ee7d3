/*
 * A press records where in the window the pointer took hold, each move puts the window back under
 * that point, and a release ends the grab. All mouse events are accepted, so none travels on to
 * the parent widget. Hovering shows the optional hint through the shared tip, which is told when
 * the pointer leaves, when a press starts and when the widget goes away.
 */
#include "Toolbar/DragHandle.h"

#include "Foundation/Brand.h"
#include "Foundation/Panels/HoverTip.h"

#include <QMouseEvent>
#include <QPainter>

namespace zevrin {

DragHandle::DragHandle(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::OpenHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

DragHandle::~DragHandle()
{
    // A widget destroyed under the pointer may get no leave event, so the tip is released here as
    // well.
    HoverTip::shared().hoverEnded(this);
}

void DragHandle::enterEvent(QEnterEvent*)
{
    // Without a hint no tip is requested. The hint is read on entry, so a new one set while
    // hovering shows from the next entry.
    if (hint_)
        HoverTip::shared().hoverBegan(this, *hint_);
}

void DragHandle::leaveEvent(QEvent*)
{
    HoverTip::shared().hoverEnded(this);
}

void DragHandle::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    HoverTip::shared().dismiss();
    if (event->button() == Qt::LeftButton)
        grabOffset_ = event->globalPosition().toPoint() - window()->pos();
}

void DragHandle::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (grabOffset_)
        window()->move(event->globalPosition().toPoint() - *grabOffset_);
}

void DragHandle::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    grabOffset_.reset();
}

void DragHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = 1.0 / 12.0;
    const double markWidth = Brand::markBox.width * scale;
    const double markHeight = Brand::markBox.height * scale;
    // Half of the space left over goes on each side, which keeps the mark centred at any widget
    // size.
    Brand::drawColorMark(painter, QRectF((width() - markWidth) / 2, (height() - markHeight) / 2,
                                         markWidth, markHeight));
}

} // namespace zevrin
