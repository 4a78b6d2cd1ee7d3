/*
 * Builds the app's long-lived parts, connects their callbacks and shuts them down at the end of
 * the run. Launch creates the overlay first, then the toolbar, settings window, input tap,
 * presenter effects and recorder, because later parts hold references or raw pointers to earlier
 * ones. Many callbacks carry a QPointer to this object and do nothing once it is gone. The quit
 * items of the toolbar, settings window and status menu ask quitGuard_, whose terminate hook leads
 * to terminate(). Later launches come in through instance_ and use the same file-opening methods.
 */
#include "Shell/AppDelegate.h"

#include "Editor/TrimEditor.h"
#include "Foundation/AppServices.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/BrandPanels.h"
#include "Foundation/Panels/DialogCard.h"
#include "Foundation/Panels/Toast.h"
#include "Foundation/PermissionNote.h"
#include "Foundation/Policy.h"
#include "Foundation/Preferences.h"
#include "Input/TapInput.h"
#include "Library/LibraryWindow.h"
#include "Overlay/BoardEscape.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/TextReader.h"
#include "PhonePen/PhonePen.h"
#include "PhonePen/PhonePenWindow.h"
#include "Platform/Graphics/Appearance.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/WindowLevels.h"
#include "Recorder/PointerRecorder.h"
#include "Recorder/PresenterEffects.h"
#include "Recorder/RecEventRecorder.h"
#include "Recorder/RecorderController.h"
#include "Recorder/RecorderSetupWindows.h"
#include "Recorder/Teleprompter.h"
#include "Recorder/WebcamBubble.h"
#include "Shell/FeedbackWindow.h"
#include "Shell/GlobalShortcuts.h"
#include "Shell/PermissionNotes.h"
#include "Shell/QuitGuard.h"
#include "Shell/SettingsWindow.h"
#include "Shell/ShortcutsWindow.h"
#include "Shell/SingleInstance.h"
#include "Shell/StatusMenu.h"
#include "Shell/Telemetry.h"
#include "Shell/Updater.h"
#include "StickyInk/StickyInk.h"
#include "Toolbar/ToolbarController.h"
#include "Toolbar/ToolbarPanel.h"
#include "Toolbar/ToolbarView.h"
#include "Toolbar/Tour.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace zevrin {

namespace {

constexpr double tourDelaySeconds = 1.2;
constexpr int pingIntervalSeconds = 3600;

// Esc during the recorder's countdown, whichever program has the keyboard: the key is grabbed
// on the root window the way a shown board grabs it.
// The one presenter-effects object of the run, which the Settings window shares: the recorder
// only asks it to follow the settings.
class PresenterShared final : public PresenterHook
{
public:
    explicit PresenterShared(PresenterEffects& effects) : effects_(effects) {}
    void apply() override { effects_.apply(); }

private:
    // Not owned. The effects object must outlive the recorder that receives this hook.
    PresenterEffects& effects_;
};

class RecorderEscapeWatch final : public EscapeWatch
{
public:
    explicit RecorderEscapeWatch(TapThread& taps) : taps_(taps) {}
    void watch(std::function<void()> onEscape) override
    {
        // Lets go of the old grab first. Without this, the assignment below would build the new
        // BoardEscape while the previous one still existed.
        unwatch();
        BoardEscape::Overlay calls;
        // Only this call is filled in, so Esc is routed to the recorder's callback instead of a
        // board.
        calls.closeBoard = std::move(onEscape);
        grab_ = std::make_unique<BoardEscape>(std::move(calls), taps_);
        grab_->start();
    }
    // Destroying the BoardEscape ends the watch. With no watch running this does nothing.
    void unwatch() override { grab_.reset(); }

private:
    TapThread& taps_;
    std::unique_ptr<BoardEscape> grab_;
};

} // namespace

