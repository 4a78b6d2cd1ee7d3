#pragma once
// The X server's window list for sticky ink: other programs' windows, leaving out every window
// of this application, in Qt's global coordinates. Main thread only.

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

private:
    std::unique_ptr<WindowList> list_;
};

} // namespace zevrin
