/*
 * Shared steps in the life of a recorder panel: creating it hidden from captures, choosing its
 * screen, placing and raising it, and disposing of it.
 */
#include "Recorder/RecorderWindows.h"

#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"

#include <QGuiApplication>
#include <QWidget>

namespace zevrin::RecorderWindows {

std::unique_ptr<QWidget> makePanel(BrandPanels::Input input)
{
    auto window = std::make_unique<QWidget>();
    BrandPanels::makeNotice(window.get(), level, input);
    RecordedWindows::setSharingType(window.get(), SharingType::none);
    return window;
}

QScreen* screenOrPrimary(QScreen* screen)
{
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

void present(QWidget* window, const Rect& frame, WindowLevels& levels)
{
    window->setGeometry(ScreenSpace::current().toQt(frame).toRect());
    window->show();
    levels.raise(window);
}

void dispose(std::unique_ptr<QWidget>& panel)
{
    if (!panel)
        return;
    panel->hide();
    // release() empties the caller's pointer, so Qt alone owns the pending deletion and a second
    // dispose() returns early.
    panel.release()->deleteLater();
}

} // namespace zevrin::RecorderWindows
