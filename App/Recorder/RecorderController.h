#pragma once
// The one recorder of the run, from the record command to the saved file, and its disk rules:
// how much room is left for recordings in the services' recordings folder, and the launch-time
// sweep of temporary files (the rules themselves are in Core/RecordingsFolder).
//
// A recording runs idle → choosing → counting → recording → finishing → idle:
//   choosing   the setup is open;
//   counting   the engine is being prepared, then the 3-2-1 countdown runs; Esc cancels;
//   recording  the engine writes, the control bar shows the elapsed time every 0.25 s and the
//              disk is looked at every 5 s (below 500 MB free the recording stops and is saved
//              with its sound tracks left apart); when the movie can no longer be written the
//              recording stops at once and what reached the disk is kept under the recovery
//              name, and the user is told where;
//   finishing  the recording is being saved or thrown away; the record command does nothing
//              and a quit looks again every 0.2 s.
// Every assignment of the state posts "Zevrin.recorderStateChanged" once, also an assignment
// of the state it already has: the toolbar follows it.
//
// The long steps (preparing the engine, stopping, discarding) finish later on the main thread.
// After each of them the controller checks that it still exists, that the state is still the
// one the step began in and that the engine is still the current one; an engine that is no
// longer current is discarded and nothing else happens. Every recording past the setup ends in
// the clean-up, which returns every part of it to rest and sets idle.
//
// The pointer track and the camera track are written only when the pointer recorder ran for
// this recording, so a recording made without it never receives an earlier recording's tracks.
//
// Each recording gets its own engine from the factory; the windows, the setup and the other
// parts come in as interfaces (RecorderViews, RecorderHooks) so tests hand in fakes. Times come
// from the services' clock. Main thread only, except the static disk rules.

#include "Core/Geometry/Geometry.h"
#include "Core/Recording/RecordingMath.h"
#include "Foundation/AppServices.h"
#include "Foundation/Panels/DialogCard.h"
#include "Platform/Runtime/Clock.h"
#include "Recorder/CapturePermissions.h"
#include "Recorder/RecorderHooks.h"
#include "Recorder/RecorderViews.h"
#include "Recorder/RecordingEngine.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QScreen;

namespace zevrin {

class RecorderController : public QObject
{
    Q_OBJECT
public:
    enum class State { idle, choosing, counting, recording, finishing };

    // Posted at every state assignment, with the controller as object.
    static inline const QString stateChanged = QStringLiteral("Zevrin.recorderStateChanged");

    // Below this many free bytes a recording neither starts nor goes on.
    static constexpr std::int64_t minFreeBytes = 500'000'000;
    static constexpr double barTickSeconds = 0.25;
    static constexpr double diskCheckSeconds = 5.0;
    static constexpr double quitPollSeconds = 0.2;
    static constexpr double shortToastSeconds = 3.5;
    static constexpr double noticeSeconds = 8;
    // The saved card's bottom stands this far above the visible area's bottom; a notice goes
    // 12 points above the card.
    static constexpr double cardLift = 72;
    static constexpr double noticeGap = 12;

    // A toast: its texts, symbol, time and place (`lift` above the usual place).
    struct Notice
    {
        QString title;
        std::optional<QString> detail;
        QString symbol;
        double seconds = 0;
        QScreen* screen = nullptr;
        double lift = 0;
        std::function<void()> onClick;
    };

    using EngineFactory = std::function<std::unique_ptr<RecordingEngine>()>;

    // What the recordings are made with. Every part left empty takes the application's own.
    struct Parts
    {
        EngineFactory makeEngine;
        std::unique_ptr<RecorderViews> views;
        std::unique_ptr<RecorderSetupHook> setup;
        std::unique_ptr<PointerRecorderHook> pointer;
        std::unique_ptr<EventLogHook> events;
        std::unique_ptr<PresenterHook> presenter;
        std::unique_ptr<WebcamHook> webcam;
        std::unique_ptr<PrompterHook> prompter;
        std::unique_ptr<EscapeWatch> escape;
        // Camera and microphone permissions; this system's when empty.
        std::shared_ptr<CapturePermissions> permissions;
        // The free bytes of the recordings folder and today's date for a new file's name.
        std::function<std::optional<std::int64_t>()> freeSpace;
        std::function<std::chrono::system_clock::time_point()> date;
        // Shows an informing dialog (the branded one) and a toast (the services' one).
        std::function<void(const BrandDialog::Question&)> dialog;
        std::function<void(const Notice&)> toast;
        // Where the pointer is, in Qt's global coordinates (the real cursor when empty).
        std::function<QPoint()> pointerPosition;
    };

    explicit RecorderController(AppServices services, Parts parts = {}, QObject* parent = nullptr);
    ~RecorderController() override;
    RecorderController(const RecorderController&) = delete;
    RecorderController& operator=(const RecorderController&) = delete;

    State state() const { return state_; }
    // Counting down, recording or finishing: a quit must wait for the recorder.
    bool inProgress() const;

    // The record command: opens the setup when idle, closes it while choosing, cancels a
    // countdown, stops and saves a recording; does nothing while finishing.
    void toggle();
    // Brings the recorder to rest for a quit, then calls `reply` once on the main thread: a
    // recording is stopped and saved (no card, no dialog), a countdown or the setup is
    // cancelled, and while finishing it looks again every 0.2 s.
    void finishForQuit(std::function<void()> reply);
    // Throws the running recording away (the bar's discard button).
    void discard();
    // Shows the saved card for a file the recorder or the editor wrote, on the screen under the
    // pointer.
    void showSaved(const QString& path);
    // Opens a file in the video editor (the saved card's Edit); set by the application shell.
    std::function<void(const QString& file)> onTrim;

