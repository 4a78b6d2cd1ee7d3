/*
 * Sets up frameless windows that float outside the window manager's control, and controls which of
 * their pixels show and which take the mouse. Without a compositor, a follower object renders the
 * window after it changes and cuts its mask to the painted pixels; with one, the mask is removed.
 * Input and visible shapes can also be set directly through the X Shape extension. What must be
 * remembered per window, its follower and its input region, is kept in dynamic properties of the
 * widget, so it goes when the widget goes.
 */
#include "Platform/X11/FloatingWindow.h"

#include "Platform/X11/WindowLevels.h"
#include "Platform/X11/X11.h"

#include <QBitmap>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <xcb/shape.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace zevrin::FloatingWindow {

namespace {

constexpr const char* inputRegionProperty = "zevrinInputRegion";
constexpr const char* shapeFollowerProperty = "zevrinShapeFollower";

// X carries positions as signed 16-bit numbers: -40000 becomes -32768 here, where a bare cast
// would not keep it at the edge.
std::int16_t coordinate(double v)
{
    return static_cast<std::int16_t>(std::clamp(v, double(std::numeric_limits<std::int16_t>::min()),
                                                double(std::numeric_limits<std::int16_t>::max())));
}

// Sizes are unsigned 16-bit: 70000 becomes 65535 and a negative size 0.
std::uint16_t extent(double v)
{
    return static_cast<std::uint16_t>(
        std::clamp(v, 0.0, double(std::numeric_limits<std::uint16_t>::max())));
}

// Follows one window's painted pixels with its X shape. A child of the window, so it goes with it.
class ShapeFollower : public QObject
{
public:
    ShapeFollower(QWidget* window, int minAlpha)
        : QObject(window), window_(window), minAlpha_(minAlpha)
    {
        window->installEventFilter(this);
    }

    void setMinAlpha(int minAlpha)
    {
        if (minAlpha == minAlpha_)
            return;
        minAlpha_ = minAlpha;
        schedule();
    }

    // Several requests before the event loop turns again lead to one `apply`, since rendering the
    // window is costly.
    void schedule()
    {
        if (pending_)
            return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before `apply`, so that a request made while it renders starts a new round
            // and is not lost.
            pending_ = false;
            apply();
        });
    }

    void apply()
    {
        // A hidden window needs no shape; its next Show event schedules one.
        if (!window_ || !window_->isVisible())
            return;
        if (QGuiApplication::platformName() != QLatin1String("xcb") || X11::compositorRunning()) {
            // Real transparency needs no mask, and one left from a time without a compositor would
            // still cut the window.
            if (!window_->mask().isEmpty())
                window_->clearMask();
            return;
        }
        // In the widget's own coordinates, one image pixel per unit, because the widget's mask is
        // measured in them too.
        QImage painted(window_->size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        // IgnoreMask draws the parts the present mask hides. Without it the shape could shrink but
        // never grow again.
        window_->render(&painted, QPoint(), QRegion(),
                        QWidget::DrawWindowBackground | QWidget::DrawChildren |
                            QWidget::IgnoreMask);
        const QRegion region = paintedRegion(painted, minAlpha_);
        // Setting a mask can bring on another update, which schedules this again; the comparison
        // lets that come to rest.
        if (region != window_->mask())
            window_->setMask(region);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_) {
            switch (event->type()) {
            case QEvent::Show:
            case QEvent::Resize:
            // The filter sees this event before the window repaints. The shape is therefore only
            // scheduled here, and the event is passed on.
            case QEvent::UpdateRequest:
                schedule();
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> window_;
    int minAlpha_;
    bool pending_ = false;
};

} // namespace

QRegion paintedRegion(const QImage& painted, int minAlpha)
{
    QRegion region;
    if (!painted.isNull()) {
        QImage argb = painted.convertToFormat(QImage::Format_ARGB32);
        // With `minAlpha` 128 a pixel of alpha 127 is blank and one of 128 stays. At 1 the loop is
        // not needed for premultiplied input, where fully transparent pixels are already zero.
        const int threshold = std::clamp(minAlpha, 1, 255);
        if (threshold > 1) {
            // Pixels below the threshold count as blank.
            for (int y = 0; y < argb.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(argb.scanLine(y));
                for (int x = 0; x < argb.width(); ++x) {
                    if (qAlpha(row[x]) < threshold)
                        row[x] = 0;
                }
            }
        }
        // The mask marks the blank (all-zero) pixels, which the bitmap's region leaves out.
        region = QRegion(QBitmap::fromImage(argb.createMaskFromColor(0, Qt::MaskInColor)));
    }
    // Qt takes an empty mask as no mask and would show the whole window, so a blank or null
    // picture leaves one pixel.
    return region.isEmpty() ? QRegion(0, 0, 1, 1) : region;
}

namespace {

ShapeFollower* followerOf(const QWidget* window)
{
    // The follower is the window's child, so the pointer lives exactly as long as the window.
    return static_cast<ShapeFollower*>(window->property(shapeFollowerProperty).value<QObject*>());
}

} // namespace

void followPaintedShape(QWidget* window, int minAlpha)
{
    if (!window)
        return;
    // A window has one follower at most; a second call only changes its threshold.
    if (ShapeFollower* follower = followerOf(window)) {
        follower->setMinAlpha(minAlpha);
        return;
    }
    // The follower does not shape the window at once: it waits for the next show, resize or
    // update, or for `reshape`.
    auto* follower = new ShapeFollower(window, minAlpha);
    window->setProperty(shapeFollowerProperty, QVariant::fromValue<QObject*>(follower));
}

// For changes the follower does not hear of, such as a compositor starting or stopping. Does
// nothing for a window without a follower.
void reshape(QWidget* window)
{
    if (!window)
        return;
    if (ShapeFollower* follower = followerOf(window))
        follower->schedule();
}

void make(QWidget* window, int level)
{
    make(window, level, WindowLevels::shared());
}

void make(QWidget* window, int level, WindowLevels& levels)
{
    if (!window)
        return;
    // Changing the flags hides a visible window, and it must be shown again, so call this before
    // the first show. The bypass flag keeps the window manager from placing, framing or stacking
    // it.
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_NoSystemBackground);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    levels.setLevel(window, level);
}

