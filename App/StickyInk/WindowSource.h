#pragma once
// Where sticky ink reads the other programs' windows. The application reads the X server
// (X11WindowSource); tests hand in scripted lists. Main thread only.

#include "Core/Sticky/WindowIdentity.h"
#include "Platform/X11/WindowList.h"

#include <vector>

namespace zevrin {

class WindowSource
{
public:
    virtual ~WindowSource() = default;
    // Every top-level window of other programs, front to back, in global points (Qt's
    // top-left coordinates), minimised ones and those on other desktops included (onScreen
    // false). Empty when the window system cannot be read.
    virtual std::vector<ListedWindow> read() = 0;
    // Whether the window still exists, shown or not, as the same window.
    virtual bool exists(const WindowIdentity& window) = 0;
};

} // namespace zevrin
