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

class QWidget;

namespace zevrin::KeyboardFocus {

// The X window that has the keyboard focus, 0 when none or the focus follows the pointer.
std::uint32_t current();
// Gives the focus to a window that is still viewable; returns false (changing nothing) when it
// is gone or unmapped.
bool giveTo(std::uint32_t window);

// Lends the keyboard to one of our windows that the window manager does not manage (a dialog,
// the colour panel, a text editor on the overlay) and gives it back to the window that had it.
// Focus is set with the server's current time, never with the toolkit's last event time: that
// one lags behind when the focus moved to another program in between, and the server ignores a
// focus change stamped earlier than the last one.
class Loan
{
public:
    Loan() = default;
    // Takes the keyboard for `window` now; the window must be shown.
    explicit Loan(QWidget* window);
    Loan(const Loan&) = delete;
    Loan& operator=(const Loan&) = delete;
    Loan(Loan&& other) noexcept;
    Loan& operator=(Loan&& other) noexcept;
    ~Loan();

    // Moves the keyboard to another of our windows, still to be given back to the window that
    // had it first; when another program took the keyboard meanwhile, that one gets it back
    // instead. Starts a loan when none is active.
    void passTo(QWidget* window);
    // Gives the keyboard back, unless the user already moved it elsewhere. Once only. A window
    // of ours that lent it gets it back while it still shows (the colour panel opened from the
    // drawing overlay returns the keyboard to the overlay).
    void giveBack();
    bool isActive() const { return active_; }
    // The window that holds the keyboard on loan, 0 when none.
    std::uint32_t lentTo() const { return active_ ? to_ : 0; }
    // The window that had the keyboard before, 0 when none.
    std::uint32_t lentFrom() const { return from_; }

private:
    std::uint32_t from_ = 0;
    std::uint32_t to_ = 0;
    bool active_ = false;
};

// Whether a compositing manager runs, so that transparent pixels show what lies beneath.
bool compositorRunning();

} // namespace zevrin::KeyboardFocus