namespace {

void setShape(QWidget* window, xcb_shape_kind_t kind, const QRegion& region)
{
    xcb_connection_t* c = X11::connection();
    if (!c)
        return;
    // The X window works in device pixels.
    const double ratio = window->devicePixelRatioF();
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : region) {
        // Edges are rounded outwards so that no partly covered pixel is lost. At ratio 1.25, left
        // 3 and width 6 run from 3.75 to 11.25, which gives position 3 and width 9.
        const double left = std::floor(r.left() * ratio);
        const double top = std::floor(r.top() * ratio);
        const double right = std::ceil((r.left() + r.width()) * ratio);
        const double bottom = std::ceil((r.top() + r.height()) * ratio);
        rects.push_back(xcb_rectangle_t{coordinate(left), coordinate(top), extent(right - left),
                                        extent(bottom - top)});
    }
    // `winId` creates the native window if there is none yet.
    const auto id = static_cast<xcb_window_t>(window->winId());
    // An empty region sends no rectangles, which makes the shape empty; that is not the same as
    // resetting it. Unsorted, because rounding outwards can make neighbouring rectangles overlap.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0,
                         static_cast<std::uint32_t>(rects.size()), rects.data());
    xcb_flush(c);
}

void resetShape(QWidget* window, xcb_shape_kind_t kind)
{
    xcb_connection_t* c = X11::connection();
    if (!c)
        return;
    // No mask removes the shape, so the whole window counts again.
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, kind, static_cast<xcb_window_t>(window->winId()), 0, 0,
                   XCB_NONE);
    xcb_flush(c);
}

} // namespace

void setInputRegion(QWidget* window, const QRegion& region)
{
    if (!window)
        return;
    // Recorded as given, before scaling, and also when there is no X connection, so `inputRegion`
    // can answer without asking the server.
    window->setProperty(inputRegionProperty, QVariant::fromValue(region));
    setShape(window, XCB_SHAPE_SK_INPUT, region);
}

void setVisibleShape(QWidget* window, const QRegion& region)
{
    if (window)
        setShape(window, XCB_SHAPE_SK_BOUNDING, region);
}

void resetVisibleShape(QWidget* window)
{
    if (window)
        resetShape(window, XCB_SHAPE_SK_BOUNDING);
}

void resetInputRegion(QWidget* window)
{
    if (!window)
        return;
    // An invalid value removes the property, so `inputRegion` answers nothing again.
    window->setProperty(inputRegionProperty, QVariant());
    resetShape(window, XCB_SHAPE_SK_INPUT);
}

std::optional<QRegion> inputRegion(const QWidget* window)
{
    if (!window)
        return std::nullopt;
    // Tells a region never set from an empty one: the first gives nothing, the second an empty
    // region.
    const QVariant v = window->property(inputRegionProperty);
    if (!v.isValid())
        return std::nullopt;
    return v.value<QRegion>();
}

} // namespace zevrin::FloatingWindow
