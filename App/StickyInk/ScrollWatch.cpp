#include "StickyInk/ScrollWatch.h"

#include <utility>

namespace zevrin {

void ScrollWatch::setWatched(std::set<WindowIdentity> windows)
{
    // The capture streams of the windows will start and stop here.
    watched_ = std::move(windows);
    std::erase_if(latest_, [this](const auto& entry) { return !watched_.contains(entry.first); });
}

void ScrollWatch::deliver(const WindowIdentity& window, ContentFrame frame, int scale)
{
    if (!watched_.contains(window))
        return;
    ++serial_;
    Latest& latest = latest_[window];
    latest = {std::move(frame), scale, serial_};
    if (onFrame)
        onFrame(window, latest.f, scale);
}

} // namespace zevrin
