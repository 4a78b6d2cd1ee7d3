#include "Platform/X11/FloatingWindow.h"

#include "Platform/X11/WindowLevels.h"
#include "Platform/X11/X11.h"

#include <QVariant>
#include <xcb/shape.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace zevrin::FloatingWindow {

namespace {

constexpr const char* inputRegionProperty = "zevrinInputRegion";

std::int16_t coordinate(double v)
{
    return static_cast<std::int16_t>(std::clamp(v, double(std::numeric_limits<std::int16_t>::min()),
                                                double(std::numeric_limits<std::int16_t>::max())));
}

std::uint16_t extent(double v)
{
    return static_cast<std::uint16_t>(
        std::clamp(v, 0.0, double(std::numeric_limits<std::uint16_t>::max())));
}

} // namespace

void make(QWidget* window, int level)
{
    if (!window)
        return;
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_NoSystemBackground);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    WindowLevels::shared().setLevel(window, level);
}

void setInputRegion(QWidget* window, const QRegion& region)
{
    if (!window)
        return;
    window->setProperty(inputRegionProperty, QVariant::fromValue(region));
    xcb_connection_t* c = X11::connection();
    if (!c)
        return;
    // The X window works in device pixels.
    const double ratio = window->devicePixelRatioF();
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : region) {
        const double left = std::floor(r.left() * ratio);
        const double top = std::floor(r.top() * ratio);
        const double right = std::ceil((r.left() + r.width()) * ratio);
        const double bottom = std::ceil((r.top() + r.height()) * ratio);
        rects.push_back(xcb_rectangle_t{coordinate(left), coordinate(top), extent(right - left),
                                        extent(bottom - top)});
    }
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0,
                         0, static_cast<std::uint32_t>(rects.size()), rects.data());
    xcb_flush(c);
}

void resetInputRegion(QWidget* window)
{
    if (!window)
        return;
    window->setProperty(inputRegionProperty, QVariant());
    xcb_connection_t* c = X11::connection();
    if (!c)
        return;
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                   static_cast<xcb_window_t>(window->winId()), 0, 0, XCB_NONE);
    xcb_flush(c);
}

std::optional<QRegion> inputRegion(const QWidget* window)
{
    if (!window)
        return std::nullopt;
    const QVariant v = window->property(inputRegionProperty);
    if (!v.isValid())
        return std::nullopt;
    return v.value<QRegion>();
}

} // namespace zevrin::FloatingWindow
