/*
 * Supplies the real time, pointer and displays as functions, so that each call reads the present
 * state.
 */
#include "Overlay/OverlayEnvironment.h"

#include "Input/TapThread.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/X11/DisplayNumbers.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <functional>

namespace zevrin {

namespace {

std::vector<OverlayDisplay> systemDisplays()
{
    std::vector<OverlayDisplay> out;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (const auto number = displayID(screen))
            out.push_back({*number, screen->geometry(), screen});
    }
    return out;
}

} // namespace

OverlayEnvironment OverlayEnvironment::system(Clock& clock)
{
    // The clock is captured by reference and must outlive this environment and its copies.
    return {[&clock] { return clock.now(); }, [] { return QPointF(QCursor::pos()); },
            systemDisplays, &TapThread::shared()};
}

} // namespace zevrin
