/*
 * Turns the X window list into the windows a user can pick, and a picked one into a recording
 * target. `all` reads the list, converts the bounds from device pixels to Qt points and hands it
 * to `pickable`, which filters it and moves the frames into the app's global space. `target` later
 * compares such a frame with the screens' frames in that same space.
 */
#include "Recorder/PickableWindow.h"

#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/X11/RecordedWindows.h"

#include <QGuiApplication>
#include <QScreen>

#include <unistd.h>

namespace zevrin {

namespace {

// X reports device pixels, Qt places windows in points: inside each screen Qt divides by the
// screen's ratio and keeps its top-left corner. A window goes by the screen that shows most of
// its pixels.
Rect pixelsToQtPoints(const Rect& pixels)
{
    QScreen* best = nullptr;
    double bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const double ratio = screen->devicePixelRatio();
        // The corner is the same in both systems but the size is not: a screen 1280 points wide at
        // ratio 2 covers 2560 pixels.
        const Rect native(g.x(), g.y(), g.width() * ratio, g.height() * ratio);
        const Rect part = native.intersection(pixels);
        const double area = part.isNull() ? 0.0 : part.width() * part.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    // `best` is null when the window overlaps no screen; its bounds then pass through unscaled.
    if (best == nullptr || best->devicePixelRatio() == 1.0)
        return pixels;
    const double k = best->devicePixelRatio();
    const QPoint corner = best->geometry().topLeft();
    // On a screen with its corner at x 1920 and ratio 2, pixel 2120 becomes 1920 + 200 / 2 = 2020,
    // and a width of 800 becomes 400.
    return Rect(corner.x() + (pixels.minX() - corner.x()) / k,
                corner.y() + (pixels.minY() - corner.y()) / k, pixels.width() / k,
                pixels.height() / k);
}

} // namespace

std::vector<PickableWindow> PickableWindow::all()
{
    // One connection for the run, as sticky ink keeps one: the list remembers what it already
    // asked, so opening the setup again costs a round trip.
    static WindowList list;
    std::vector<ListedWindow> listed = list.read(RecordedWindows::ownWindowIds());
    // Must come before `pickable`, whose minimum size is in points: 150 pixels at ratio 2 are 75
    // points, under the minimum of 80.
    for (ListedWindow& w : listed)
        w.bounds = pixelsToQtPoints(w.bounds);
    return pickable(listed, std::int32_t(::getpid()), ScreenSpace::current());
}

std::vector<PickableWindow> PickableWindow::pickable(const std::vector<ListedWindow>& listed,
                                                     std::int32_t ownPid, const ScreenSpace& space)
{
    std::vector<PickableWindow> out;
    for (const ListedWindow& w : listed) {
        if (!w.onScreen || w.layer != WindowLayer::normal || w.id() == 0)
            continue;
        // A window whose pid is 0 cannot be matched to this process and stays in the list.
        if (w.pid != 0 && w.pid == ownPid)
            continue;
        if (w.bounds.width() < minWidth || w.bounds.height() < minHeight)
            continue;
        // A window that gives no alpha is kept, as if opaque.
        if (w.alpha && *w.alpha < minAlpha)
            continue;
        const std::string& owner =
            w.application.className.empty() ? w.application.instance : w.application.className;
        out.push_back({w.id(),
                       space.fromQt(QRectF(w.bounds.minX(), w.bounds.minY(), w.bounds.width(),
                                           w.bounds.height())),
                       QString::fromStdString(owner), QString::fromStdString(w.title.value_or("")),
                       w.pid});
    }
    return out;
}

std::optional<std::size_t> PickableWindow::mostOverlapped(const Rect& frame,
                                                          const std::vector<Rect>& screens)
{
    std::optional<std::size_t> best;
    // Starting below zero lets the first screen win even when the frame overlaps none, so a
    // non-empty list always gives an index.
    double bestArea = -1;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const Rect part = frame.intersection(screens[i]);
        const double area = part.isNull() ? 0.0 : part.width() * part.height();
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

RecordingTarget PickableWindow::target(QScreen* fallback) const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    std::vector<Rect> frames;
    for (QScreen* screen : screens)
        frames.push_back(ScreenSpace::frame(screen));
    const std::optional<std::size_t> best = mostOverlapped(frame, frames);
    if (!best)
        return RecordingTarget::oneWindow(id, fallback, frame);
    // The index fits both lists because `frames` was filled in the order of `screens`. The
    // target's frame is cut to the chosen screen: a window from x 1800 to 2200 across screens that
    // meet at 1920 has 120 points on the first and 280 on the second, so the second is taken with
    // 1920 to 2200.
    return RecordingTarget::oneWindow(id, screens[qsizetype(*best)],
                                      frame.intersection(frames[*best]));
}

} // namespace zevrin
