#include "AppMain.h"

#include "Foundation/AppServices.h"
#include "Foundation/AppVersion.h"
#include "Foundation/Localization/L10n.h"
#include "Overlay/OverlayManager.h"
#include "Platform/Graphics/Appearance.h"
#include "Platform/Runtime/Log.h"
#include "Recorder/RecorderController.h"
#include "Shell/GlobalShortcuts.h"

#include <QApplication>
#include <QThreadPool>

#include <cstdlib>

namespace zevrin {

int runApplication(int argc, char** argv)
{
    // Screen capture, global keys and click-through panels are X11 features; under a Wayland
    // session the app runs through XWayland and sees only X11 clients.
    const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zevrin"));
    QApplication::setOrganizationDomain(QStringLiteral("zevrin.net"));
    QApplication::setApplicationVersion(QString::fromStdString(AppVersion::current()));
    QApplication::setQuitOnLastWindowClosed(false);

    Log::debug("app: Zevrin " + AppVersion::current() + " started");
    if (wayland)
        Log::error("app: running under Wayland through XWayland; only X11 windows can be "
                   "captured, drawn over and followed");

    // Views read the appearance and the language as they paint, so both are settled first.
    Appearance::shared();
    L10n::resolved();

    // The one controller of on-screen drawing, kept for the whole run: a transparent panel on
    // every display, click-through until draw mode is turned on.
    OverlayManager overlay(OverlayManager::Creation::withPanels, AppServices::live());

    // Ctrl+Alt+D and its siblings work from every program; they are the way in until the
    // toolbar and the tray menu exist.
    GlobalShortcuts shortcuts(overlay);
    shortcuts.registerHotkeys();

    // Temporary files an earlier run left in the recordings folder are cleared once per launch,
    // in the background while the user may already be working.
    QThreadPool::globalInstance()->start(
        [] { RecorderController::sweepTemp(std::chrono::system_clock::now()); });
    return QApplication::exec();
}

} // namespace zevrin
