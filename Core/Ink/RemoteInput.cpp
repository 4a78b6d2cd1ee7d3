/*
 * Accepts an event only when all eight numbers are finite and both position fractions lie from -1
 * to 2 inclusive.
 */
#include "Core/Ink/RemoteInput.h"

#include <cmath>

namespace zevrin {

bool RemoteInput::isUsable() const
{
    for (double v : {x, y, pressure, size, color.r, color.g, color.b, color.a}) {
        if (!std::isfinite(v))
            return false;
    }
    auto near = [](double fraction) {
        return fraction >= -positionReach && fraction <= 1 + positionReach;
    };
    return near(x) && near(y);
}

} // namespace zevrin