    RecorderViews& views() { return *views_; }

    // The notice shown when the system ended a capture: its text with one full stop added when
    // it ends without one, then "What was recorded is saved.".
    static QString stoppedByMacNotice(const QString& description);

    // Bytes left on the volume of a recordings folder, which need not exist yet; nothing when it
    // cannot be told, which callers take as enough room.
    static std::optional<std::int64_t> freeSpace(const QString& recordingsFolder);

    // Removes or puts back the stale temporary files of a recordings folder and logs each one.
    // A stale recording that plays (a run ended by a crash or a kill) is kept instead, under the
    // recovery name; the answer is the files kept so. Meant for a background thread: it takes no
    // locks and touches no shared state.
    static QStringList sweepTemp(const QString& recordingsFolder,
                                 std::chrono::system_clock::time_point now);
    // Tells the user, once, which recordings the launch sweep kept and where.
    void tellRecovered(const QStringList& files);

private:
    using Error = RecordingEngine::Error;

    // Every assignment is announced, so the toolbar's record item follows.
    void setState(State state);

    // From idle to a running recording.
    void openSetup();
    // What outlives the setup into the recording.
    struct Keep
    {
        bool webcam = false;
        bool prompter = false;
    };
    void closeSetup();
    void closeSetup(Keep keep);
    void startFromSetup(std::optional<RecordingTarget> target, RecorderChoice choice);
    // The webcam switch: asks for the camera, then shows the bubble over the setup's area; or
    // closes it.
    void setWebcam(bool on);
    void showWebcam();
    // The camera and microphone permissions (RecorderControllerPermissions.cpp). `ask` clears
    // the screen while the system asks and brings the setup back after the answer, or after
    // `promptReturnSeconds` at the latest, while the setup is still open; `allow` is the check
    // and the request; `blocked` the notice of a refused device. Answers come on the main
    // thread, also when the controller is gone (then nothing else happens).
    static constexpr double promptReturnSeconds = 6;
    void ask(CaptureDevices::Kind kind, const QString& name, std::function<void(bool)> answer);
    void allow(CaptureDevices::Kind kind, const QString& name, std::function<void(bool)> answer);
    void blocked(CaptureDevices::Kind kind, const QString& name);
    void bringSetupBack();
    // The setup's teleprompter switch: opens the card for editing on `screen` or closes it.
    void setPrompter(bool on, QScreen* screen, PrompterHook::Focus focus);
    void begin(const RecordingTarget& target, const RecorderChoice& choice);
    void prepare(const RecordingTarget& target, const RecorderChoice& choice);
    void prepared(const std::shared_ptr<RecordingEngine>& engine, const RecordingTarget& target,
                  std::optional<Error> failure);
    void watchEscape(bool on);
    void rolling();
    void scheduleTick();
    void updateBar();
    void togglePause();
    std::optional<double> videoTime() const;

    // From a running recording back to idle (RecorderControllerStop.cpp). `cause`: the writer
    // failure that ended the recording, told to the user with what was kept of it.
    void stop(std::function<void()> then, std::optional<QString> notice, RecordingEngine::Mix mix,
              std::optional<Error> cause = std::nullopt);
    struct Saving;
    void saved(const Saving& saving, const std::filesystem::path& file);
    void notSaved(const Saving& saving, const Error& error);
    void failed(const Error& error);
    // The main movie can no longer be written while recording (a full disk …): stops at once and
    // keeps what reached the disk, the sound tracks left apart.
    void writerFailed(const Error& error);
    void show(const Error& error);
    void stoppedByMac(const Error& error);
    void showNotice(const QString& text, const QString& above, QScreen* on);
    void cleanUp(bool discard, std::function<void()> then);
    void restorePresenter();
    void dialog(const QString& text, const QString& heading, const QString& symbol);

    // Screens: the one under the pointer, else the primary, else the first; the target's own
    // when it is still connected.
    QScreen* screenUnderPointer() const;
    QScreen* targetScreen(const RecordingTarget& target) const;
    // The target's area in global points (bottom-left origin).
    static Rect targetRect(const RecordingTarget& target);
    static void retireLater(std::shared_ptr<RecordingEngine> engine);

    AppServices services_;
    Parts parts_;
    // Shortcuts into `parts_`, never null.
    RecorderViews* views_ = nullptr;
    State state_ = State::idle;
    bool setupOpen_ = false;

    // The current recording: set when it begins, cleared by the clean-up.
    std::shared_ptr<RecordingEngine> engine_;
    std::optional<RecordingTarget> target_;
    // Whether the pointer recorder sampled this recording (its tracks are this recording's).
    bool pointerRan_ = false;
    RecordingMath::Timeline clock_;
    double startedAt_ = 0;
    std::optional<Clock::Handle> tick_;
    std::optional<double> lastDiskCheck_;
    struct PresenterBefore
    {
        bool clicks = false;
        bool keys = false;
    };
    std::optional<PresenterBefore> presenterBefore_;
};

} // namespace zevrin
