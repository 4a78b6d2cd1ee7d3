#pragma once
// Draws the webcam bubble and the app's own pointer into a recorded frame. The captured frame is
// never changed (the clean copy writes it as it came); the result is a copy with the bubble and
// then the pointer over it, and the rectangle of pixels that differ from the capture, so that a
// writer may convert only that part again.
//
// Placement: feeds give points from the recorded area's top-left corner, y downwards; one point
// is `frame width / areaPoints.width` pixels (1 when the area has no width, and then no pointer
// is drawn). A pointer partly outside the frame is cut at its edges.
//
// Used on the engine's queue only.

#include "Core/Geometry/Geometry.h"
#include "Recorder/CameraFeed.h"
#include "Recorder/PointerFeed.h"

#include <QImage>
#include <QRect>

#include <optional>

namespace zevrin {

struct ComposedFrame
{
    // The whole frame, or only the changed part (then placed at `origin` in the frame).
    QImage image;
    QPoint origin;
    // Frame pixels that differ from the captured frame; empty when none do.
    QRect changed;
};

class FrameCompositor
{
public:
    // `changedPart`: only the changed rectangle (widened to even edges) is copied and drawn,
    // for a writer that converts just that part again.
    enum class Extent { wholeFrame, changedPart };

    explicit FrameCompositor(Size areaPoints) : areaPoints_(areaPoints) {}

    // The frame with the bubble (when both a camera picture and a place are given) and the
    // pointer (when given). Nothing when there is nothing to draw.
    std::optional<ComposedFrame> compose(const QImage& frame,
                                         const std::optional<PointerFeed::Now>& pointer,
                                         const std::optional<QImage>& camera,
                                         const std::optional<CameraFeed::Place>& place,
                                         Extent extent = Extent::wholeFrame) const;

    // Pixels per point for a frame of that width.
    double unit(int frameWidth) const;

private:
    Size areaPoints_;
};

} // namespace zevrin
