/*
 * Gives tests a recorder controller whose surroundings they play by hand. make() builds the fakes,
 * moves them into the controller's parts and keeps plain pointers, so a test can read what was
 * asked and fire the stored callbacks. Each new fake engine shares an EngineCalls record with the
 * fixture, which stays readable after the engine is gone. A recording goes forward when the test
 * calls the setup's start event, prepared(), countdownEnds() and stopped(); reach() runs that path
 * up to a second toggle. Call make() before reach() or any use of the fakes.
 */
#pragma once
// A recorder controller over fakes: engines that wait until the test answers their prepare,
// stop and discard, windows that only note what they were asked, a setup the test starts by
// hand, a pointer recorder and event log that note their calls, a manual clock, a private
// settings store and notification centre, an injected disk and date.

#include "Core/Recording/RecordingsFolder.h"
#include "Foundation/AppServices.h"
#include "Foundation/Panels/Toast.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/WindowLevels.h"
#include "Recorder/RecorderController.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zevrin::test {

// What one fake engine was asked; outlives the engine.
struct EngineCalls
{
    RecordingTarget target;
    RecordingEngine::Options options;
    std::filesystem::path to;
    // Held from prepare until the test calls prepared(). It may keep the engine alive, so a test
    // that never answers relies on TearDown to drop it.
    RecordingEngine::Done prepareDone;
    int go = 0;
    int pauses = 0;
    int resumes = 0;
    int discards = 0;
    // Empty until stop is called, so it also tells whether a stop was asked for. The two side
    // paths stay empty when the controller wants no such copy.
    std::optional<std::filesystem::path> saveTo;
    std::optional<std::filesystem::path> clean;
    std::optional<std::filesystem::path> cam;
    std::optional<RecordingEngine::Mix> mix;
    RecordingEngine::Stopped stopDone;
    // Set by the engine's constructor and cleared by its destructor, so null also means that the
    // engine was destroyed.
    RecordingEngine* engine = nullptr; // while it lives
    // Files the fake's stop writes before it answers (the side copies).
    bool writeSideCopies = true;

    // Answers the waiting prepare, with success when no error is given. The callback is taken out
    // of its slot before it runs, so the record no longer holds it while the controller reacts.
    void prepared(std::optional<RecordingEngine::Error> failure = std::nullopt)
    {
        auto done = std::move(prepareDone);
        // A fatal assertion leaves just this helper; the calling test goes on with a recorded
        // failure.
        ASSERT_TRUE(done);
        done(std::move(failure));
    }
    void stopped(std::variant<std::filesystem::path, RecordingEngine::Error> result)
    {
        auto done = std::move(stopDone);
        ASSERT_TRUE(done);
        // The side files must exist before the answer, because the controller may look for them as
        // soon as it is called. They are written for an error result too, unless the test clears
        // the flag.
        if (writeSideCopies) {
            for (const auto& side : {clean, cam}) {
                if (!side)
                    continue;
                // The side folder is not created by the fixture, so the first copy has to make it.
                std::filesystem::create_directories(side->parent_path());
                QFile file(QFile::decodeName(side->c_str()));
                // Opening for writing is enough to leave an empty file; it closes at the end of
                // the loop step.
                EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            }
        }
        done(std::move(result));
    }
};

class FakeRecordingEngine final : public RecordingEngine
{
public:
    // The record must not be null, since the constructor and destructor both write to it.
    explicit FakeRecordingEngine(std::shared_ptr<EngineCalls> calls) : calls_(std::move(calls))
    {
        calls_->engine = this;
    }
    ~FakeRecordingEngine() override { calls_->engine = nullptr; }

    std::shared_ptr<CameraFeed> cameraTaken;

