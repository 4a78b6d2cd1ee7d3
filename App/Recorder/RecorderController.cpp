/*
 * Takes a recording through its states, from the setup card over the countdown to a running movie,
 * and recovers movies that an earlier run left unfinished. A start goes from openSetup through
 * startFromSetup, begin, prepare and prepared to rolling, and toggle cancels or stops it according
 * to the state reached. Permission answers, engine preparation and the countdown report back
 * through callbacks, so these hold the controller weakly and the steps they reach check the state,
 * and where needed the engine, before acting. While recording, one timeline on the services' clock
 * feeds the bar and the times given to the event and pointer parts. An engine is shared between
 * the controller and its pending callbacks and is let go only on a later turn of the event loop.
 */
#include "Recorder/RecorderController.h"

#include "Core/Recording/RecordingsFolder.h"
#include "Core/Recording/TemporaryNames.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/Toast.h"
#include "Foundation/Preferences.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/MediaWriter.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"
#include "Recorder/RecorderSettingKeys.h"
#include "Recorder/RecorderWindowViews.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <filesystem>
#include <system_error>

namespace zevrin {

namespace {

const char* stateName(RecorderController::State state)
{
    switch (state) {
    case RecorderController::State::idle:
        return "idle";
    case RecorderController::State::choosing:
        return "choosing";
    case RecorderController::State::counting:
        return "counting";
    case RecorderController::State::recording:
        return "recording";
    case RecorderController::State::finishing:
        return "finishing";
    }
    return "idle";
}

// Fills an empty slot only, so a part handed in by the caller stays in place.
template <class Part> void orDefault(std::unique_ptr<Part>& part)
{
    if (!part)
        part = std::make_unique<Part>();
}

// Whole decimal megabytes, rounded down: 499,999,999 bytes reads as 499.
std::string megabytes(std::int64_t bytes)
{
    return std::to_string(bytes / 1'000'000);
}

} // namespace

RecorderController::RecorderController(AppServices services, Parts parts, QObject* parent)
    : QObject(parent), services_(services), parts_(std::move(parts))
{
    if (!parts_.makeEngine)
        parts_.makeEngine = [services = services_] { return RecordingEngine::create(services); };
    if (!parts_.views)
        parts_.views = std::make_unique<RecorderWindowViews>(services_.clock, services_.toast,
                                                             services_.windowLevels);
    orDefault(parts_.setup);
    orDefault(parts_.pointer);
    orDefault(parts_.events);
    orDefault(parts_.presenter);
    orDefault(parts_.webcam);
    orDefault(parts_.prompter);
    if (!parts_.escape)
        parts_.escape = std::make_unique<LocalEscapeWatch>();
    if (!parts_.freeSpace)
        parts_.freeSpace = [folder = services_.recordingsFolder] { return freeSpace(folder); };
    if (!parts_.date)
        parts_.date = [&clock = services_.clock] { return clock.wallTime(); };
    if (!parts_.dialog)
        parts_.dialog = [](const BrandDialog::Question& question) { BrandDialog::ask(question); };
    if (!parts_.toast) {
        parts_.toast = [&toast = services_.toast](const Notice& notice) {
            toast.show(notice.title, notice.detail, notice.symbol, notice.seconds, notice.screen,
                       notice.lift, notice.onClick);
        };
    }
    if (!parts_.permissions)
        parts_.permissions = CapturePermissions::system();
    if (!parts_.pointerPosition)
        parts_.pointerPosition = [] { return QCursor::pos(); };
    // Taken once the defaults are filled in. parts_ keeps the ownership, so its views must not be
    // replaced while this pointer is in use.
    views_ = parts_.views.get();

    QPointer<RecorderController> self(this);
    views_->onPause = [self] {
        if (self)
            self->togglePause();
    };
    views_->onStop = [self] {
        if (self)
            self->stop({}, std::nullopt, RecordingEngine::Mix::together);
    };
    views_->onDiscard = [self] {
        if (self)
            self->discard();
    };
    views_->onTrim = [self](const QString& file) {
        if (self && self->onTrim)
            self->onTrim(file);
    };
}

RecorderController::~RecorderController()
{
    if (tick_)
        services_.clock.cancel(*tick_);
    parts_.escape->unwatch();
    // An engine still running is thrown away with the controller; nothing is left writing.
    if (engine_)
        engine_->discard([keep = engine_]() mutable { retireLater(std::move(keep)); });
}

bool RecorderController::inProgress() const
{
    // An open setup does not count, since nothing is being recorded yet; finishing does, since the
    // movie is not done.
    return state_ == State::counting || state_ == State::recording || state_ == State::finishing;
}

void RecorderController::setState(State state)
{
    // Stored before the post, so an observer that asks for the state reads the new one.
    state_ = state;
    services_.notifications.post(stateChanged, this);
}

void RecorderController::toggle()
{
    switch (state_) {
    case State::idle:
        openSetup();
        break;
    case State::choosing:
        closeSetup();
        break;
    case State::counting:
        // Leaves counting before anything is torn down. A countdown end, an Esc or a finished
        // preparation that still arrives then fails its check for counting and starts nothing.
        setState(State::finishing);
        views_->countdownCancel();
        cleanUp(true, {});
        break;
    case State::recording:
        stop({}, std::nullopt, RecordingEngine::Mix::together);
        break;
    case State::finishing:
        // A further press while the movie is being finished is ignored, so neither a second stop
        // nor a new setup can cut in.
        break;
    }
}

// --- From idle to a running recording ---------------------------------------------------------

void RecorderController::openSetup()
{
    // No permission to ask for here: X11 lets every client read the screen.
    QScreen* screen = screenUnderPointer();
    if (screen == nullptr)
        return;
    const RecorderChoice saved = Preferences::recorderChoice(services_.settings);
    // Kept apart from state_: startFromSetup refuses a start without it, and closeSetup uses it to
    // close the card once.
    setupOpen_ = true;
    setState(State::choosing);

    QPointer<RecorderController> self(this);
    RecorderSetupHook::Events events;
    events.start = [self](std::optional<RecordingTarget> target, RecorderChoice choice) {
        if (self)
            self->startFromSetup(std::move(target), choice);
    };
    events.cancel = [self] {
        if (self)
            self->closeSetup();
    };
    events.webcam = [self](bool on) {
        if (self)
            self->setWebcam(on);
    };
    events.microphone = [self](bool on) {
        // Switching the microphone off needs no permission. Switching it on only asks; sound is
        // not captured until prepare passes the choice to the engine. A refusal puts the card's
        // switch back.
        if (!self || !on)
            return;
        self->ask(CaptureDevices::Kind::microphone, L10n::text(QStringLiteral("microphone")),
                  [self](bool granted) {
                      if (self && !granted)
                          self->parts_.setup->turnOffMicrophone();
                  });
    };
    events.shape = [self](int raw) {
        if (self)
            if (const std::optional<CamShape> shape = camShapeFromRawValue(raw))
                self->parts_.webcam->setShape(*shape);
    };
    events.camera = [self] {
        // A camera plugged in or out after the setup closed, or while no bubble shows, has
        // nothing to switch.
        if (!self || self->state_ != State::choosing || !self->parts_.webcam->isShown())
            return;
        if (self->parts_.webcam->useCurrentCamera())
            return;
        if (QScreen* pointerScreen = self->screenUnderPointer())
            self->parts_.toast(
                Notice{L10n::text(QStringLiteral("No camera found")),
                       L10n::text(QStringLiteral("Connect a camera, or record without it.")),
                       QStringLiteral("video.slash"),
                       shortToastSeconds,
                       pointerScreen,
                       0,
                       {}});
    };
    events.area = [self](std::optional<Rect> area) {
        // No area, for instance nothing chosen yet, leaves the bubble where it is.
        if (self && area && self->state_ == State::choosing)
            self->parts_.webcam->follow(*area);
    };
    // The screen is held weakly because it can be unplugged while the card is open; the prompter
    // is then given null.
    events.prompter = [self, screen = QPointer<QScreen>(screen)](bool on) {
        if (self)
            self->setPrompter(on, screen, PrompterHook::Focus::script);
    };
    parts_.setup->open(screen, saved, std::move(events));
    // A saved webcam choice shows the bubble at once when the camera is already allowed;
    // otherwise the user turns the switch on again and is asked then.
    if (saved.webcam && parts_.permissions->status(CaptureDevices::Kind::camera) ==
                            CapturePermissions::Status::allowed)
        setWebcam(true);
    // A restored prompter is shown with another focus than one the user has just switched on,
    // which asks for the script.
    if (saved.prompter)
        setPrompter(true, screen, PrompterHook::Focus::leave);
}

void RecorderController::setPrompter(bool on, QScreen* screen, PrompterHook::Focus focus)
{
    PrompterHook& prompter = *parts_.prompter;
    if (!on) {
        prompter.close();
        return;
    }
    QPointer<RecorderController> self(this);
    // True tells the prompter that the key was used to close the setup; false, in any other state,
    // that nothing was done with it.
    prompter.onEscape = [self] {
        if (!self || self->state_ != State::choosing)
            return false;
        self->closeSetup();
        return true;
    };
    // A prompter closed during the setup turns its switch off and stores that. The stored choice
    // is read afresh and only this field changed, so the card's other unsaved switches are not
    // written along with it.
    prompter.onClose = [self] {
        if (!self || self->state_ != State::choosing)
            return;
        self->parts_.setup->turnOffPrompter();
        RecorderChoice choice = Preferences::recorderChoice(self->services_.settings);
        choice.prompter = false;
        Preferences::setRecorderChoice(choice, self->services_.settings);
    };
    prompter.show(screen, PrompterHook::Mode::editing, focus);
}

void RecorderController::setWebcam(bool on)
{
    if (!on) {
        parts_.webcam->close();
        return;
    }
    QPointer<RecorderController> self(this);
    // The answer can come after the setup has closed, which is why showWebcam tests the state
    // again instead of relying on this call.
    ask(CaptureDevices::Kind::camera, L10n::text(QStringLiteral("camera")), [self](bool granted) {
        if (!self)
            return;
        if (!granted) {
            // The blocked notice has been shown already.
            self->parts_.setup->turnOffWebcam();
            return;
        }
        self->showWebcam();
    });
}

void RecorderController::showWebcam()
{
    // A late permission answer must not open a bubble in the middle of a recording, and a bubble
    // already shown is not opened twice.
    if (state_ != State::choosing || parts_.webcam->isShown()) {
        Log::debug(std::string("recorder: webcam skipped, state ") + stateName(state_) +
                   ", showing " + (parts_.webcam->isShown() ? "true" : "false"));
        return;
    }
    // The bubble is placed by the area chosen in the setup, else by the visible frame of the
    // pointer's screen. With neither, the rectangle stays empty.
    Rect area;
    if (const std::optional<Rect> chosen = parts_.setup->area()) {
        area = *chosen;
    } else if (QScreen* screen = screenUnderPointer()) {
        area = ScreenSpace::visibleFrame(screen);
    }
    const bool shown = parts_.webcam->show(area);
    std::string cameras;
    for (const CaptureDevices::Device& device :
         CaptureDevices::all(CaptureDevices::Kind::camera, CaptureDevices::systemProvider()))
        cameras += (cameras.empty() ? "\"" : ", \"") + device.localizedName + "\"";
    Log::debug(std::string("recorder: webcam shown ") + (shown ? "true" : "false") + ", camera " +
               parts_.webcam->cameraName().toStdString() + ", cameras [" + cameras + "]");
    if (shown)
        return;
    // The switch goes back first, so the card is right even when there is no screen for the
    // notice.
    parts_.setup->turnOffWebcam();
    if (QScreen* screen = screenUnderPointer())
        parts_.toast(Notice{L10n::text(QStringLiteral("No camera found")),
                            L10n::text(QStringLiteral("Connect a camera, or record without it.")),
                            QStringLiteral("video.slash"),
                            shortToastSeconds,
                            screen,
                            0,
                            {}});
}

void RecorderController::closeSetup()
{
    closeSetup(Keep{});
}

void RecorderController::closeSetup(Keep keep)
{
    if (setupOpen_) {
        // Cleared before the call, so a cancel raised from within the close does not close the
        // card a second time.
        setupOpen_ = false;
        parts_.setup->close();
    }
    if (!keep.webcam)
        parts_.webcam->close();
    if (!keep.prompter)
        parts_.prompter->close();
    // A start passes through here as well: observers see choosing, then idle, then counting once
    // begin runs. A call in any later state leaves that state alone.
    if (state_ == State::choosing)
        setState(State::idle);
}

void RecorderController::startFromSetup(std::optional<RecordingTarget> target,
                                        RecorderChoice choice)
{
    // Without a target there is nothing to record, so the card stays open and the user hears a
    // beep.
    if (!setupOpen_ || !target) {
        QApplication::beep();
        return;
    }
    // Stored ahead of the disk check, so the options are remembered even when the recording is
    // refused.
    Preferences::setRecorderChoice(choice, services_.settings);

    // An unknown amount of free space does not stop the start; only a known value below the limit
    // does, and exactly the limit passes.
    if (const auto free = parts_.freeSpace(); free && *free < minFreeBytes) {
        Log::error("recorder: not started, disk almost full (" + megabytes(*free) + " MB free)");
        closeSetup();
        dialog(L10n::text(QStringLiteral("There is less than 500 MB free on the disk your "
                                         "recordings go to. Free up some space, then record "
                                         "again.")),
               L10n::text(QStringLiteral("Your disk is almost full")),
               QStringLiteral("externaldrive.badge.exclamationmark"));
        return;
    }

    // The choice and a bubble on screen are both needed. A bubble left showing with the choice off
    // is closed together with the setup.
    const bool keepWebcam = choice.webcam && parts_.webcam->isShown();
    if (choice.prompter) {
        closeSetup(Keep{keepWebcam, parts_.prompter->isOpen()});
        if (parts_.prompter->isOpen()) {
            // From here Esc belongs to the countdown, no longer to the setup.
            parts_.prompter->onEscape = nullptr;
            parts_.prompter->ready();
        }
    } else {
        closeSetup(Keep{keepWebcam, false});
    }
    // Changed only after the choice was stored: a camera missing this time does not overwrite the
    // user's saved wish for one.
    choice.webcam = keepWebcam;
    begin(*target, choice);
}

void RecorderController::begin(const RecordingTarget& target, const RecorderChoice& choice)
{
    // Has to come first, since prepare returns at once in any other state.
    setState(State::counting);
    // Watched from before the preparation, so Esc also cancels while the engine is still getting
    // ready and no countdown shows.
    watchEscape(true);
    target_ = target;
    if (parts_.webcam->isShown())
        parts_.webcam->follow(targetRect(target));
    prepare(target, choice);
}

void RecorderController::prepare(const RecordingTarget& target, const RecorderChoice& choice)
{
    if (state_ != State::counting)
        return;
    UserDefaults& settings = services_.settings;

    // The effects the setup asked for go on for this recording; the clean-up puts back what
    // the user had.
    presenterBefore_ = PresenterBefore{settings.get(RecorderSettingKeys::showClicks),
                                       settings.get(RecorderSettingKeys::showKeys)};
    // Effects are only ever switched on here. If the user already shows clicks and the choice
    // leaves them out, they stay on.
    if (choice.clicks)
        settings.set(RecorderSettingKeys::showClicks, true);
    if (choice.keys)
        settings.set(RecorderSettingKeys::showKeys, true);
    if (choice.clicks || choice.keys)
        parts_.presenter->apply();

    std::shared_ptr<RecordingEngine> engine(parts_.makeEngine());
    if (!engine) {
        cleanUp(true, [self = QPointer(this)] {
            if (self)
                self->show(RecordingEngine::Failure::writer(QStringLiteral("engine")));
        });
        return;
    }
    // The engine stores the callbacks below, so a strong pointer in them would make it own itself
    // and never be freed.
    const std::weak_ptr<RecordingEngine> weakEngine = engine;
    QPointer<RecorderController> self(this);
    engine->onFailure = [self, weakEngine](Error error) {
        const auto current = weakEngine.lock();
        // An error from an engine that has since been replaced or dropped is ignored.
        if (!self || !current || current != self->engine_)
            return;
        // The same error takes two routes: during the countdown there is no movie to keep, while
        // during the recording one has been started. In other states it is ignored.
        if (self->state_ == State::counting)
            self->failed(error);
        else if (self->state_ == State::recording)
            self->writerFailed(error);
    };
    engine->onStopped = [self, weakEngine](Error error) {
        const auto current = weakEngine.lock();
        if (self && current && current == self->engine_)
            self->stoppedByMac(error);
    };
    // Set before the folder is made, because prepared takes an engine other than this one for a
    // cancelled one and would drop the folder's error without a word.
    engine_ = engine;

    const QString folderPath = services_.recordingsFolder;
    std::error_code made;
    // Makes missing parent folders too, and a folder that already exists is no error. A failure
    // goes through prepared like one of the engine's own, so both are cleaned up and shown the
    // same way.
    std::filesystem::create_directories(QFile::encodeName(folderPath).toStdString(), made);
    if (made) {
        prepared(engine, target, Error(QString::fromStdString(made.message())));
        return;
    }

    RecordingEngine::Options options;
    options.systemAudio = choice.systemAudio;
    options.microphone = choice.microphone;
    pointerRan_ = false;
    if (settings.get(RecorderSettingKeys::recOwnPointer)) {
        // The webcam can be handed to the engine only through the pointer part. If that is
        // switched off or does not start, the options carry neither feed, and the bubble is
        // recorded as part of the screen.
        pointerRan_ = parts_.pointer->start(targetRect(target));
        if (pointerRan_) {
            options.pointer = parts_.pointer->feed();
            if (parts_.webcam->isShown()) {
                // Given as a function rather than a value, so a bubble moved or reshaped later is
                // found where it is at each call.
                parts_.pointer->setBubble([self]() -> std::optional<std::pair<Rect, CamShape>> {
                    if (!self)
                        return std::nullopt;
                    return self->parts_.webcam->bubble();
                });
                parts_.webcam->startFeeding(parts_.pointer->camera());
                options.camera = parts_.pointer->camera();
            }
        }
    }

    // Written in the recordings folder itself, where sweepTemp looks for what an interrupted run
    // left behind.
    const QString temp =
        folderPath + QLatin1Char('/') + QString::fromStdString(TemporaryNames::recording());
    engine->prepare(target, options, QFile::encodeName(temp).toStdString(),
                    [self, engine, target](std::optional<Error> failure) mutable {
                        if (self) {
                            self->prepared(engine, target, std::move(failure));
                        } else {
                            // The controller went while the engine was being prepared.
                            engine->discard(
                                [keep = engine]() mutable { retireLater(std::move(keep)); });
                        }
                        // This capture may be the last owner. Moving it out keeps the engine from
                        // being destroyed while it is still running this callback, so it must stay
                        // the final use of it.
                        retireLater(std::move(engine));
                    });
}

void RecorderController::prepared(const std::shared_ptr<RecordingEngine>& engine,
                                  const RecordingTarget& target, std::optional<Error> failure)
{
    // The state alone is not enough. Cancel one start and begin another, and the first engine may
    // report while the second is counting; the state matches but engine_ does not, so only the
    // first is discarded.
    const bool current = state_ == State::counting && engine_ == engine;
    if (!current) {
        // Cancelled or replaced meanwhile: only this engine goes, silently.
        engine->discard([keep = engine]() mutable { retireLater(std::move(keep)); });
        return;
    }
    if (failure) {
        cleanUp(true, [self = QPointer(this), error = std::move(*failure)] {
            if (self)
                self->show(error);
        });
        return;
    }
    if (!engine->camera()) {
        // The engine draws no webcam: the bubble shows in the picture as a window of its own.
        parts_.pointer->setBubble({});
        parts_.webcam->stopFeeding();
    }
    // The countdown waits for the prepared engine, so that its end can start the recording without
    // further set-up.
    views_->countdownRun(targetRect(target), [self = QPointer(this)] {
        if (self)
            self->rolling();
    });
}

void RecorderController::watchEscape(bool on)
{
    // Any earlier watch goes first, so turning it on twice leaves one, and turning it off needs
    // nothing more.
    parts_.escape->unwatch();
    if (!on)
        return;
    parts_.escape->watch([self = QPointer(this)] {
        if (!self || self->state_ != State::counting)
            return;
        Log::debug("recorder: countdown cancelled with Esc");
        // Goes through toggle, so Esc and the shortcut cancel a countdown in the same way.
        self->toggle();
    });
}

void RecorderController::rolling()
{
    if (state_ != State::counting || !engine_ || !target_)
        return;
    watchEscape(false);
    engine_->go();
    // Empty means never checked, so the first bar update of this recording looks at the disk
    // without waiting for the interval.
    lastDiskCheck_.reset();
    clock_ = RecordingMath::Timeline{};
    // The zero point of the movie's time. Timeline values are on the same clock, so the bar and
    // videoTime both subtract this.
    startedAt_ = services_.clock.now();
    setState(State::recording);
    if (parts_.prompter->isOpen())
        parts_.prompter->setRunning(true);
    const Rect area = targetRect(*target_);
    views_->barShow(area, target_->screen);
    views_->barUpdate(0, false);

    // The event and pointer parts share this one function, so their times agree. It gives nothing
    // while paused or once the controller is gone.
    const VideoTime time = [self = QPointer(this)]() -> std::optional<double> {
        return self ? self->videoTime() : std::nullopt;
    };
    parts_.events->start(area, time);
    parts_.pointer->setVideoTime(time);
    scheduleTick();
    Log::debug("recorder: recording");
}

void RecorderController::scheduleTick()
{
    tick_ = services_.clock.after(barTickSeconds, this, [this] {
        // Rescheduled before the bar is updated, so a stop the update starts cancels it.
        scheduleTick();
        updateBar();
    });
}

// Seconds into the movie with pauses left out, or nothing while the movie stands still, so that
// what happens during a pause gets no time.
std::optional<double> RecorderController::videoTime() const
{
    if (clock_.isPaused())
        return std::nullopt;
    const std::optional<double> file = clock_.fileTime(services_.clock.now());
    if (!file)
        return std::nullopt;
    return *file - startedAt_;
}

void RecorderController::updateBar()
{
    const double now = services_.clock.now();
    // A paused recording is still in this state, so the disk is watched then too. A value at or
    // above the limit, or an unknown one, lets the recording go on.
    if (state_ == State::recording &&
        (!lastDiskCheck_ || now - *lastDiskCheck_ >= diskCheckSeconds)) {
        lastDiskCheck_ = now;
        if (const auto free = parts_.freeSpace(); free && *free < minFreeBytes) {
            Log::error("recorder: disk almost full (" + megabytes(*free) + " MB free), stopping");
            stop({},
                 L10n::text(QStringLiteral("Your disk is almost full. What was recorded is "
                                           "saved.")),
                 RecordingEngine::Mix::apart);
            // The stop has begun, so the bar is not given another time.
            return;
        }
    }
    if (clock_.pausedAt) {
        // Frozen at the moment of the pause: started at 100, paused at 130 with 5 seconds of
        // earlier pauses, it shows 25 however long the pause lasts.
        views_->barUpdate(*clock_.pausedAt - startedAt_ - clock_.offset, true);
    } else {
        // When the timeline has no file time to give, the bar still counts on from the clock less
        // the pauses, where videoTime would report nothing.
        const double file = clock_.fileTime(now).value_or(now - clock_.offset);
        views_->barUpdate(file - startedAt_, false);
    }
}

void RecorderController::togglePause()
{
    if (state_ != State::recording || !engine_)
        return;
    const double now = services_.clock.now();
    // Pausing is not a state of its own: state_ stays at recording and the timeline alone knows.
    // It and the engine must therefore switch together, or the shown time would drift from the
    // movie.
    if (!clock_.isPaused()) {
        clock_.pause(now);
        engine_->pause();
    } else {
        clock_.resume(now);
        engine_->resume();
    }
    if (parts_.prompter->isOpen())
        parts_.prompter->setRunning(!clock_.isPaused());
    // Shows the change at once instead of at the next tick.
    updateBar();
}

// --- Screens ------------------------------------------------------------------------------------

QScreen* RecorderController::screenUnderPointer() const
{
    // Falls back from the pointer's screen to the primary one and then to the first listed. Null
    // comes back only when there is no screen at all, and callers must allow for that.
    if (QScreen* screen = QGuiApplication::screenAt(parts_.pointerPosition()))
        return screen;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen;
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.front();
}

QScreen* RecorderController::targetScreen(const RecordingTarget& target) const
{
    // A screen unplugged since the choice is no longer listed, so the one under the pointer takes
    // its place.
    if (target.screen && QGuiApplication::screens().contains(target.screen.data()))
        return target.screen.data();
    return screenUnderPointer();
}

Rect RecorderController::targetRect(const RecordingTarget& target)
{
    // A whole screen is measured at each call, and one that is gone gives an empty rectangle.
    // Other kinds return the frame stored with the target, so a window moved later is not
    // followed.
    if (target.kind == RecordingTarget::Kind::screen)
        return target.screen ? ScreenSpace::frame(target.screen.data()) : Rect{};
    return target.frame;
}

void RecorderController::retireLater(std::shared_ptr<RecordingEngine> engine)
{
    // An engine is let go on a later turn of the event loop, never inside one of its own
    // callbacks, which may still touch it after calling back.
    if (!engine)
        return;
    // The empty function works by being destroyed: its capture is dropped after the queued call.
    // It is posted to the application, not to the controller, so it still runs when the controller
    // has gone.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [gone = std::move(engine)] {}, Qt::QueuedConnection);
}

// --- Disk ---------------------------------------------------------------------------------------

std::optional<std::int64_t> RecorderController::freeSpace(const QString& recordingsFolder)
{
    return RecordingsFolder::freeSpace(QFile::encodeName(recordingsFolder).toStdString());
}

QStringList RecorderController::sweepTemp(const QString& recordingsFolder,
                                          std::chrono::system_clock::time_point now)
{
    // The main movie is written in fragments, so a run that ended without its stop (killed,
    // crashed, the power gone) left a movie that plays up to its last whole fragment.
    const RecordingsFolder::KeepRecording keep =
        [now](const std::filesystem::path& file) -> std::optional<std::string> {
        // Done before the probe, so that the file is judged by what is left after the cut.
        MediaWriter::cutToWholeFragments(file);
        const auto probe = MediaProbe::read(QFile::decodeName(file.c_str()));
        // Without a picture or a length there is nothing worth keeping. The negated comparison
        // also turns away a duration that is not a number.
        if (!probe.info || probe.info->tracksOf(TrackKind::video).empty() ||
            !(probe.info->duration > 0))
            return std::nullopt;
        const auto kept = RecordingEngine::recover(file, now);
        if (!kept)
            return std::nullopt;
        return kept->filename().string();
    };
    const QByteArray path = QFile::encodeName(recordingsFolder);
    QStringList recovered;
    for (const RecordingsFolder::SweepNote& note :
         RecordingsFolder::sweepTemp(std::filesystem::path(path.toStdString()), now, keep)) {
        // A recovery is logged as an error along with the failures; the rest is debug output.
        if (note.isError() || note.outcome == RecordingsFolder::SweepOutcome::recovered)
            Log::error(note.logLine());
        else
            Log::debug(note.logLine());
        // Only recovered movies are returned, as full paths under the kept name, ready for
        // tellRecovered.
        if (note.outcome == RecordingsFolder::SweepOutcome::recovered)
            recovered.push_back(recordingsFolder + QLatin1Char('/') +
                                QFile::decodeName(note.keptName.c_str()));
    }
    return recovered;
}

void RecorderController::tellRecovered(const QStringList& files)
{
    if (files.isEmpty())
        return;
    QScreen* screen = screenUnderPointer();
    if (screen == nullptr)
        return;
    // The first file's folder can stand for all of them, since sweepTemp builds every path from
    // the same one.
    const QString folder = QDir::toNativeSeparators(QFileInfo(files.front()).absolutePath());
    // One file is named; more are only counted, so three give "3 recordings". Both values go into
    // a single arg call, which fills the places in one pass, so a file name that itself contains
    // "%2" stays as it is.
    const QString detail =
        files.size() == 1
            ? L10n::text(QStringLiteral("A recording that was cut short is kept as “%1” in %2."))
                  .arg(QFileInfo(files.front()).fileName(), folder)
            : L10n::text(QStringLiteral("%1 recordings that were cut short are kept in %2."))
                  .arg(QString::number(files.size()), folder);
    parts_.toast(Notice{L10n::text(QStringLiteral("Recording recovered")),
                        detail,
                        QStringLiteral("exclamationmark.triangle"),
                        noticeSeconds,
                        screen,
                        0,
                        {}});
}

} // namespace zevrin
