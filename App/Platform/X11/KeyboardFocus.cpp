#include "Platform/X11/KeyboardFocus.h"

#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/X11.h"

#include <QWidget>

#include <algorithm>
#include <utility>

namespace zevrin::KeyboardFocus {

std::uint32_t current()
{
    xcb_connection_t* c = X11::connection();
    if (!c)
        return 0;
    X11::Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!reply || reply->focus == XCB_NONE || reply->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return 0;
    return reply->focus;
}

bool giveTo(std::uint32_t window)
{
    xcb_connection_t* c = X11::connection();
    if (!c || window == 0)
        return false;
    X11::Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return false;
    // Checked, so that a window destroyed in between gives an error reply here instead of an
    // asynchronous error for Qt's handler.
    X11::Reply<xcb_generic_error_t> error(xcb_request_check(
        c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME)));
    return !error;
}

Loan::Loan(QWidget* window)
{
    if (!window || !X11::connection())
        return;
    from_ = current();
    to_ = static_cast<std::uint32_t>(window->winId());
    active_ = giveTo(to_);
}

void Loan::passTo(QWidget* window)
{
    if (!window || !X11::connection())
        return;
    if (!active_) {
        *this = Loan(window);
        return;
    }
    const std::uint32_t now = current();
    const auto own = RecordedWindows::ownWindowIds();
    const bool ours =
        now == 0 || now == X11::rootWindow() || std::find(own.begin(), own.end(), now) != own.end();
    if (!ours)
        from_ = now;
    to_ = static_cast<std::uint32_t>(window->winId());
    active_ = giveTo(to_);
}

Loan::Loan(Loan&& other) noexcept
    : from_(std::exchange(other.from_, 0)), to_(std::exchange(other.to_, 0)),
      active_(std::exchange(other.active_, false))
{
}

Loan& Loan::operator=(Loan&& other) noexcept
{
    if (this != &other) {
        giveBack();
        from_ = std::exchange(other.from_, 0);
        to_ = std::exchange(other.to_, 0);
        active_ = std::exchange(other.active_, false);
    }
    return *this;
}

Loan::~Loan()
{
    giveBack();
}

void Loan::giveBack()
{
    if (!active_)
        return;
    active_ = false;
    xcb_connection_t* c = X11::connection();
    if (!c)
        return;
    // The user clicked into another program meanwhile: the keyboard is theirs to keep.
    const std::uint32_t now = current();
    const auto own = RecordedWindows::ownWindowIds();
    const bool stillOurs = now == 0 || now == to_ || now == X11::rootWindow() ||
                           std::find(own.begin(), own.end(), now) != own.end();
    if (!stillOurs)
        return;
    // giveTo() refuses a window that no longer shows, ours or not.
    if (from_ != 0 && from_ != to_ && giveTo(from_))
        return;
    // Nobody had it, or that window is gone: let the keyboard follow the pointer again rather
    // than leave it on a hidden window of ours.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                        XCB_CURRENT_TIME);
    xcb_flush(c);
}

bool compositorRunning()
{
    return X11::compositorRunning();
}

} // namespace zevrin::KeyboardFocus