    // Stores the request and returns without answering, which lets a test act while the engine is
    // still preparing.
    void prepare(const RecordingTarget& target, const Options& options,
                 const std::filesystem::path& to, Done done) override
    {
        calls_->target = target;
        calls_->options = options;
        calls_->to = to;
        calls_->prepareDone = std::move(done);
    }
    std::shared_ptr<CameraFeed> camera() const override { return cameraTaken; }
    void go() override { ++calls_->go; }
    void pause() override { ++calls_->pauses; }
    void resume() override { ++calls_->resumes; }
    // Notes where the files should go and keeps the callback; no file appears until the test calls
    // stopped().
    void stop(const std::filesystem::path& saveTo, std::optional<std::filesystem::path> clean,
              std::optional<std::filesystem::path> cam, Mix mix, Stopped done) override
    {
        calls_->saveTo = saveTo;
        calls_->clean = std::move(clean);
        calls_->cam = std::move(cam);
        calls_->mix = mix;
        calls_->stopDone = std::move(done);
    }
    // Unlike prepare and stop, this answers before it returns. An empty callback is allowed.
    void discard(std::function<void()> done) override
    {
        ++calls_->discards;
        if (done)
            done();
    }

private:
    std::shared_ptr<EngineCalls> calls_;
};

class FakeRecorderViews final : public RecorderViews
{
public:
    // Set while a countdown runs and cleared by a cancel, so countdownEnds() fails the test when
    // no countdown is waiting.
    std::function<void()> countdownDone;
    int countdownRuns = 0;
    bool barShown = false;
    bool barBusyNow = false;
    std::vector<std::pair<double, bool>> barUpdates;
    struct SavedShow
    {
        QString file;
        QScreen* screen = nullptr;
    };
    std::vector<SavedShow> saved;

    void countdownRun(Rect, std::function<void()> done) override
    {
        ++countdownRuns;
        countdownDone = std::move(done);
    }
    void countdownCancel() override { countdownDone = nullptr; }
    void barShow(Rect, QScreen*) override
    {
        barShown = true;
        barBusyNow = false;
    }
    // Updates that arrive while the bar is closed are dropped, so the list holds what a user could
    // have seen.
    void barUpdate(double seconds, bool paused) override
    {
        if (barShown)
            barUpdates.emplace_back(seconds, paused);
    }
    void barBusy() override { barBusyNow = true; }
    void barClose() override { barShown = false; }
    void savedShow(const QString& file, QScreen* on) override { saved.push_back({file, on}); }
    // One fixed height for any file, which keeps positions worked out from it predictable.
    double savedHeight(const QString&) const override { return 60; }

    // Plays the countdown reaching zero. The callback leaves its slot first, so a countdown
    // started from within it is not overwritten.
    void countdownEnds()
    {
        auto done = std::move(countdownDone);
        ASSERT_TRUE(done);
        done();
    }
};

class FakeRecorderSetup final : public RecorderSetupHook
{
public:
    // Kept after close as well, so a test can still raise an event from a setup that has gone.
    Events events;
    bool open_ = false;
    void open(QScreen*, const RecorderChoice&, Events given) override
    {
        open_ = true;
        events = std::move(given);
    }
    void close() override { open_ = false; }
};

class FakePointerRecorder final : public PointerRecorderHook
{
public:
    explicit FakePointerRecorder(QString sideFolder) : folder_(std::move(sideFolder)) {}
    // Set to false to play a pointer recorder that cannot start; the attempt is counted either
    // way.
    bool runs = true;
    int starts = 0;
    std::vector<QString> tracksSaved;
    std::vector<QString> cameraTracksSaved;

    bool start(Rect) override
    {
        ++starts;
        return runs;
    }
    bool save(const QString& video) override
    {
        tracksSaved.push_back(video);
        return true;
    }
    bool saveCamera(const QString& video) override
    {
        cameraTracksSaved.push_back(video);
        return true;
    }
    // Drops just the last suffix and moves the name to the side folder: "a.b.mp4" becomes
    // "a.b.mov" there, and the camera copy "a.b.cam.mov".
    QString cleanURL(const QString& video) const override
    {
        return folder_ + QLatin1Char('/') + QFileInfo(video).completeBaseName() + ".mov";
    }
    QString camURL(const QString& video) const override
    {
        return folder_ + QLatin1Char('/') + QFileInfo(video).completeBaseName() + ".cam.mov";
    }

private:
    QString folder_;
};