// Makes only the parts that need no overlay. The overlay, toolbar and recorder stay null until
// applicationDidFinishLaunching, which is why several hooks here test for them.
AppDelegate::AppDelegate(AppLaunch::Options options, SingleInstance* instance, QObject* parent)
    : QObject(parent), options_(std::move(options)), instance_(instance),
      services_(AppServices::live())
{
    QuitGuard::Hooks hooks;
    // Returns one cancel function for each editor that is saving at this moment, and an empty list
    // when none is. The functions hold plain editor pointers, so they may be called only while
    // those editors still exist.
    hooks.savingEditors = [] {
        std::vector<std::function<void()>> cancels;
        for (TrimEditor* editor : TrimEditor::open()) {
            if (editor->view().saving())
                cancels.push_back([editor] { editor->view().cancelSaveForQuit(); });
        }
        return cancels;
    };
    hooks.drawModeOff = [this] {
        if (overlay_)
            overlay_->setDrawMode(false);
    };
    // A recorder that has not been created yet counts as not recording.
    hooks.recordingInProgress = [this] { return recorder_ && recorder_->inProgress(); };
    // Uses recorder_ without a test, so it may be called only once the recorder exists, as it does
    // whenever recordingInProgress has returned true.
    hooks.finishRecorderForQuit = [this](std::function<void()> done) {
        recorder_->finishForQuit(std::move(done));
    };
    hooks.terminate = [this] { terminate(); };
    quitGuard_ = std::make_unique<QuitGuard>(std::move(hooks));
    shortcutsWindow_ = std::make_unique<ShortcutsWindowController>(services_.settings);
    feedback_ = std::make_unique<FeedbackWindowController>(services_.settings);
    // Gives phonePenScreen a last known display to fall back on before it has found one itself.
    if (QScreen* primary = QGuiApplication::primaryScreen())
        lastScreen_ = primary;
}

AppDelegate::~AppDelegate()
{
    // The hold's calls reach into the overlay; none may arrive while it goes.
    hold_.stop();
    // After a normal quit this is the second run, since terminate() has already called it.
    // Whatever is added there must bear being repeated.
    applicationWillTerminate();
    // The process-wide users of this run's stores let go of them with it.
    BrandPanels::setSettings(nullptr);
    Telemetry::setEnvironment({});
    PermissionNote::clearServices();
}

