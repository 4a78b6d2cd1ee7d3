#pragma once
// The top-level windows of the shared controls: the dialog panel, the toast and the hover tip.
// Each floats on its window level above ordinary windows and, every time it is shown, takes its
// sharing type from "hideToolbarInRecordings": left out of our captures while it is on, shared
// read-only otherwise.

#include <QRect>

class QWidget;

namespace zevrin {
class UserDefaults;
}

namespace zevrin::BrandPanels {

enum class Input { takesClicks, passesClicks };

// A notice (toast, tip): override-redirect, so it never takes the focus or activates the
// application; with `passesClicks` the pointer goes through it to whatever lies beneath.
void makeNotice(QWidget* window, int level, Input input);

// A dialog: a frameless window kept above others that takes the keyboard focus.
void makeDialog(QWidget* window, int level);

// The store whose "hideToolbarInRecordings" every window shown from now on follows; it must
// outlive its use here or be taken back with null. Without one the setting's default holds.
void setSettings(const UserDefaults* settings);

// Applies the sharing type, shows the window and puts it on top of its level.
void present(QWidget* window);

// Where a dialog goes: the available area of the screen under the pointer, else of the
// primary screen; empty without a screen.
QRect dialogArea();

} // namespace zevrin::BrandPanels
