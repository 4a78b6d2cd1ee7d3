#pragma once
// What the overlay asks of the world outside: the time, where the pointer is and which displays
// are attached. The application uses system(), whose time is the services' clock; tests hand in
// fakes so they can advance time, move the pointer and plug displays in and out without sleeping
// or touching real screens.

#include <QPointF>
#include <QRect>

#include <cstdint>
#include <functional>
#include <vector>

class QScreen;

namespace zevrin {

class Clock;
class TapThread;

// One attached display as the overlay sees it.
struct OverlayDisplay
{
    std::uint32_t number = 0;  // stable across unplug and replug
    QRect frame;               // Qt global coordinates (top-left origin), logical pixels
    QScreen* screen = nullptr; // the Qt screen, when there is one
};

struct OverlayEnvironment
{
    // Monotonic seconds since an arbitrary fixed start. Every event stamp, the laser trail,
    // the rest before a lifted pen and the disappearing-ink wait read this one clock; it reads
    // the same Clock the overlay's timers run on.
    std::function<double()> clock;
    // The pointer's global location in Qt coordinates.
    std::function<QPointF()> pointer;
    // The displays in the system's order; a display the system gives no number is left out.
    std::function<std::vector<OverlayDisplay>()> displays;
    // The event-tap thread on which an overlay with panels listens to the keyboard and mouse
    // system-wide (the board's Esc, the right-click grab). Null for tests on fake displays,
    // which must not grab the real display's input.
    TapThread* systemInput = nullptr;

    // Time from `clock`, the real pointer and the real displays, with system-wide input on the
    // application's tap thread.
    static OverlayEnvironment system(Clock& clock);
};

} // namespace zevrin