class FakeEventLog final : public EventLogHook
{
public:
    // The video clock given at start; a test can call it to see which time events would get.
    // Clearing the log does not reset it.
    VideoTime time;
    int clears = 0;
    std::vector<QString> savedFor;
    void start(Rect, VideoTime videoTime) override { time = std::move(videoTime); }
    void clear() override { ++clears; }
    void save(const QString& video) override { savedFor.push_back(video); }
};

class FakePresenter final : public PresenterHook
{
public:
    int applies = 0;
    void apply() override { ++applies; }
};

class FakeEscapeWatch final : public EscapeWatch
{
public:
    // Null while nobody watches, so it shows whether Escape is being watched and lets a test press
    // it.
    std::function<void()> onEscape;
    void watch(std::function<void()> given) override { onEscape = std::move(given); }
    void unwatch() override { onEscape = nullptr; }
};

class RecorderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Store and toast use the temporary directory and the manual clock, and services()
        // dereferences both, so they have to exist before a controller is made.
        store = std::make_unique<UserDefaults>(dir.filePath("settings.json"), clock);
        toast = std::make_unique<Toast>(clock);
    }

    // A fake engine keeps the controller's completions until the test answers them, and they
    // hold the engine: drop the ones a test left unanswered, so the pair does not outlive it.
    void TearDown() override
    {
        for (const auto& calls : everyEngine) {
            calls->prepareDone = nullptr;
            calls->stopDone = nullptr;
        }
    }

    AppServices services()
    {
        return AppServices{*store,
                           *toast,
                           notifications,
                           clock,
                           ScreenGrabber::shared(),
                           WindowLevels::shared(),
                           recordingsFolder()};
    }
    QString recordingsFolder() const { return dir.filePath("Videos/Zevrin"); }
    QString sideFolder() const { return dir.filePath("rec-clean"); }

    // A controller over fakes; `setup` false takes the built-in whole-screen setup.
    RecorderController& make(bool fakeSetup = true)
    {
        RecorderController::Parts parts;
        // The factory is copied, so it serves later controllers too, while the webcam and prompter
        // below are moved out and must be set again for another one.
        if (realEngine)
            parts.makeEngine = realEngine;
        else
            parts.makeEngine = [this] {
                engines.push_back(std::make_shared<EngineCalls>());
                // A second list, because a test may clear engines while an unanswered callback
                // still has to be dropped in TearDown.
                everyEngine.push_back(engines.back());
                auto engine = std::make_unique<FakeRecordingEngine>(engines.back());
                engine->cameraTaken = engineTakesCamera;
                return engine;
            };
        auto viewsOwned = std::make_unique<FakeRecorderViews>();
        // The controller takes ownership, so this pointer and those below are valid only as long
        // as that controller lives.
        views = viewsOwned.get();
        parts.views = std::move(viewsOwned);
        // Without the fake, the setup pointer is not updated, and reach() cannot go past choosing.
        if (fakeSetup) {
            auto owned = std::make_unique<FakeRecorderSetup>();
            setup = owned.get();
            parts.setup = std::move(owned);
        }
        auto pointerOwned = std::make_unique<FakePointerRecorder>(sideFolder());
        pointer = pointerOwned.get();
        parts.pointer = std::move(pointerOwned);
        auto eventsOwned = std::make_unique<FakeEventLog>();
        events = eventsOwned.get();
        parts.events = std::move(eventsOwned);
        auto presenterOwned = std::make_unique<FakePresenter>();
        presenter = presenterOwned.get();
        parts.presenter = std::move(presenterOwned);
        auto escapeOwned = std::make_unique<FakeEscapeWatch>();
        escape = escapeOwned.get();
        parts.escape = std::move(escapeOwned);
        parts.webcam = std::move(webcam);
        parts.prompter = std::move(prompter);
        // Counts each check, then reads the test's values at that moment, so they can be changed
        // after make(). An empty freeBytes stands for a volume that gives no reading.
        parts.freeSpace = [this]() -> std::optional<std::int64_t> {
            ++diskChecks;
            if (volume)
                return RecordingsFolder::freeSpace(
                    QFile::encodeName(recordingsFolder()).toStdString(), volume);
            return freeBytes;
        };
        parts.date = [this] { return date; };
        parts.dialog = [this](const BrandDialog::Question& q) { dialogs.push_back(q); };
        parts.toast = [this](const RecorderController::Notice& n) { toasts.push_back(n); };
        parts.pointerPosition = [] { return QPoint(10, 10); };
        controller = std::make_unique<RecorderController>(services(), std::move(parts));
        observer = std::make_unique<QObject>();
        // Listens to this controller alone and notes its state at the time of the notice, so the
        // list shows the order of changes.
        notifications.observe(
            RecorderController::stateChanged, observer.get(),
            [this](const Notification&) { posted.push_back(controller->state()); },
            controller.get());
        return *controller;
    }

    using State = RecorderController::State;

    static RecordingTarget primary()
    {
        return RecordingTarget::wholeScreen(QGuiApplication::primaryScreen());
    }

    // Walks the controller to `state` the way a user does.
    void reach(State state)
    {
        // Expects an idle controller made with the fake setup; each step below builds on the one
        // before.
        if (state == State::idle)
            return;
        controller->toggle();
        if (state == State::choosing)
            return;
        setup->events.start(primary(), RecorderChoice{});
        if (state == State::counting)
            return;
        // The engine has to be ready and the countdown over before recording begins; here the
        // engine is answered first.
        engine().prepared();
        views->countdownEnds();
        if (state == State::recording)
            return;
        // A toggle while recording asks for a stop, which stays open until the test calls
        // stopped() on the engine.
        controller->toggle();
    }

    // The latest engine; there must be one, so call it after a start.
    EngineCalls& engine() { return *engines.back(); }

    QTemporaryDir dir;
    ManualClock clock;
    NotificationCenter notifications;
    std::unique_ptr<UserDefaults> store;
    std::unique_ptr<Toast> toast;
    std::optional<std::int64_t> freeBytes = std::int64_t(10'000'000'000);
    // When set, the free space is the real rule over this reading of the volume instead.
    RecordingsFolder::AvailableBytes volume;
    int diskChecks = 0;
    // 2026-03-04 05:06:07 UTC; the name is written in local time.
    std::chrono::system_clock::time_point date{std::chrono::seconds(1772600767)};
    std::shared_ptr<CameraFeed> engineTakesCamera;
    // When set, the next controller made records with these engines instead of the fakes.
    RecorderController::EngineFactory realEngine;
    // A webcam bubble for the next controller made (none shows otherwise).
    std::unique_ptr<WebcamHook> webcam;
    // A teleprompter for the next controller made (none shows otherwise).
    std::unique_ptr<PrompterHook> prompter;
    std::vector<std::shared_ptr<EngineCalls>> engines;
    // The same, never cleared by a test, for TearDown.
    std::vector<std::shared_ptr<EngineCalls>> everyEngine;
    std::vector<BrandDialog::Question> dialogs;
    std::vector<RecorderController::Notice> toasts;
    std::vector<State> posted;
    FakeRecorderViews* views = nullptr;
    FakeRecorderSetup* setup = nullptr;
    FakePointerRecorder* pointer = nullptr;
    FakeEventLog* events = nullptr;
    FakePresenter* presenter = nullptr;
    FakeEscapeWatch* escape = nullptr;
    std::unique_ptr<QObject> observer;
    // Declared last so that it is destroyed first, while the store, clock, notifications and
    // observer it may use still exist.
    std::unique_ptr<RecorderController> controller;
};

} // namespace zevrin::test
