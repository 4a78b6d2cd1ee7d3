#pragma once
// The top-level windows of the shared controls (dialog, toast, hover tip): borderless, above
// every window on their window level, and kept out of screen captures while
// "hideToolbarInRecordings" is on (shared read-only otherwise), decided each time one is shown.

class QWidget;

namespace zevrin::FloatingWindow {

enum class Focus { never, takes };
enum class Clicks { passThrough, take };

// Sets the window flags once, before the window is first shown. A window that never takes the
// focus is override-redirect (no window-manager frame, never activated); one that takes it is a
// frameless dialog kept above other windows.
void configure(QWidget* window, Focus focus, Clicks clicks);

// Applies the sharing type, puts the window on `level` and shows it without activating it.
void show(QWidget* window, int level);

// Whether our captures leave the window out (the sharing type none) as `show` last set it.
bool isHiddenFromCaptures(const QWidget* window);

} // namespace zevrin::FloatingWindow
