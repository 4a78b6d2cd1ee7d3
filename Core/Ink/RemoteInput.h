#pragma once
// One pointer event from the phone pen: the phone's page sends where the pen is, as fractions
// of the target display from its top-left corner, with the tool, colour and size chosen on the
// phone. A plain value; the phone pen builds it from the network and the overlay applies it.
//
// Everything in it comes from another device and is only as trustworthy as that device:
// `isUsable()` tells the overlay whether the numbers can be drawn at all.

#include "Core/Geometry/RGBA.h"

namespace zevrin {

struct RemoteInput
{
    enum class Phase { down, move, up };
    enum class Tool { pen, hl, laser, eraser };

    // How far outside the display a position may lie, in display sizes: a pen that slides off
    // the edge still draws there, a position of 10^300 is nonsense.
    static constexpr double positionReach = 1;

    Phase phase = Phase::down;
    double x = 0;
    double y = 0;
    // 0 and 0.5 mean that the device reports no pressure.
    double pressure = 0;
    Tool tool = Tool::pen;
    RGBA color;
    double size = 0;

    // Whether the pressure means anything.
    bool hasPressure() const { return pressure > 0 && pressure != 0.5; }
    // Every number finite and the position within `positionReach` of the display.
    bool isUsable() const;

    friend bool operator==(const RemoteInput&, const RemoteInput&) = default;
};

} // namespace zevrin