// The numbered steps depend on their order: each part is created before the ones that take it by
// reference, and the shortcuts, status menu and tour come after the parts they use without a test.
void AppDelegate::applicationDidFinishLaunching()
{
    const AppServices& services = services_;
    UserDefaults& settings = services.settings;
    NotificationCenter& notifications = services.notifications;

    // 1. On X11 both answer "granted"; the line keeps logs alike across desktops.
    Log::debug("permissions: screen recording true, accessibility true");
    PermissionNotes::install(services_);
    // Telemetry keeps a pointer to the settings and a reference to the clock. The destructor swaps
    // this for an empty environment so neither is used after the run.
    Telemetry::setEnvironment(
        {&settings, &Policy::d(), [&clock = services.clock] { return clock.localDateTime(); }});
    BrandPanels::setSettings(&settings);

    // 2. Later launches ask for the toolbar and hand over their drawing files; one that came
    // to edit movies gets its editors instead of the toolbar, as a first launch would.
    if (instance_ != nullptr) {
        // With an empty edits list the toolbar is shown; with one movie in it, only the editor
        // opens. Both lists are passed on in either case, since open() and edit() do nothing with
        // empty ones.
        instance_->onLaterLaunch = [self = QPointer(this)](const QStringList& files,
                                                           const QStringList& edits) {
            if (!self)
                return;
            if (edits.isEmpty())
                self->showToolbarForLaunch();
            self->open(files);
            self->edit(edits);
        };
    }

    // 3, 4.
    AppLaunch::migrateToolbarItems(settings);

    // 5.
    overlay_ = std::make_unique<OverlayManager>(OverlayManager::Creation::withPanels, services);
    // Ink keeps to the window it was drawn on; the overlay owns the engine from here on.
    StickyInk::install(*overlay_);

    // 6. The toolbar's exit item is a quit like any other.
    toolbar_ = std::make_unique<ToolbarController>(*overlay_, [self = QPointer(this)] {
        if (self)
            self->quitGuard_->requestQuit();
    });

    // 7.
    auto keepOnScreen = [self = QPointer(this)] {
        if (self && self->toolbar_)
            self->toolbar_->keepOnScreen();
    };
    // Each screen needs its own connections. Using this object as the context lets Qt drop them
    // when either side is destroyed.
    auto watchScreen = [this, keepOnScreen](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, keepOnScreen);
        connect(screen, &QScreen::availableGeometryChanged, this, keepOnScreen);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    // The loop above reaches only the screens present at launch. A screen plugged in later is
    // connected here, then the toolbar's position is checked at once.
    connect(qApp, &QGuiApplication::screenAdded, this, [watchScreen, keepOnScreen](QScreen* s) {
        watchScreen(s);
        keepOnScreen();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, keepOnScreen);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, keepOnScreen);

    // 8.
    Appearance::apply();

    // 9. The Settings window's quit row is a quit like any other.
    settings_ = std::make_unique<SettingsWindowController>(*overlay_, *toolbar_, Policy::d());
    settings_->onQuit = [self = QPointer(this)] {
        if (self)
            self->quitGuard_->requestQuit();
    };
    settings_->onShortcuts = [self = QPointer(this)] {
        if (self)
            self->showShortcuts();
    };
    // 10.
    tapInput_ = std::make_unique<TapInput>(TapThread::shared());
    PresenterEffects::Sources effects;
    // These sources hold the overlay's raw pointer and are read on demand, so they see the current
    // mode and tool. The overlay must stay alive for as long as they can be called.
    effects.drawMode = [overlay = overlay_.get()] { return overlay->drawMode(); };
    effects.tool = [overlay = overlay_.get()] { return overlay->tool(); };
    presenter_ = std::make_unique<PresenterEffects>(services, tapInput_.get(), effects);
    settings_->onEffects = [presenter = presenter_.get()] { presenter->apply(); };

    // 11.
    RecorderController::Parts recorderParts;
    recorderParts.escape = std::make_unique<RecorderEscapeWatch>(TapThread::shared());
    recorderParts.setup = std::make_unique<RecorderSetupWindows>(
        services.settings, services.windowLevels, services.screen);
    recorderParts.pointer = std::make_unique<PointerRecorder>(services.clock);
    recorderParts.events = std::make_unique<RecEventRecorder>(tapInput_.get());
    // Wraps presenter_ in a small hook object, which the recorder may own and destroy without
    // ending the effects themselves.
    recorderParts.presenter = std::make_unique<PresenterShared>(*presenter_);
    {
        WebcamBubble::Options camera;
        // The text that comes with the loss is ignored, and the user gets one short localized
        // message instead. The toast service is captured by reference and must outlive the bubble.
        camera.onCameraLost = [&toast = services.toast](const std::string&) {
            toast.show(L10n::text(QStringLiteral("No camera found")), std::nullopt,
                       QStringLiteral("video.slash"), RecorderController::shortToastSeconds);
        };
        recorderParts.webcam = std::make_unique<WebcamBubble>(
            services.settings, services.clock, services.windowLevels, std::move(camera));
    }
    recorderParts.prompter =
        std::make_unique<Teleprompter>(services.settings, services.clock, services.windowLevels);
    recorder_ = std::make_unique<RecorderController>(services, std::move(recorderParts));
    // The recorder opens the editor through this callback, and the editor hands the path of the
    // saved movie back to the recorder's showSaved.
    recorder_->onTrim = [self = QPointer(this)](const QString& file) {
        TrimEditor::show(file, [self](const QString& path) {
            if (self)
                self->recorder_->showSaved(path);
        });
    };
    // The recorder's launch-time sweep of temporary files, off the main thread; recordings a
    // crash cut short are kept, and the user hears of them once.
    sweep_.async([self = QPointer(this), folder = services.recordingsFolder] {
        PointerRecorder::tidy();
        const QStringList recovered =
            RecorderController::sweepTemp(folder, std::chrono::system_clock::now());
        // With nothing recovered the work ends here, and the main thread is not troubled.
        if (recovered.isEmpty())
            return;
        Dispatch::main(nullptr, [self, recovered] {
            if (self && self->recorder_)
                self->recorder_->tellRecovered(recovered);
        });
    });

    // 12-20: the callbacks.
    ToolbarView& bar = toolbar_->view();
    bar.onRecord = [self = QPointer(this)] {
        if (self)
            self->recorder_->toggle();
    };
    // A copy of the toolbar's callback, so both record buttons toggle the same recorder. It must
    // come after bar.onRecord is set, or an empty function would be copied.
    settings_->onRecord = bar.onRecord;
    settings_->onTrim = [self = QPointer(this)] {
        TrimEditor::pickAndShow([self](const QString& path) {
            if (self)
                self->recorder_->showSaved(path);
        });
    };
    settings_->onLibrary = [self = QPointer(this)] {
        if (self)
            self->openLibrary();
    };
    // Answers false once this object is gone, so the toolbar can ask at any time.
    bar.recording = [self = QPointer(this)] { return self && self->recorder_->inProgress(); };
    settings_->onTour = [self = QPointer(this)] {
        if (self)
            self->showTour();
    };
    settings_->onFeedback = [self = QPointer(this)] {
        // Checked before draw mode is touched, so a refused request leaves the user's drawing as
        // it was.
        if (!self || Policy::isForcedOn(Policy::disableFeedback))
            return;
        self->overlay_->setDrawMode(false);
        self->showFeedback(0);
    };
    // The pen asks for its screen through a function instead of being given a fixed one, so the
    // answer can follow the toolbar to another display. A null answer is possible and means there
    // is no display.
    phonePen_ = std::make_unique<PhonePen>(*overlay_, [self = QPointer(this)]() -> QScreen* {
        return self ? self->phonePenScreen() : nullptr;
    });
    phoneWindow_ =
        std::make_unique<PhonePenWindowController>(*phonePen_, services.clock, services.toast);
    bar.onPhone = [self = QPointer(this)] {
        if (self)
            self->showPhonePen();
    };
    // Copied from the toolbar, so the assignment above must come first. Both ways in thus meet the
    // same policy check in showPhonePen.
    settings_->onPhonePen = bar.onPhone;
    // A pen with a non-empty address counts as active, whether or not its window is visible.
    bar.phoneActive = [self = QPointer(this)] { return self && !self->phonePen_->url().isEmpty(); };
    bar.onSettings = [self = QPointer(this)] {
        if (self)
            self->showSettings();
    };

    // 21.
    setupStatusItem();
    // 22.
    registerHotkeys();
    // 23.
    wireHoldToDraw();
    // 24, 25.
    scheduleTour();
    // 26. The ping sends at most once per UTC day; the timer only gives it the chance to retry.
    Updater::shared().start();
    // Sent by hand once because a repeating QTimer first fires after a whole interval, here 3600 *
    // 1000 = 3,600,000 ms, or one hour.
    sendUsagePing();
    pingTimer_ = std::make_unique<QTimer>();
    pingTimer_->setInterval(pingIntervalSeconds * 1000);
    connect(pingTimer_.get(), &QTimer::timeout, this, [this] { sendUsagePing(); });
    pingTimer_->start();

    // Comes last, when the menu, toolbar, settings and phone window that languageChanged uses
    // without a test all exist.
    notifications.observe(QString::fromLatin1(L10n::languageChangedNotification), this,
                          [this](const Notification&) { languageChanged(); });
    Log::debug("app: launched");
}

