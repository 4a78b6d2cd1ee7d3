#include "StickyInk/X11WindowSource.h"

#include "Platform/X11/RecordedWindows.h"

#include <QGuiApplication>
#include <QScreen>

namespace zevrin {
namespace {

// X reports device pixels; Qt places the overlay in logical pixels. With one scale factor for
// the whole desktop (Qt's on X11 unless screens are scaled one by one) the two differ by it.
double pixelsPerPoint()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    return ratio > 0 ? ratio : 1.0;
}

} // namespace

X11WindowSource::X11WindowSource() : list_(std::make_unique<WindowList>()) {}

X11WindowSource::~X11WindowSource() = default;

std::vector<ListedWindow> X11WindowSource::read()
{
    std::vector<ListedWindow> windows = list_->read(RecordedWindows::ownWindowIds());
    const double k = pixelsPerPoint();
    if (k != 1.0) {
        for (ListedWindow& w : windows)
            w.bounds = Rect(w.bounds.minX() / k, w.bounds.minY() / k, w.bounds.width() / k,
                            w.bounds.height() / k);
    }
    return windows;
}

bool X11WindowSource::exists(const WindowIdentity& window)
{
    return list_->exists(window);
}

} // namespace zevrin
