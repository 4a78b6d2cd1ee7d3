#pragma once
// What the recorder controller asks of its three floating windows: the 3-2-1 countdown, the
// control bar that floats by the recorded area while the recording runs, and the card shown
// once a file is saved. The windows themselves live in RecorderWindows; this interface keeps
// the controller free of them, so its tests hand in a fake that only notes the calls.
//
// Rectangles are global points with the origin at the bottom left of the primary screen (the
// target's own space). Main thread only: every call and every callback.

#include "Core/Geometry/Geometry.h"

#include <QString>

#include <functional>

class QScreen;

namespace zevrin {

class RecorderViews
{
public:
    virtual ~RecorderViews() = default;

    // Countdown. Shows the count centred on `over` and calls `done` once it has run out;
    // `countdownCancel` stops it without calling `done` and is harmless when none runs.
    virtual void countdownRun(Rect over, std::function<void()> done) = 0;
    virtual void countdownCancel() = 0;

    // Control bar. `barShow` places a new bar next to `near` on `on`; `barUpdate` shows the
    // elapsed time and the paused state (nothing while closed); `barBusy` dims the bar and
    // makes its buttons do nothing until it closes.
    virtual void barShow(Rect near, QScreen* on) = 0;
    virtual void barUpdate(double seconds, bool paused) = 0;
    virtual void barBusy() = 0;
    virtual void barClose() = 0;
    // The bar's buttons; set once by the controller.
    std::function<void()> onPause;
    std::function<void()> onStop;
    std::function<void()> onDiscard;

    // Saved card. Replaces any card on screen with one for `file` on `on`.
    virtual void savedShow(const QString& file, QScreen* on) = 0;
    // The height of the card a file would get, in points, so a notice can stand above it.
    virtual double savedHeight(const QString& file) const = 0;
    // The card's Edit button; set once by the controller.
    std::function<void(const QString& file)> onTrim;
};

} // namespace zevrin
