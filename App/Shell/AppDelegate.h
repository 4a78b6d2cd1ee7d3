#pragma once
// The spine of the application: created once by process start, it builds every long-lived
// controller in a fixed launch order, wires the callbacks between them, and owns the status
// menu, the global shortcuts, hold-to-draw, the quit guard, the opening of drawing files and
// the reaction to a language change. Everything it creates lives until the process ends.
//
// Launch order (`applicationDidFinishLaunching`):
//    1 log the permissions          2 listen for later launches     3-4 toolbar-list migrations
//    5 overlay manager              6 toolbar (its exit goes through the quit guard)
//    7 keep the toolbar on screen when displays change              8 appearance
//    9 Settings window             10 presenter effects (seam)      11 recorder
//   12-20 callbacks between toolbar, Settings, recorder, editor, library, tour, feedback and
//         the phone pen             21 status item and menu          22 global shortcuts
//   23 hold-to-draw                24-25 first-run tour             26 updater and usage ping
// The steps whose owner is not in this build yet are seams (marked "seam:"); the order of the
// steps stays as it is when they land.
//
// Main thread only. Every callback handed to another object captures this delegate through a
// QPointer or a context object, so a callback that outlives it does nothing.

#include "Foundation/AppServices.h"
#include "Input/Hotkeys.h"
#include "Platform/Runtime/Dispatch.h"
#include "Shell/AppLaunch.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QScreen;
class QTimer;

namespace zevrin {

class FeedbackWindowController;
class GlobalShortcuts;
class OverlayManager;
class PhonePen;
class PresenterEffects;
class PhonePenWindowController;
class QuitGuard;
class RecorderController;
class SettingsWindowController;
class ShortcutsWindowController;
class SingleInstance;
class TapInput;
class StatusMenu;
class ToolbarController;
class Tour;

class AppDelegate : public QObject
{
    Q_OBJECT
public:
    // `instance` is the single-instance server when this copy serves later launches.
    AppDelegate(AppLaunch::Options options, SingleInstance* instance, QObject* parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    // The last words before the event loop ends: shortcuts go, settings are written.
    void applicationWillTerminate();

    // Opens the first drawing file among `paths` (extension exactly ".zevrin"); files handed
    // over before the overlay exists are opened once it does, or dropped.
    void open(const QStringList& paths);
    static std::optional<QString> firstDrawingFile(const QStringList& paths);
    // Opens each movie in the video editor; a saved edit shows the recorder's saved card.
    void edit(const QStringList& movies);

    // Shows the toolbar as a second launch asks: on a screen, in front, remembered.
    void showToolbarForLaunch();
    void showTour();
    void showPhonePen();
    // Rebuilds the menu and relabels what shows text, in the new language.
    void languageChanged();

    QuitGuard& quitGuard() { return *quitGuard_; }
    OverlayManager* overlay() const { return overlay_.get(); }
    ToolbarController* toolbar() const { return toolbar_.get(); }
    StatusMenu* statusMenu() const { return statusMenu_.get(); }
    RecorderController* recorder() const { return recorder_.get(); }

private:
    void setupStatusItem();
    void registerHotkeys();
    void wireHoldToDraw();
    void scheduleTour();
    void terminate();
    QScreen* phonePenScreen();
    // The recordings library with its two callbacks, as the menu and Settings open it.
    void openLibrary();
    void toggleToolbar();
    void laser();

    void showSettings();
    // The updater's check the user asked for, and the daily usage ping's chance to send.
    void checkForUpdates();
    void sendUsagePing();
    // The keyboard-shortcuts window, and the feedback form opened on its kind `kind`.
    void showShortcuts();
    void showFeedback(int kind);

    AppLaunch::Options options_;
    SingleInstance* instance_;
    // The application's services, handed to everything the delegate builds.
    AppServices services_;
    ModifierHold hold_{[this] { return services_.clock.now(); }};
    std::unique_ptr<QuitGuard> quitGuard_;
    std::unique_ptr<ShortcutsWindowController> shortcutsWindow_;
    std::unique_ptr<FeedbackWindowController> feedback_;
    // Before everything that watches input through it.
    std::unique_ptr<TapInput> tapInput_;
    std::unique_ptr<OverlayManager> overlay_;
    std::unique_ptr<PresenterEffects> presenter_;
    std::unique_ptr<ToolbarController> toolbar_;
    std::unique_ptr<SettingsWindowController> settings_;
    std::unique_ptr<RecorderController> recorder_;
    std::unique_ptr<PhonePen> phonePen_;
    std::unique_ptr<PhonePenWindowController> phoneWindow_;
    std::unique_ptr<StatusMenu> statusMenu_;
    std::unique_ptr<GlobalShortcuts> shortcuts_;
    std::unique_ptr<QTimer> pingTimer_;
    QPointer<QScreen> lastScreen_;
    // The first-run tour while it runs; its done callback lets it go.
    std::unique_ptr<Tour> tour_;
    bool terminated_ = false;
    // The launch-time sweep of temporary files. Last, so that a sweep still under way at quit
    // ends before anything it reports to goes, and one not yet started never starts.
    Dispatch::WorkQueue sweep_;
};

} // namespace zevrin
