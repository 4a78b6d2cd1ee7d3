/*
 * Takes right clicks away from other windows when the overlay wants them, and hands the rest back.
 * The button is grabbed synchronously, so the X server holds a press until `handle` answers it
 * with `release`. `handle` runs on the tap thread and asks the main thread about the press; after
 * a yes, moves and the button's release are queued to the overlay until the drag ends.
 */
#include "Input/RightClickGrab.h"

#include "Platform/Runtime/Log.h"

namespace zevrin {

RightClickGrab::RightClickGrab(Overlay overlay, TapThread& taps)
    : overlay_(std::move(overlay)), taps_(taps)
{
    taps_.sync([&] {
        X11::TapConnection* connection = taps_.connection();
        if (connection == nullptr)
            return;
        // A failed grab leaves `handler_` at 0, which tells the destructor that there is nothing
        // to undo.
        if (connection->grabButtonSync(rightButton) != X11::GrabResult::grabbed)
            return;
        handler_ = taps_.addHandler([this](const X11::InputEvent& event) { handle(event); });
        installed_ = true;
    });
    if (installed_)
        Log::debug("right-click grab ready");
    else
        Log::error("right-click grab: button 3 not grabbed");
}

RightClickGrab::~RightClickGrab()
{
    taps_.sync([&] {
        if (handler_ == 0)
            return;
        if (X11::TapConnection* connection = taps_.connection())
            connection->ungrabButton(rightButton);
        taps_.removeHandler(handler_);
        handler_ = 0;
    });
}

void RightClickGrab::handle(const X11::InputEvent& event)
{
    X11::TapConnection* connection = taps_.connection();
    if (connection == nullptr)
        return;
    const QPoint point(event.rootX, event.rootY);
    switch (event.kind) {
    case X11::InputEvent::Kind::buttonPress: {
        if (event.button != rightButton)
            return;
        constexpr std::uint16_t drawChord = X11::Modifier::control | X11::Modifier::alt;
        // Tested with a mask, so Ctrl+Alt with Shift is passed on as well.
        if ((event.modifiers & drawChord) == drawChord) {
            connection->release(X11::PointerRelease::replay, event.time);
            return;
        }
        // The destructor waits for this handler, so `this` outlives the question.
        const std::optional<bool> hit =
            TapThread::askMain<bool>(taps_.clock(), decisionSeconds, [this, point] {
                // Without a `grabAt` callback the answer is no, and the click goes to the window
                // below.
                return overlay_.grabAt && overlay_.grabAt(point);
            });
        if (!hit)
            Log::debug("right-click: main thread busy, click passed on");
        // No answer in time counts as a no. Either way the press must be released, or the pointer
        // would stay frozen.
        if (!hit.value_or(false)) {
            connection->release(X11::PointerRelease::replay, event.time);
            return;
        }
        Log::debugLazy([&] {
            return "right-click grab at " + std::to_string(point.x()) + "," +
                   std::to_string(point.y());
        });
        // Marks the drag as the overlay's; moves and releases that come without it are ignored.
        active_ = true;
        // The pointer stays ours until the button goes up: the drag is the overlay's.
        connection->release(X11::PointerRelease::keep, event.time);
        return;
    }
    case X11::InputEvent::Kind::motion:
        if (active_)
            Dispatch::main(guard_.get(), [this, point] {
                if (overlay_.dragTo)
                    overlay_.dragTo(point);
            });
        return;
    case X11::InputEvent::Kind::buttonRelease:
        if (event.button != rightButton || !active_)
            return;
        active_ = false;
        // Queued like the moves before it, with the point copied, since the event is gone by the
        // time the call runs.
        Dispatch::main(guard_.get(), [this, point] {
            if (overlay_.releaseAt)
                overlay_.releaseAt(point);
        });
        return;
    default:
        return;
    }
}

} // namespace zevrin
