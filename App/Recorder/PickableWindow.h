#pragma once
// A window of another program that can be recorded: the recorder's setup lists them on its
// overlay and in its card, and a chosen one becomes the window target of a recording.
//
// The list comes from the window manager's list (WindowList, the one sticky ink reads), front
// to back, cut to what a user would call a window: shown now, an ordinary window (not a dock,
// menu, tooltip or one kept above or below the others), not one of this process's, at least
// minWidth × minHeight points and not all but invisible. Frames are global points with the
// origin at the bottom left of the primary screen.
//
// Titles belong to other programs and are never logged.
//
// Main thread only: all() asks the X server synchronously.

#include "Core/Geometry/Geometry.h"
#include "Platform/X11/WindowList.h"
#include "Recorder/RecordingTarget.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QScreen;

namespace zevrin {

class ScreenSpace;

struct PickableWindow
{
    std::uint32_t id = 0;
    Rect frame;
    QString owner; // the application's name, "" when the window gives none
    QString title; // "" when none
    std::int32_t pid = 0;

    static constexpr double minWidth = 80;
    static constexpr double minHeight = 60;
    static constexpr double minAlpha = 0.05;

    friend bool operator==(const PickableWindow&, const PickableWindow&) = default;

    // The recordable windows on the screens now, front to back.
    static std::vector<PickableWindow> all();
    // The same cut over a list already read: `listed` front to back with bounds in Qt's global
    // points, `ownPid` this process.
    static std::vector<PickableWindow> pickable(const std::vector<ListedWindow>& listed,
                                                std::int32_t ownPid, const ScreenSpace& space);

    // The window as a recording target, on the screen that shows most of it; `fallback` only
    // when there is no screen at all.
    RecordingTarget target(QScreen* fallback) const;
    // Of `screens`, the one whose frame overlaps `frame` most; an equal overlap keeps the
    // earlier screen. Nothing when the list is empty.
    static std::optional<std::size_t> mostOverlapped(const Rect& frame,
                                                     const std::vector<Rect>& screens);
};

} // namespace zevrin
