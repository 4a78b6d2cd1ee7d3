/*
 * Shows the brush's size and shape as a ring in one small shared window that clicks pass through.
 * Each call to show compares look, frame and level with the current state and does only what has
 * changed, so following the pointer is mostly a matter of moving the window. The view paints
 * through a static drawing method that needs only a painter, bounds and a look.
 */
#include "Overlay/BrushRing.h"

#include "Overlay/TextItem.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

int levelOf(const QWidget* window)
{
    // A window without a registered level counts as being at the status level.
    return WindowLevels::shared().level(window).value_or(WindowLevels::status);
}

} // namespace

class BrushRing::RingView : public QWidget
{
public:
    RingView() : QWidget(nullptr)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    std::optional<BrushRing::Look> look;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!look)
            return;
        QPainter painter(this);
        // Source mode replaces the old pixels with transparent ones; painting transparent in the
        // normal mode would leave the previous ring in place.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        BrushRing::drawLook(painter, QRectF(rect()), *look);
    }
};

BrushRing& BrushRing::shared()
{
    // Kept for the whole run and never destroyed: its window must not outlive the application
    // object in a static destructor.
    static BrushRing* const ring = new BrushRing();
    return *ring;
}

BrushRing::BrushRing() : view_(new RingView())
{
    level_ = WindowLevels::status;
    FloatingWindow::make(view_, level_);
    // The ring's faint anti-aliased edge counts: a thin ring cut at half opacity breaks up.
    FloatingWindow::followPaintedShape(view_, 1);
    // A placeholder size; `show` sets the real frame before the window first appears.
    view_->setGeometry(0, 0, 20, 20);
    // Never in the way of a click, and visible in the application's own recordings.
    FloatingWindow::setInputRegion(view_, QRegion());
    RecordedWindows::setWindowIdentifier(view_, RecordedWindows::identifier);
    RecordedWindows::setSharingType(view_, SharingType::readOnly);
}

BrushRing::~BrushRing() = default;

QWidget* BrushRing::panel() const
{
    return view_;
}

std::optional<BrushRing::Look> BrushRing::look() const
{
    return view_->look;
}

QRect BrushRing::frameFor(QPointF point, double diameter, const ScreenSpace& space)
{
    // The 6 extra units leave 3 on each side for the outer half of the stroke and its soft edge:
    // diameter 20 gives side 26, and 12.4 gives 19.
    const double side = std::ceil(diameter) + 6;
    const Point p = space.fromQt(point);
    // The corner is rounded in screen space and again after the conversion, as `QRect` holds whole
    // numbers. With x at 100.3 and side 26, the left edge goes from 87.3 to 87.
    const Rect frame(std::round(p.x - side / 2), std::round(p.y - side / 2), side, side);
    const QRectF q = space.toQt(frame);
    return QRect(static_cast<int>(std::round(q.x())), static_cast<int>(std::round(q.y())),
                 static_cast<int>(side), static_cast<int>(side));
}

QRect BrushRing::frameFor(QPointF point, double diameter)
{
    return frameFor(point, diameter, ScreenSpace::current());
}

double BrushRing::dotRadius(double diameter)
{
    // The radius grows only between diameters 9 and 15: 6 gives 1.5, 12 gives 2 and 30 gives 2.5.
    return std::clamp(diameter / 6, 1.5, 2.5);
}

double BrushRing::cornerRadius(double diameter)
{
    // Diameter 20 gives 4.4; from about 36.4 upwards the radius stays at 8.
    return std::min(8.0, 0.22 * diameter);
}

void BrushRing::show(QPointF point, const Look& look, QWidget* above)
{
    // Only a changed look asks for a repaint and is counted; a mere move is not.
    if (view_->look != look) {
        view_->look = look;
        view_->update();
        ++redrawRequests_;
    }
    const QRect frame = frameFor(point, look.diameter);
    if (view_->geometry() != frame)
        view_->setGeometry(frame);

    const int level = above ? levelOf(above) : WindowLevels::status;
    // A visible ring at the right level is not raised again, so moving it leaves the stacking
    // order alone.
    if (isShowing_ && level_ == level)
        return;
    level_ = level;
    // Registered (again) at that level, the ring goes on top of it: right above the panel.
    WindowLevels::shared().setLevel(view_, level);
    view_->show();
    WindowLevels::shared().raise(view_);
    isShowing_ = true;
}

void BrushRing::hide()
{
    if (!isShowing_)
        return;
    view_->hide();
    // Clearing this makes the next `show` set the level and raise the ring even if the level is
    // unchanged.
    isShowing_ = false;
}

void BrushRing::drawLook(QPainter& painter, const QRectF& bounds, const Look& look)
{
    const double d = look.diameter;
    const QRectF outline(bounds.center().x() - d / 2, bounds.center().y() - d / 2, d, d);
    QPainterPath path;
    if (look.shape == Shape::roundedSquare) {
        const double r = cornerRadius(d);
        path.addRoundedRect(outline, r, r);
    } else {
        path.addEllipse(outline);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The dark stroke is 3 wide and the white one over it 1.5, which leaves 0.75 of dark on either
    // side, so the ring stands out on light and dark ground alike.
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.55f), 3));
    painter.drawPath(path);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawPath(path);
    if (look.dot) {
        const double r = dotRadius(d);
        const QRectF dot(bounds.center().x() - r, bounds.center().y() - r, 2 * r, 2 * r);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        // The dot gets a white rim one unit wide: at diameter 12 the dot is 4 across and the white
        // disc under it 6.
        painter.drawEllipse(dot.adjusted(-1, -1, 1, 1));
        // A colour that cannot be converted is drawn as red.
        painter.setBrush(qColorFrom(*look.dot).value_or(Qt::red));
        painter.drawEllipse(dot);
    }
    painter.restore();
}

} // namespace zevrin
