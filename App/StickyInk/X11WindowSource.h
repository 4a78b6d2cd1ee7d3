#pragma once
// The X server's window list for sticky ink: other programs' windows, leaving out every window
// of this application, in Qt's global coordinates. Main thread only.
//
// X reports device pixels; Qt places the overlay in points. Qt keeps each screen's top-left
// corner where the server has it and divides what lies inside the screen by that screen's
// ratio, so a window is converted with the ratio and corner of the screen that holds most of
// its pixels. The content streams capture the window in device pixels at the ratio of the
// screen that shows most of it in points, which for a window on one screen is the same screen:
// with one scale for every screen (Xft.dpi, QT_SCALE_FACTOR) the two always agree.

#include "StickyInk/ScrollWatch.h"
#include "StickyInk/WindowSource.h"

#include <memory>

namespace zevrin {

class X11WindowSource final : public WindowSource
{
public:
    // Connects to the display Qt uses (the DISPLAY variable).
    X11WindowSource();
    ~X11WindowSource() override;

    std::vector<ListedWindow> read() override;
    bool exists(const WindowIdentity& window) override;

    // A rectangle of device pixels in points, given the screens in points with their ratios.
    static Rect toPoints(Rect devicePixels, const std::vector<ScrollWatch::Screen>& screens);

private:
    std::unique_ptr<WindowList> list_;
};

} // namespace zevrin
