#pragma once
// The small windows around a recording: the 3-2-1 countdown (RecorderCountdown), the control
// bar above the recorded area (RecorderControlBar) and the card shown after a save
// (RecorderSavedCard). The recorder controller owns one of each for the whole run; each makes
// its window when shown and drops it when closed.
//
// All of them float at level 28, never take the keyboard focus from the application being
// presented, and are kept out of every capture the application makes whatever
// "hideToolbarInRecordings" says: a recording must never show its own controls. Rectangles
// given to them are global points with the origin at the bottom-left of the primary screen
// (ScreenSpace's convention), like the recording target's.
//
// Main thread only.

#include "Core/Geometry/Geometry.h"
#include "Foundation/Panels/BrandPanels.h"

#include <memory>

class QScreen;
class QWidget;

namespace zevrin {
class WindowLevels;
}

namespace zevrin::RecorderWindows {

inline constexpr int level = 28;

// A new recorder panel: override-redirect at `level`, never focused, cut to its painted
// pixels without a compositor, and left out of our captures.
std::unique_ptr<QWidget> makePanel(BrandPanels::Input input);

// The screen a window goes to: the one given, else (it is gone) the primary screen; null
// without any screen.
QScreen* screenOrPrimary(QScreen* screen);

// Places the panel at `frame` (bottom-left global points) and shows it on top of its level in
// `levels` without activating the application.
void present(QWidget* window, const Rect& frame, WindowLevels& levels);

// Hides the panel now and deletes it once control is back in the event loop: a button of the
// panel may be the one whose action closes it.
void dispose(std::unique_ptr<QWidget>& panel);

} // namespace zevrin::RecorderWindows
