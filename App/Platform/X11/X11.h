#pragma once
// Access to the X server connection that Qt's xcb platform opened, for the few things Qt does
// not do itself (RandR outputs, stacking, input shapes, compositor detection). Only files in
// App/Platform include this header.
//
// Every function answers "nothing" (null, 0, false) when the application does not run on X11,
// for example under the offscreen platform of the tests.

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace zevrin::X11 {

// Frees a reply or other malloc'd result of an XCB call.
struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t* connection();
// The root window of Qt's default screen, or 0.
xcb_window_t rootWindow();
// The atom with that name, created when missing; 0 without a connection.
xcb_atom_t atom(const char* name);
// The name of an atom, or empty.
std::string atomName(xcb_atom_t atom);
// Whether a compositing manager runs on Qt's default screen (owns _NET_WM_CM_Sn). Without one,
// transparent pixels of a window show black.
bool compositorRunning();

} // namespace zevrin::X11
