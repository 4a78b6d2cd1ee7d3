#pragma once
// A right click on the overlay's ink, from any program, grabs that ink: draw mode turns on, the
// item is selected, and the right drag that follows moves it. Button 3 is grabbed on the root
// window synchronously, so each right press freezes the pointer until we decide: the main thread
// is asked, within `decisionSeconds`, whether ink lies under the press. On ink the press is kept
// and the drag and release go to the overlay; otherwise (no ink, no answer in time, Ctrl+Alt
// held) the press is replayed to the window beneath as if we had never grabbed it.
//
// Threads: the decision, drags and release run on the main thread through `Overlay`; the button
// handler and `active_` are the event-tap thread's. A decision that the main thread did not
// begin in time is dropped, never run late.

#include "Input/TapThread.h"

#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>

namespace zevrin {

class RightClickGrab
{
public:
    static constexpr double decisionSeconds = 0.15;
    static constexpr std::uint8_t rightButton = 3;

    // What the grab needs of the overlay manager; points are global, in Qt's top-left
    // coordinates. Main thread.
    struct Overlay
    {
        // Turns draw mode on and selects the ink under the point; false (draw mode left as it
        // was) when there is none, draw mode is on already or the ink is hidden.
        std::function<bool(QPoint global)> grabAt;
        std::function<void(QPoint global)> dragTo;
        std::function<void(QPoint global)> releaseAt;
    };

    RightClickGrab(Overlay overlay, TapThread& taps);
    ~RightClickGrab();
    RightClickGrab(const RightClickGrab&) = delete;
    RightClickGrab& operator=(const RightClickGrab&) = delete;

    bool isInstalled() const { return installed_; }

private:
    void handle(const X11::InputEvent& event);

    Overlay overlay_;
    TapThread& taps_;
    std::unique_ptr<QObject> guard_ = std::make_unique<QObject>();
    bool installed_ = false; // main thread
    // Event-tap thread:
    int handler_ = 0;
    bool active_ = false;
};

} // namespace zevrin
