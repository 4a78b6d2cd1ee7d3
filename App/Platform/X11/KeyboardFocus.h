#pragma once
// Lending the keyboard focus. A window that is not managed by the window manager (the overlay
// panels) takes the focus itself while the user draws, so Esc and the drawing keys reach it,
// and must hand it back to the window that had it when drawing ends: nothing else would.
// Also answers whether transparency works at all (a compositing manager runs), for the windows
// that must cope without it.
//
// Off X11 (the offscreen platform of the tests) there is no focus to lend: the calls do
// nothing and answer 0 or false.
//
// Main thread only.

#include <cstdint>

namespace zevrin::KeyboardFocus {

// The X window that has the keyboard focus, 0 when none or the focus follows the pointer.
std::uint32_t current();
// Gives the focus to a window that is still viewable; returns false (changing nothing) when it
// is gone or unmapped.
bool giveTo(std::uint32_t window);

// Whether a compositing manager runs, so that transparent pixels show what lies beneath.
bool compositorRunning();

} // namespace zevrin::KeyboardFocus