void AppDelegate::applicationWillTerminate()
{
    TextReader::shutDown();
    // Null when the run ends before registerHotkeys, in which case there are no shortcuts to give
    // back.
    if (shortcuts_)
        HotkeyCenter::shared().unregisterAll();
    // Done last, so settings changed during the shutdown steps above are written out too.
    services_.settings.synchronize();
}

// Ends the run once, however often it is called. exit(0) only makes the event loop return; the
// parts themselves are taken down later, by the destructor.
void AppDelegate::terminate()
{
    if (terminated_)
        return;
    // Set before the shutdown work, so a call that comes back in during it returns at once.
    terminated_ = true;
    Log::debug("app: quitting");
    applicationWillTerminate();
    QCoreApplication::exit(0);
}

// --- Files -------------------------------------------------------------------------------------

std::optional<QString> AppDelegate::firstDrawingFile(const QStringList& paths)
{
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // Both tests must pass. "plan.v2.zevrin" has the suffix "zevrin" and the base name
        // "plan.v2", so it is taken. A file named just ".zevrin" has an empty base name and is
        // skipped, and so is "plan.ZEVRIN", because the comparison is case-sensitive.
        if (info.suffix() == QLatin1String("zevrin") && !info.completeBaseName().isEmpty())
            return path;
    }
    return std::nullopt;
}

