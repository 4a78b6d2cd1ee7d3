/*
 * Turns each fresh Esc press, grabbed through the tap thread, into one action on the main thread.
 * Starting and stopping change the grab, the handler and the key state inside `taps_.sync`, while
 * the handler filters presses and queues the action without waiting.
 */
#include "Overlay/BoardEscape.h"

#include "Platform/Runtime/Log.h"

namespace zevrin {

BoardEscape::BoardEscape(Overlay overlay, TapThread& taps)
    : overlay_(std::move(overlay)), taps_(taps)
{
}

BoardEscape::~BoardEscape()
{
    // The handler captures `this`, so it must be removed before the fields go away.
    stop();
}

void BoardEscape::start()
{
    if (listening_)
        return;
    bool grabbed = false;
    taps_.sync([&] {
        X11::TapConnection* connection = taps_.connection();
        if (connection == nullptr)
            return;
        if (connection->grabKey(X11::KeySym::escape, 0) != X11::GrabResult::grabbed)
            return;
        // Listening may have ended with Esc held down; a stale flag would swallow the first press.
        // The handler is added only after the grab has succeeded, so a failure leaves nothing to
        // undo.
        escapeDown_ = false;
        releasedAt_ = 0;
        handler_ = taps_.addHandler([this](const X11::InputEvent& event) { handle(event); });
        grabbed = true;
    });
    // `listening_` stays false, so a later `start` tries again.
    if (!grabbed) {
        Log::error("board Esc: no event tap");
        return;
    }
    listening_ = true;
    Log::debug("board Esc: listening");
}

void BoardEscape::stop()
{
    if (!listening_)
        return;
    taps_.sync([&] {
        if (X11::TapConnection* connection = taps_.connection())
            connection->ungrabKey(X11::KeySym::escape, 0);
        taps_.removeHandler(handler_);
        handler_ = 0;
    });
    listening_ = false;
    Log::debug("board Esc: stopped");
}

void BoardEscape::handle(const X11::InputEvent& event)
{
    if (event.keysym != X11::KeySym::escape || (event.modifiers & X11::Modifier::chordMask) != 0)
        return;
    if (event.kind == X11::InputEvent::Kind::keyRelease) {
        escapeDown_ = false;
        releasedAt_ = event.time;
        return;
    }
    if (event.kind != X11::InputEvent::Kind::keyPress)
        return;
    // The server repeats a held key either as presses without releases or as a release and a
    // press with the same time stamp; both are swallowed without action.
    const bool repeat = escapeDown_ || (releasedAt_ != 0 && event.time == releasedAt_);
    escapeDown_ = true;
    if (repeat)
        return;
    Dispatch::main(guard_.get(), [this] { escape(); });
}

void BoardEscape::escape()
{
    if (overlay_.commitOpenText && overlay_.commitOpenText())
        return;
    // With draw mode on, the board stays for this press, even if `setDrawMode` is empty.
    if (overlay_.drawMode && overlay_.drawMode()) {
        if (overlay_.setDrawMode)
            overlay_.setDrawMode(false);
    } else if (overlay_.closeBoard) {
        overlay_.closeBoard();
    }
}

} // namespace zevrin
