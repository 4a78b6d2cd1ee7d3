/*
 * Each query starts from the running Qt application's X11 interface and borrows its connection or
 * display, so nothing here opens or closes one. The atom and selection queries send a request and
 * block until its reply comes, which Reply then frees. A server error is discarded and shows only
 * as a null reply.
 */
#include "Platform/X11/X11.h"

#include <QGuiApplication>
#include <X11/Xlib.h>

#include <cstring>

namespace zevrin::X11 {

namespace {

QNativeInterface::QX11Application* nativeApp()
{
    auto* app = qGuiApp;
    // Null before the application object exists and after it is gone; under another platform
    // plugin it is nativeInterface that gives null.
    if (!app)
        return nullptr;
    return app->nativeInterface<QNativeInterface::QX11Application>();
}

} // namespace

xcb_connection_t* connection()
{
    auto* x11 = nativeApp();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow()
{
    auto* x11 = nativeApp();
    if (!x11 || !x11->display())
        return 0;
    return static_cast<xcb_window_t>(XDefaultRootWindow(x11->display()));
}

xcb_atom_t atom(const char* name)
{
    xcb_connection_t* c = connection();
    if (!c || !name)
        return XCB_ATOM_NONE;
    const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string atomName(xcb_atom_t atom)
{
    xcb_connection_t* c = connection();
    if (!c || atom == XCB_ATOM_NONE)
        return {};
    Reply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!reply)
        return {};
    // The name in the reply has no terminating zero, so its length must be passed along.
    return std::string(xcb_get_atom_name_name(reply.get()),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

bool compositorRunning()
{
    auto* x11 = nativeApp();
    xcb_connection_t* c = connection();
    if (!x11 || !c || !x11->display())
        return false;
    // The selection is per screen: screen 0 gives _NET_WM_CM_S0.
    const std::string name = "_NET_WM_CM_S" + std::to_string(XDefaultScreen(x11->display()));
    const xcb_atom_t selection = atom(name.c_str());
    Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return reply && reply->owner != XCB_NONE;
}

} // namespace zevrin::X11
