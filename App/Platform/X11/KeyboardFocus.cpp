#include "Platform/X11/KeyboardFocus.h"

#include "Platform/X11/X11.h"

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

bool compositorRunning()
{
    return X11::compositorRunning();
}

} // namespace zevrin::KeyboardFocus
