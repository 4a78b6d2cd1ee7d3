/*
 * Reads the window list without this application's own windows and converts each rectangle from
 * device pixels to points. The conversion picks one screen per window by overlap and scales around
 * that screen's corner; existence checks go straight to the list.
 */
#include "StickyInk/X11WindowSource.h"

#include "Platform/X11/RecordedWindows.h"

namespace zevrin {

X11WindowSource::X11WindowSource() : list_(std::make_unique<WindowList>()) {}

X11WindowSource::~X11WindowSource() = default;

Rect X11WindowSource::toPoints(Rect devicePixels, const std::vector<ScrollWatch::Screen>& screens)
{
    // A ratio of zero or less counts as 1, which keeps the divisions below defined.
    const auto ratioOf = [](const ScrollWatch::Screen& s) { return s.scale > 0 ? s.scale : 1.0; };
    const auto pixelsOf = [&](const ScrollWatch::Screen& s) {
        const double k = ratioOf(s);
        return Rect(s.frame.minX(), s.frame.minY(), s.frame.width() * k, s.frame.height() * k);
    };
    const ScrollWatch::Screen* best = nullptr;
    // Starting below zero lets a window that overlaps no screen still take the first one; on equal
    // areas the earlier screen wins.
    double bestArea = -1;
    for (const ScrollWatch::Screen& screen : screens) {
        const Rect part = pixelsOf(screen).intersection(devicePixels);
        const double area = part.isNull() ? 0.0 : part.width() * part.height();
        if (area > bestArea) {
            best = &screen;
            bestArea = area;
        }
    }
    if (!best || ratioOf(*best) == 1.0)
        return devicePixels;
    const double k = ratioOf(*best);
    const Point corner = best->frame.origin;
    // Only the distance from the corner shrinks: with a corner at x 1920 and ratio 2, a window at
    // 2120 that is 800 wide lands at 2020 and is 400 wide.
    return Rect(corner.x + (devicePixels.minX() - corner.x) / k,
                corner.y + (devicePixels.minY() - corner.y) / k, devicePixels.width() / k,
                devicePixels.height() / k);
}

std::vector<ListedWindow> X11WindowSource::read()
{
    std::vector<ListedWindow> windows = list_->read(RecordedWindows::ownWindowIds());
    const std::vector<ScrollWatch::Screen> screens = ScrollWatch::screens();
    for (ListedWindow& w : windows)
        w.bounds = toPoints(w.bounds, screens);
    return windows;
}

bool X11WindowSource::exists(const WindowIdentity& window)
{
    return list_->exists(window);
}

} // namespace zevrin
