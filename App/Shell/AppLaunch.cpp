#include "Shell/AppLaunch.h"

#include "Foundation/AppVersion.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Graphics/Appearance.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Settings/UserDefaults.h"
#include "Shell/AppDelegate.h"
#include "Shell/QuitGuard.h"
#include "Shell/QuitSignals.h"
#include "Shell/SingleInstance.h"
#include "Toolbar/ToolbarSettingKeys.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSessionManager>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace zevrin {

namespace {

// Inserts `item` after the first of `neighbours` found (tried in order), else at the end.
void migrate(UserDefaults& settings, const SettingKey<bool>& doneKey, const std::string& item,
             std::initializer_list<const char*> neighbours)
{
    if (settings.get(doneKey))
        return;
    if (std::optional<std::vector<std::string>> items = settings.find(ToolbarSettingKeys::items)) {
        if (std::find(items->begin(), items->end(), item) == items->end()) {
            auto at = items->end();
            for (const char* neighbour : neighbours) {
                const auto found = std::find(items->begin(), items->end(), neighbour);
                if (found != items->end()) {
                    at = found + 1;
                    break;
                }
            }
            items->insert(at, item);
            settings.set(ToolbarSettingKeys::items, *items);
        }
    }
    settings.set(doneKey, true);
}

} // namespace

AppLaunch::Options AppLaunch::parse(const QStringList& arguments, const QString& workingFolder)
{
    Options options;
    const QDir base(workingFolder);
    bool editNext = false;
    for (const QString& argument : arguments) {
        if (editNext && !argument.isEmpty() && !argument.startsWith(QLatin1String("--"))) {
            options.edits << QDir::cleanPath(base.absoluteFilePath(argument));
            editNext = false;
            continue;
        }
        editNext = argument == QLatin1String("--edit");
        if (editNext)
            continue;
        if (argument.startsWith(QLatin1String("--"))) {
            if (argument == QLatin1String("--dock"))
                options.dock = true;
            else if (argument == QLatin1String("--no-tour"))
                options.noTour = true;
            // The first flag other than these two marks a self-test run.
            if (argument != QLatin1String("--dock") && argument != QLatin1String("--lang"))
                options.testRun = true;
        } else if (!argument.isEmpty()) {
            options.files << QDir::cleanPath(base.absoluteFilePath(argument));
        }
    }
    return options;
}

void AppLaunch::migrateToolbarItems(UserDefaults& settings)
{
    migrate(settings, ToolbarSettingKeys::recordButtonAdded, "record", {"screenshot"});
    migrate(settings, ToolbarSettingKeys::stickyButtonAdded, "sticky", {"hide", "screenshot"});
}

int AppLaunch::run(int argc, char** argv)
{
    // Screen capture, global keys and click-through panels are X11 features; under a Wayland
    // session the app runs through XWayland and sees only X11 clients.
    const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    // Read before the toolkit takes its own options out of the list.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    const Options options = parse(arguments, QDir::currentPath());

    // One copy per user: a second launch hands its files and movies over and ends here, before the
    // toolkit or any window exists. A self-test run never hands over; it serves only when no
    // copy runs.
    SingleInstance instance(SingleInstance::defaultSocketPath());
    const std::optional<SingleInstance::Claim> running = instance.findRunning(
        options.files,
        options.testRun ? SingleInstance::Mode::serveIfFree : SingleInstance::Mode::handOver,
        options.edits);
    if (running == SingleInstance::Claim::handedOver) {
        Log::debug("app: handed over to the running copy");
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zevrin"));
    QApplication::setOrganizationDomain(QStringLiteral("zevrin.net"));
    QApplication::setApplicationVersion(QString::fromStdString(AppVersion::current()));
    QApplication::setQuitOnLastWindowClosed(false);
    const SingleInstance::Claim claim = running ? *running : instance.serve();

    Log::debug("app: Zevrin " + AppVersion::current() + " started");
    if (options.testRun)
        Log::debug("app: self-test run");
    if (wayland)
        Log::error("app: running under Wayland through XWayland; only X11 windows can be "
                   "captured, drawn over and followed");

    // Views read the appearance and the language as they paint, so both are settled first.
    Appearance::shared();
    L10n::resolved();
    L10n::translateToolkit();

    AppDelegate delegate(options, claim == SingleInstance::Claim::serving ? &instance : nullptr);
    delegate.applicationDidFinishLaunching();

    // Every way out goes through the quit guard: the signals a service manager or a terminal
    // sends, and the end of the desktop session.
    QuitSignals signals_([&delegate](int signal) {
        Log::debug("app: quit requested by signal " + std::to_string(signal));
        delegate.quitGuard().requestQuit();
    });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [&delegate](QSessionManager&) { delegate.quitGuard().requestQuit(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app,
                     [&delegate] { delegate.applicationWillTerminate(); });

    delegate.open(options.files);
    delegate.edit(options.edits);
    return QApplication::exec();
}

} // namespace zevrin
