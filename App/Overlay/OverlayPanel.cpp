#include "Overlay/OverlayPanel.h"

#include "Overlay/InkCanvasView.h"

#include <QPainter>
#include <QPaintEvent>

namespace zevrin {

OverlayPanel::OverlayPanel(const QRect& frame) : QWidget(nullptr)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                   Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setGeometry(frame);
}

OverlayPanel::~OverlayPanel() = default;

void OverlayPanel::setCanvas(InkCanvasView* canvas)
{
    canvas_ = canvas;
    if (canvas_) {
        canvas_->setParent(this);
        canvas_->setGeometry(rect());
    }
}

void OverlayPanel::setIgnoresMouseEvents(bool ignores)
{
    ignoresMouse_ = ignores;
}

void OverlayPanel::setBackground(QColor color)
{
    if (background_ == color)
        return;
    background_ = color;
    update();
}

QColor OverlayPanel::drawModeBackground()
{
    return QColor(0, 0, 0, 1);
}

void OverlayPanel::orderFront()
{
    show();
    raise();
}

void OverlayPanel::orderOut()
{
    hide();
}

void OverlayPanel::makeKey()
{
    if (!isActiveWindow())
        activateWindow();
}

bool OverlayPanel::isKey() const
{
    return isActiveWindow();
}

void OverlayPanel::resignKey()
{
    if (!isKey())
        return;
    orderOut();
    orderFront();
}

std::uint32_t OverlayPanel::windowNumber() const
{
    return static_cast<std::uint32_t>(internalWinId());
}

void OverlayPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), background_);
}

void OverlayPanel::resizeEvent(QResizeEvent*)
{
    if (canvas_)
        canvas_->setGeometry(rect());
}

} // namespace zevrin
