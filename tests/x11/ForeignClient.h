/*
 * Opens top-level windows over a private xcb connection, so the server counts them as belonging to
 * a client other than the one under test. A window gets its properties before it is mapped, and
 * the final flush does not wait for the server; call sync() when a test needs the requests to have
 * been handled. Created ids are remembered so that the destructor can wait until the windows have
 * gone.
 */
#pragma once
// Windows of another program for the window list's tests: a connection of their own, with the
// title, class, process id, window type, shadow and opacity properties a test asks for.

#include "Platform/X11/X11.h"
#include "X11TestSupport.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace zevrin::test {

// Another program's windows: a connection of their own, so they are not the application's.
class ForeignClient
{
public:
    ForeignClient() : c_(xcb_connect(nullptr, nullptr))
    {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    }
    ~ForeignClient()
    {
        // The frames must be looked up first: this needs the open connection and windows that
        // still exist. The waiting afterwards needs just the saved ids, and keeps these windows
        // out of the next test.
        std::vector<std::uint32_t> frames;
        for (xcb_window_t w : created_)
            frames.push_back(topLevelOf(c_, w));
        // Closing the connection makes the server destroy the windows it created.
        xcb_disconnect(c_);
        for (std::uint32_t frame : frames)
            waitUntilGone(frame);
    }
    ForeignClient(const ForeignClient&) = delete;
    ForeignClient& operator=(const ForeignClient&) = delete;

    struct Options
    {
        std::string title;
        std::string instance = "zevrin-test";
        std::string className = "ZevrinTest";
        const char* type = nullptr; // a _NET_WM_WINDOW_TYPE_* name
        std::uint32_t gtkShadow = 0;
        std::optional<std::uint32_t> opacity = std::nullopt;
        std::uint32_t pid = 4242; // _NET_WM_PID
        // Zero can stand for "none" because no X window has that id.
        xcb_window_t id = 0;      // a given id of this client, else a new one
    };

    xcb_window_t create(int x, int y, std::uint16_t width, std::uint16_t height, const Options& o)
    {
        const xcb_window_t w = o.id ? o.id : xcb_generate_id(c_);
        const std::uint32_t values[] = {screen_->white_pixel};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen_->root, std::int16_t(x),
                          std::int16_t(y), width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen_->root_visual, XCB_CW_BACK_PIXEL, values);
        setText(w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), o.title);
        setText(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, o.title);
        // WM_CLASS is two strings, each ended by a null byte: the defaults give 11 + 1 + 10 + 1 =
        // 23 bytes. The nulls are built by count because a "\0" literal would append nothing.
        setText(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                o.instance + std::string(1, '\0') + o.className + std::string(1, '\0'));
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL,
                            32, 1, &o.pid);
        if (o.type) {
            const xcb_atom_t type = atom(o.type);
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"),
                                XCB_ATOM_ATOM, 32, 1, &type);
        }
        if (o.gtkShadow) {
            const std::uint32_t s[] = {o.gtkShadow, o.gtkShadow, o.gtkShadow, o.gtkShadow};
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_GTK_FRAME_EXTENTS"),
                                XCB_ATOM_CARDINAL, 32, 4, s);
        }
        // Optional, since 0 is a real opacity (fully transparent), whereas a gtkShadow of 0 leaves
        // its property out.
        if (o.opacity)
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_OPACITY"),
                                XCB_ATOM_CARDINAL, 32, 1, &*o.opacity);
        // Mapped last, so whoever reacts to the window appearing can already read its properties.
        xcb_map_window(c_, w);
        xcb_flush(c_);
        created_.push_back(w);
        return w;
    }

    void destroy(xcb_window_t w)
    {
        xcb_destroy_window(c_, w);
        sync();
    }

    // Waits until the server handled everything sent so far.
    void sync()
    {
        // The server handles one connection's requests in order, so a reply to this one proves the
        // earlier ones are done. The answer itself is not used.
        X11::Reply<xcb_get_input_focus_reply_t> r(
            xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }

private:
    xcb_atom_t atom(const char* name)
    {
        // The 0 asks the server to create the atom if it does not exist yet.
        X11::Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    void setText(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const std::string& value)
    {
        // Format 8 counts bytes, so the nulls inside a WM_CLASS value are kept.
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, property, type, 8,
                            std::uint32_t(value.size()), value.data());
    }

    xcb_connection_t* c_;
    xcb_screen_t* screen_;
    std::vector<xcb_window_t> created_;
};

} // namespace zevrin::test
