#pragma once
// What one recording captures: a whole screen, one window of another program, or an area of a
// screen. Built by the setup, read by the engine and the controller.
//
// Rectangles are global points with the origin at the bottom-left corner of the primary screen,
// y growing upwards (ScreenSpace's convention). The screen is held weakly: a screen unplugged
// between the setup and the start reads as null, and the engine answers "The screen to record
// was not found.".

#include "Core/Geometry/Geometry.h"

#include <QPointer>
#include <QScreen>

#include <cstdint>

namespace zevrin {

struct RecordingTarget
{
    enum class Kind { screen, window, region };

    Kind kind = Kind::screen;
    QPointer<QScreen> screen;
    // The window's X id (window targets only).
    std::uint32_t window = 0;
    // The window's frame (window) or the area (region); the screen's frame is read from the
    // screen itself when the recording starts.
    Rect frame;

    static RecordingTarget wholeScreen(QScreen* screen) { return {Kind::screen, screen, 0, {}}; }
    static RecordingTarget oneWindow(std::uint32_t id, QScreen* screen, Rect frame)
    {
        return {Kind::window, screen, id, frame};
    }
    static RecordingTarget area(QScreen* screen, Rect rect)
    {
        return {Kind::region, screen, 0, rect};
    }
};

} // namespace zevrin
