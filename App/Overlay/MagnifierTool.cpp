#include "Overlay/MagnifierTool.h"

#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Log.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadialGradient>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace zevrin {

namespace {

class LensDrag final : public CanvasDrag
{
public:
    explicit LensDrag(MagnifierTool& tool) : tool_(tool) {}
    // No new picture during a drag: the lens only moves over the last one.
    void drag(const CanvasPointerEvent& event) override { tool_.lensMoved(event.location); }
    void finish() override {}

private:
    MagnifierTool& tool_;
};

} // namespace

std::unique_ptr<CanvasDrag> MagnifierTool::press(const CanvasPointerEvent& event)
{
    lensMoved(event.location);
    refreshLens();
    return std::make_unique<LensDrag>(*this);
}

void MagnifierTool::hover(const CanvasPointerEvent& event)
{
    lensMoved(event.location);
    if (!lensImage_ && !lensHidden_)
        refreshLens();
}

Qt::CursorShape MagnifierTool::cursor(Point) const
{
    return Qt::BlankCursor;
}

void MagnifierTool::toolChanged()
{
    if (state().tool == Tool::magnifier)
        return;
    lensImage_.reset();
    lensPoint_.reset();
}

Rect MagnifierTool::redrawArea(Point p) const
{
    const double r = state().lensRadius;
    return Rect(p.x - r, p.y - r, 2 * r, 2 * r).insetBy(-marginPoints, -marginPoints);
}

void MagnifierTool::lensMoved(std::optional<Point> point)
{
    if (lensPoint_)
        canvas().markDirty(redrawArea(*lensPoint_));
    lensPoint_ = point;
    if (lensPoint_)
        canvas().markDirty(redrawArea(*lensPoint_));
}

void MagnifierTool::refreshLens()
{
    QWidget* window = canvas().widget().window();
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        return;
    // The lens leaves the screen before the picture is taken, so it never shows itself.
    lensHidden_ = true;
    ++refreshing_;
    if (lensPoint_) {
        const Rect area = redrawArea(*lensPoint_).integral();
        canvas().widget().repaint(static_cast<int>(area.minX()), static_cast<int>(area.minY()),
                                  static_cast<int>(area.width()), static_cast<int>(area.height()));
    }
    const std::vector<std::uint32_t> keep = canvas().overlayWindowIDs();
    QPointer<QScreen> display(screen);
    canvas().services().clock.after(captureDelaySeconds, &canvas().widget(), [this, display, keep] {
        const QSizeF points = display ? QSizeF(display->geometry().size()) : QSizeF();
        // A display gone meanwhile answers as a failure, like every other capture error.
        capture(display.data(), std::nullopt, keep, &canvas().widget(),
                [this, points](QImage image, std::optional<ScreenCapture::Failure> failure) {
                    captureAnswered(std::move(image), failure, points);
                });
    });
}

void MagnifierTool::captureAnswered(QImage image, std::optional<ScreenCapture::Failure> failure,
                                    QSizeF screenPoints)
{
    if (failure) {
        // On X11 any client may read the screen: there is no permission to ask for.
        Log::error("magnifier: " + ScreenCapture::describe(*failure).toStdString());
    } else if (!image.isNull() && screenPoints.width() > 0) {
        // The picture measures the display in points, so the lens maps canvas points onto it.
        image.setDevicePixelRatio(image.width() / screenPoints.width());
        lensImage_ = std::move(image);
    }
    refreshing_ = std::max(refreshing_ - 1, 0);
    if (refreshing_ > 0)
        return;
    lensHidden_ = false;
    lensMoved(lensPoint_);
}

void MagnifierTool::draw(QPainter& painter, DrawingContext&, const Rect&) const
{
    drawLens(painter);
}

void MagnifierTool::drawLens(QPainter& painter) const
{
    if (!state().drawMode || state().tool != Tool::magnifier || lensHidden_ || !lensPoint_ ||
        !lensImage_)
        return;
    const Point p = *lensPoint_;
    const double r = state().lensRadius;
    const QRectF lens(p.x - r, p.y - r, 2 * r, 2 * r);
    const double side = 2 * r / state().zoom;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The white disc's soft shadow, 2 points down, fading out over about 12 points.
    {
        constexpr double blur = 12;
        const QPointF centre(p.x, p.y + 2);
        QRadialGradient shadow(centre, r + blur);
        const double edge = r / (r + blur);
        shadow.setColorAt(std::max(0.0, (r - blur) / (r + blur)), QColor(0, 0, 0, 128));
        shadow.setColorAt(edge, QColor(0, 0, 0, 64));
        shadow.setColorAt(1, QColor(0, 0, 0, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawEllipse(centre, r + blur, r + blur);
    }
    painter.setBrush(Qt::white);
    painter.drawEllipse(lens);

    // The enlarged picture, clipped to the disc.
    {
        painter.save();
        QPainterPath disc;
        disc.addEllipse(lens);
        painter.setClipPath(disc, Qt::IntersectClip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const double dpr = lensImage_->devicePixelRatio();
        const QRectF source((p.x - side / 2) * dpr, (p.y - side / 2) * dpr, side * dpr, side * dpr);
        painter.drawImage(lens, *lensImage_, source);
        painter.restore();
    }

    // A white ring on the lens's edge.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 3));
    painter.drawEllipse(lens.adjusted(1.5, 1.5, -1.5, -1.5));
    painter.restore();
}

void MagnifierTool::wheel(int direction, Qt::KeyboardModifiers modifiers)
{
    DrawingState& state = canvas().state();
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) {
        // The old lens is redrawn away before the radius changes.
        if (lensPoint_)
            canvas().markDirty(redrawArea(*lensPoint_));
        state.lensRadius =
            std::clamp(state.lensRadius + radiusStep * direction, minRadius, maxRadius);
    } else {
        state.zoom = std::clamp(state.zoom + zoomStep * direction, minZoom, maxZoom);
    }
    lensMoved(lensPoint_);
}

} // namespace zevrin