// Opens at most one drawing: the first that fits, with the rest of the list ignored. A list
// without a drawing does nothing, so callers may pass their file arguments unfiltered.
void AppDelegate::open(const QStringList& paths)
{
    const std::optional<QString> file = firstDrawingFile(paths);
    if (!file)
        return;
    auto openNow = [self = QPointer(this), path = *file] {
        if (!self || !self->overlay_) {
            Log::debug("open drawing: dropped, the overlay is not there");
            return;
        }
        Log::debug("open drawing: " + QFile::encodeName(path).toStdString());
        self->overlay_->openDrawing(path);
    };
    // Files can arrive before launch has built the overlay. The zero timer then tries once more on
    // a later turn of the event loop, and if the overlay is still missing the request is logged
    // and dropped.
    if (overlay_)
        openNow();
    else
        QTimer::singleShot(0, this, openNow);
}

void AppDelegate::edit(const QStringList& movies)
{
    for (const QString& movie : movies) {
        // The callback runs when the editor reports a saved file, possibly long after this loop,
        // hence the QPointer.
        TrimEditor::show(movie, [self = QPointer(this)](const QString& path) {
            if (self)
                self->recorder_->showSaved(path);
        });
    }
}

// --- Toolbar, tour, phone pen -------------------------------------------------------------------

void AppDelegate::showToolbarForLaunch()
{
    // A later launch can be reported before this one has its toolbar, and then there is nothing to
    // show.
    if (!toolbar_)
        return;
    Log::debug("toolbar: shown for a later launch");
    toolbar_->setVisible(true);
}

void AppDelegate::toggleToolbar()
{
    if (toolbar_)
        toolbar_->setVisible(!toolbar_->isVisible());
}

void AppDelegate::scheduleTour()
{
    UserDefaults& settings = services_.settings;
    // A forced skip is stored as if the first run were over, so the test below returns and the
    // tour stays off even if the policy is lifted later.
    if (Policy::isForcedOn(Policy::skipTour))
        settings.set(SettingKeys::firstRun, false);
    // noTour skips the tour for this run only: firstRun is left true, so a later launch without
    // the option can still show it.
    if (!Preferences::firstRun(settings) || options_.noTour)
        return;
    // Cleared before the tour appears. Quitting during the 1.2 second wait therefore uses up the
    // automatic tour, which can still be started from Settings.
    settings.set(SettingKeys::firstRun, false);
    QTimer::singleShot(static_cast<int>(tourDelaySeconds * 1000), this, [this] { showTour(); });
}

