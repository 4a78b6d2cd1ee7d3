#include "Recorder/RecorderWindows.h"

#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"

#include <QWidget>

namespace zevrin::RecorderWindows {

void makePanel(QWidget* window, BrandPanels::Input input)
{
    BrandPanels::makeNotice(window, level, input);
    RecordedWindows::setSharingType(window, SharingType::none);
}

void present(QWidget* window)
{
    window->show();
    WindowLevels::shared().raise(window);
}

void dispose(std::unique_ptr<QWidget>& panel)
{
    if (!panel)
        return;
    panel->hide();
    panel.release()->deleteLater();
}

} // namespace zevrin::RecorderWindows
