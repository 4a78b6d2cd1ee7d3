#include "Overlay/OverlayEnvironment.h"

#include "Platform/X11/DisplayNumbers.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <chrono>
#include <functional>

namespace zevrin {

namespace {

double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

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

OverlayEnvironment OverlayEnvironment::system()
{
    return {steadySeconds, [] { return QPointF(QCursor::pos()); }, systemDisplays};
}

} // namespace zevrin
