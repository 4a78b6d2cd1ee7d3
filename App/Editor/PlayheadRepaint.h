#pragma once
// The timeline views move their playhead with every preview tick, up to 60 times a second, so a
// move marks only the small areas under the old and the new playhead for repainting and nothing
// when the time is unchanged. `area` gives the area a playhead at a time covers.

#include <QRectF>
#include <QWidget>

namespace zevrin {

template <class Area> void movePlayhead(QWidget& view, double& playhead, double seconds, Area area)
{
    if (seconds == playhead)
        return;
    const QRect old = area(playhead).toAlignedRect();
    playhead = seconds;
    view.update(old);
    view.update(area(playhead).toAlignedRect());
}

} // namespace zevrin
