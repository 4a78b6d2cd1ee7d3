#pragma once
// The latest pointer to draw into the recording: written 60 times a second by the pointer
// recorder on the main thread, read by the engine's queue for every frame. The value is copied
// in and out under the box's lock; the cursor picture is shared, never changed once made.

#include "Platform/Runtime/LockedBox.h"

#include <QImage>

#include <optional>

namespace zevrin {

class PointerFeed
{
public:
    struct Now
    {
        // Position in points from the recorded area's top-left corner, y downwards; may lie up
        // to 40 points outside the area.
        double x = 0;
        double y = 0;
        // The cursor picture at the backing scale of the screen under the area.
        QImage image;
        // Picture size and hot spot in points.
        double w = 0;
        double h = 0;
        double hotX = 0;
        double hotY = 0;
    };

    // Absent: draw no pointer in this frame.
    std::optional<Now> value() const { return value_.get(); }
    void setValue(std::optional<Now> now) { value_.set(std::move(now)); }

private:
    LockedBox<std::optional<Now>> value_;
};

} // namespace zevrin
