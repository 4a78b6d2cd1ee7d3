#include "StickyInk/ScrollWatch.h"

#include <utility>

namespace zevrin {

void ScrollWatch::setWatched(std::set<WindowIdentity> windows)
{
    // The capture streams of the windows will start and stop here.
    watched_ = std::move(windows);
}

} // namespace zevrin
