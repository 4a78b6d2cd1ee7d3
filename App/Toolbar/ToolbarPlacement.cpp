/*
 * Works out where the toolbar, its drawer and the color panel go, from rectangles alone; nothing
 * here moves a window. The order of the screens passed in matters, because the first one is the
 * main screen and the fallback. Coordinates are global points with y growing upwards, and an empty
 * optional tells the caller to leave the window where it is.
 */
#include "Toolbar/ToolbarPlacement.h"

#include "Foundation/Panels/ColorPanel.h"
#include "Platform/Graphics/ScreenSpace.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace zevrin::ToolbarPlacement {

namespace {

const Screen* mainScreen(const std::vector<Screen>& screens)
{
    return screens.empty() ? nullptr : &screens.front();
}

// Tests the full frame, not the visible part, so a point over a desktop bar still finds its
// screen. The result points into the caller's vector.
const Screen* screenHolding(Point p, const std::vector<Screen>& screens)
{
    for (const Screen& s : screens)
        if (s.frame.contains(p))
            return &s;
    return mainScreen(screens);
}

} // namespace

std::vector<Screen> currentScreens()
{
    std::vector<Screen> out;
    QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    // The primary screen is put first because mainScreen takes the front one.
    if (primary && screens.removeOne(primary))
        screens.prepend(primary);
    for (QScreen* screen : screens)
        out.push_back({ScreenSpace::frame(screen), ScreenSpace::visibleFrame(screen)});
    return out;
}

std::optional<Rect> defaultFrame(const std::vector<Screen>& screens)
{
    const Screen* main = mainScreen(screens);
    if (!main)
        return std::nullopt;
    const Rect& v = main->visible;
    return Rect(v.maxX() - initialSize.width - 20, v.midY() - initialSize.height / 2 + 60,
                initialSize.width, initialSize.height);
}

Rect storedFrame(Point topLeft)
{
    return {topLeft.x, topLeft.y - initialSize.height, initialSize.width, initialSize.height};
}

std::optional<Point> keepOnScreen(const Rect& frame, const std::vector<Screen>& screens)
{
    // A bar that reaches onto a screen by a strip narrower than 20 points does not count as being
    // on it.
    const Rect inner = frame.insetBy(20, 20);
    for (const Screen& s : screens) {
        const Rect& v = s.visible;
        if (!v.intersects(inner))
            continue;
        double y = frame.minY();
        if (v.maxY() < frame.maxY())
            y = v.maxY() - frame.height();
        // The bottom limit is applied after the top one and wins when the bar is taller than the
        // screen; sideways the right limit wins.
        y = std::max(y, v.minY());
        double x = std::max(frame.minX(), v.minX());
        x = std::min(x, v.maxX() - frame.width());
        if (Point{x, y} == frame.origin)
            return std::nullopt;
        return Point{x, y};
    }
    const Screen* main = mainScreen(screens);
    if (!main)
        return std::nullopt;
    const Rect& v = main->visible;
    return Point{v.maxX() - frame.width() - 20, v.maxY() - 40 - frame.height()};
}

std::optional<Point> snapAfterRotate(const Rect& frame, bool horizontal,
                                     const std::vector<Screen>& screens)
{
    const Screen* s = screenHolding(frame.center(), screens);
    if (!s)
        return std::nullopt;
    const Rect& v = s->visible;
    if (horizontal)
        return Point{v.midX() - frame.width() / 2, v.minY() + 16};
    return Point{v.maxX() - frame.width() - 20, v.midY() - frame.height() / 2};
}

Point drawerOrigin(const Rect& bar, Size size, bool horizontal, const std::vector<Screen>& screens)
{
    const double w = size.width;
    const double h = size.height;
    double x = horizontal ? bar.minX() : bar.minX() - w - 8;
    double y = horizontal ? bar.maxY() + 8 : bar.maxY() - h;
    const Screen* s = nullptr;
    for (const Screen& candidate : screens)
        if (candidate.frame.intersects(bar)) {
            s = &candidate;
            break;
        }
    if (!s)
        s = mainScreen(screens);
    if (!s)
        return {x, y};
    const Rect& v = s->visible;
    if (horizontal && v.maxY() < y + h)
        y = bar.minY() - h - 8;
    // A 92-wide bar at x 100 with a 300-wide drawer gives x = -208; on a screen that starts at 0
    // the drawer goes to the other side, at 200.
    if (!horizontal && v.minX() > x)
        x = bar.maxX() + 8;
    // Nested min and max still give a defined result when the drawer is larger than the screen,
    // where std::clamp would not; the upper limit then wins.
    x = std::min(std::max(x, v.minX() + 4), v.maxX() - w - 4);
    y = std::min(std::max(y, v.minY() + 4), v.maxY() - h - 4);
    return {x, y};
}

Point colorPanelOrigin(const Rect& bar, Size size, const std::vector<Screen>& screens)
{
    // With no screens at all, the zero rectangle is what originBeside receives.
    Rect v = Rect::zero();
    if (const Screen* s = screenHolding(bar.center(), screens))
        v = s->visible;
    return ColorPanel::originBeside(bar, size, v);
}

} // namespace zevrin::ToolbarPlacement
