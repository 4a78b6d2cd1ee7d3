#include "AppMain.h"

#include "Platform/Log.h"
#include "Foundation/AppVersion.h"

#include <QApplication>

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
    return QApplication::exec();
}

} // namespace zevrin