void AppDelegate::showTour()
{
    // Refuses while a tour is open, so two cannot run at once, and when either part the tour needs
    // is missing.
    if ((tour_ && tour_->isOpen()) || !overlay_ || !toolbar_)
        return;
    overlay_->setDrawMode(false);
    // The tour is built on the toolbar's view, so the toolbar has to be visible first.
    if (!toolbar_->isVisible())
        toolbar_->setVisible(true);
    const QPointer<AppDelegate> self(this);
    auto tour = std::make_unique<Tour>(
        toolbar_->view(),
        [self] {
            // The tour closes from one of its own buttons' clicks: it goes once that is over.
            if (self && self->tour_)
                self->tour_.release()->deleteLater();
        },
        overlay_->services());
    // Finishing the tour switches draw mode on, the opposite of the state it was started in.
    tour->onFinish = [self] {
        if (self && self->overlay_)
            self->overlay_->setDrawMode(true);
    };
    // Stored before start(), so the close callback finds the tour in tour_ however early it comes.
    tour_ = std::move(tour);
    tour_->start();
}

void AppDelegate::showPhonePen()
{
    // Unlike the feedback opener, which returns silently, this one tells the user why nothing
    // opens.
    if (Policy::isForcedOn(Policy::disablePhonePen)) {
        BrandDialog::ask(
            {L10n::text(QStringLiteral("Your organization has turned off using a phone as a pen.")),
             L10n::text(QStringLiteral("Phone pen is off")), BrandDialog::Buttons::ok, std::nullopt,
             std::nullopt, QStringLiteral("iphone.slash")});
        return;
    }
    if (overlay_)
        overlay_->setDrawMode(false);
    phoneWindow_->show();
    if (toolbar_)
        toolbar_->view().refresh();
}

// Prefers the display the toolbar is on, then the primary one, then the first in the list. A
// screen found by the last two ways is remembered in lastScreen_ for when all displays are gone.
QScreen* AppDelegate::phonePenScreen()
{
    if (toolbar_ && toolbar_->isVisible()) {
        if (QScreen* screen = toolbar_->panel()->screen())
            return screen;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().front();
    if (screen != nullptr) {
        lastScreen_ = screen;
        return screen;
    }
    // No display at all: the last one known, else none (the pen then draws nowhere).
    return lastScreen_.data();
}

// The library gets two callbacks: one opens a movie in the editor, whose saved result goes to
// showSaved, and one starts a recording.
void AppDelegate::openLibrary()
{
    QPointer<AppDelegate> self(this);
    auto saved = [self](const QString& path) {
        if (self)
            self->recorder_->showSaved(path);
    };
    LibraryWindow::show(
        services_, [saved](const QString& path) { TrimEditor::show(path, saved); },
        [self] {
            // toggle() works both ways, so it is called only when the recorder is idle. Otherwise
            // a request to record could disturb a recording already under way.
            if (self && self->recorder_->state() == RecorderController::State::idle)
                self->recorder_->toggle();
        });
}

// Switches off only when draw mode is on and the laser is the current tool. With a pen in use, or
// with draw mode off, it selects the laser instead.
void AppDelegate::laser()
{
    if (overlay_->drawMode() && overlay_->tool() == Tool::laser)
        overlay_->setDrawMode(false);
    else
        overlay_->setTool(Tool::laser);
}

// --- Seams --------------------------------------------------------------------------------------

void AppDelegate::showSettings()
{
    settings_->show();
}

void AppDelegate::checkForUpdates()
{
    overlay_->setDrawMode(false);
    Updater::shared().checkNow();
}

void AppDelegate::sendUsagePing()
{
    Telemetry::sendDaily();
}

void AppDelegate::showShortcuts()
{
    shortcutsWindow_->show();
}

void AppDelegate::showFeedback(int kind)
{
    // An administrator may have switched feedback off; the opener asks again, whoever calls.
    if (Policy::isForcedOn(Policy::disableFeedback))
        return;
    if (overlay_)
        overlay_->setDrawMode(false);
    feedback_->show(kind);
}

// --- Status menu, shortcuts, hold-to-draw, language ---------------------------------------------

void AppDelegate::setupStatusItem()
{
    // The commands below capture the overlay by reference or this object directly, with no guard,
    // so the status menu must not be used after either is gone.
    OverlayManager& o = *overlay_;
    StatusMenu::Commands c;
    c.toggleDraw = [&o] { o.setDrawMode(!o.drawMode()); };
    c.toggleToolbar = [this] { toggleToolbar(); };
    c.toggleHide = [&o] { o.setInkHidden(!o.inkHidden()); };
    c.undo = [&o] { o.undo(); };
    c.clear = [&o] { o.clear(); };
    c.screenshot = [&o] { o.takeScreenshot(); };
    c.copyText = [&o] { o.startTextGrab(); };
    c.laser = [this] { laser(); };
    c.saveDrawing = [&o] { o.saveDrawing(); };
    c.openDrawing = [&o] { o.openDrawing(); };
    c.openPhonePen = [this] { showPhonePen(); };
    c.openLibrary = [this] { openLibrary(); };
    c.openShots = [] { SettingsWindowController::openScreenshots(); };
    c.openSettings = [this] { showSettings(); };
    c.checkUpdates = [this] { checkForUpdates(); };
    c.quit = [this] { quitGuard_->requestQuit(); };
    // From here on come questions, not actions: they read the live state each time they are
    // called, so the menu needs no copy of its own.
    c.drawMode = [&o] { return o.drawMode(); };
    c.inkHidden = [&o] { return o.inkHidden(); };
    c.toolbarVisible = [this] { return toolbar_->isVisible(); };
    c.canUndo = [&o] { return o.history().canUndo(); };
    statusMenu_ = std::make_unique<StatusMenu>(std::move(c), Policy::d());
    statusMenu_->buildMenu();
    if (!statusMenu_->showIcon()) {
        // No tray: the toolbar must stay reachable with the mouse.
        if (!toolbar_->isVisible())
            toolbar_->setVisible(true);
    }
}

void AppDelegate::registerHotkeys()
{
    GlobalShortcuts::Hooks hooks;
    hooks.toggleToolbar = [this] { toggleToolbar(); };
    hooks.toggleRecorder = [this] { recorder_->toggle(); };
    // Passes the address of a member, so the hold object stays at one place for as long as this
    // object lives.
    hooks.hold = &hold_;
    shortcuts_ = std::make_unique<GlobalShortcuts>(*overlay_, std::move(hooks));
    shortcuts_->registerHotkeys();
}

void AppDelegate::wireHoldToDraw()
{
    // The callbacks are connected before the hold starts listening, so the first key event already
    // finds them in place.
    GlobalShortcuts::wireHoldToDraw(hold_, *overlay_);
    hold_.start(TapThread::shared());
}

// Renews text that was made in the old language. The menu is built again, the toolbar and settings
// are relabelled in place, and other windows are renewed when next needed.
void AppDelegate::languageChanged()
{
    statusMenu_->buildMenu();
    toolbar_->view().relabel();
    settings_->relabel();
    // The shortcuts window is built again, in the new language, on its next opening.
    shortcutsWindow_->forgetWindow();
    QWidget* phone = phoneWindow_->window();
    // Rebuilds the phone window only when it is missing or hidden. One the user is looking at
    // stays open as it is.
    if (phone == nullptr || !phone->isVisible())
        phoneWindow_->rebuild();
    // The English sentence is the lookup key. It is looked up after the change, so the message
    // appears in the language just chosen.
    services_.toast.show(L10n::text(QStringLiteral("Zevrin is now in English")), std::nullopt,
                         QStringLiteral("globe"), 2.2);
}

} // namespace zevrin
