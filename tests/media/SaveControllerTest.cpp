// Saving without an editor window: the edit handed over as a value, the real exporter over a
// generated recording for the whole road, and jobs that stand in for it where a test must hold
// a save halfway.

#include "Editor/SaveController.h"
#include "Export/MovieExport.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Settings/UserDefaults.h"

#include "EditorTestSupport.h"
#include "MediaProbe.h"
#include "StandInExport.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

namespace {

namespace fs = std::filesystem;
using zevrin::test::Ending;

// A clock that moves a quarter second each time it is read, so a wait bounded on it ends after
// a known number of looks whatever the machine's speed.
class SteppingClock final : public zevrin::Clock
{
public:
    // Each call counts itself before answering, so the first read gives 1000.25 and the fourth
    // 1001. Time stands still between reads, which makes a number of reads convertible to seconds
    // at four per second.
    double now() const override
    {
        ++reads;
        return 1000 + 0.25 * reads;
    }
    std::chrono::system_clock::time_point wallTime() const override { return {}; }
    bool passesByItself() const override { return true; }
    // Drops the function without ever running it, so nothing scheduled through this clock fires
    // during these tests.
    Handle after(double, QObject*, std::function<void()>) override { return 0; }
    void cancel(Handle) override {}

    // Mutable because now() is const; the quit test compares the count before and after the call.
    mutable int reads = 0;
};

// Runs the real controller with its surroundings replaced by recorders: toasts, hook calls and
// event logs land in members that the tests read. The fixture shares its name with the class under
// test, so that class must be written with its zevrin:: qualifier here.
class SaveController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = fs::path(dir_.path().toStdString());
        settings_ = std::make_unique<zevrin::UserDefaults>(
            QString::fromStdString((root / "s.json").string()), settingsClock_);
        zevrin::SaveController::Environment env;
        env.sideFiles.eventsFolder = root / "events";
        env.sideFiles.cleanFolder = root / "clean";
        env.settings = settings_.get();
        env.clock = &clock;
        // Title and detail are joined with " | " so that one string comparison covers both; a
        // toast without detail ends in the bare separator.
        env.toast = [this](const QString& title, const std::optional<QString>& detail,
                           const QString&, double) {
            toasts.push_back(title + " | " + detail.value_or(QString()));
        };
        env.logError = [](const std::string&) {};
        env.exporter =
            [this](const zevrin::ExportRequest& request) -> std::shared_ptr<zevrin::ExportJob> {
            if (!ending)
                return zevrin::standardExporter()(request);
            auto made = std::make_shared<zevrin::test::StandInJob>(request, *ending, fs::path(), 1);
            const std::lock_guard lock(jobLock);
            job = made;
            return made;
        };
        // Keeps just the video name of the log and writes no file, which is enough to check that
        // the log follows the saved movie's name.
        env.writeEvents = [this](const zevrin::RecEvents& events, const fs::path&) {
            eventLogs.push_back(events.video);
        };
        zevrin::SaveController::Hooks hooks;
        hooks.saving = [this](bool on) { savingCalls.push_back(on); };
        hooks.progress = [this](double value) { progress = value; };
        hooks.saved = [this](const QString& output) { saved.push_back(output); };
        saves = std::make_unique<zevrin::SaveController>(std::move(env), std::move(hooks));
    }

    // A 2 s recording in the folder, and the order of a save that keeps its first 1.5 s.
    zevrin::SaveController::Order trimmedOrder(const std::string& name)
    {
        zevrin::test::writeFixtureMovie(root / name, zevrin::test::plainMovie(2));
        zevrin::SaveController::Order order;
        order.file = QString::fromStdString((root / name).string());
        order.base = QSize(320, 240);
        order.edit.range = zevrin::TrimRange(2);
        order.edit.clips = zevrin::ClipList(2);
        order.edit.range.setEnd(1.5);
        // The caption's times lie inside the kept 1.5 s, so its text must still turn up in the
        // saved caption file.
        order.edit.captions =
            zevrin::PieceTrack<zevrin::Caption>(order.edit.range.duration, {{0.2, 1.0, "Hi"}});
        return order;
    }

    // Counts directory entries whose name begins with ".saving-". Searching with rfind from
    // position 0 can match only at the very start, so a name that merely contains the text is not
    // counted.
    int partialsLeft() const
    {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(root))
            n += entry.path().filename().string().rfind(".saving-", 0) == 0;
        return n;
    }

    fs::path root;
    SteppingClock clock;
    std::optional<Ending> ending;
    // The exporter runs on the controller's save thread while the test waits for its job.
    std::shared_ptr<zevrin::test::StandInJob> madeJob()
    {
        // Hands back a copied shared pointer taken under the lock, so the job stays alive for the
        // caller even if `job` is replaced afterwards.
        const std::lock_guard lock(jobLock);
        return job;
    }
    std::mutex jobLock;
    std::shared_ptr<zevrin::test::StandInJob> job;
    std::unique_ptr<zevrin::SaveController> saves;
    std::vector<bool> savingCalls;
    double progress = 0;
    std::vector<QString> saved;
    std::vector<QString> toasts;
    std::vector<std::string> eventLogs;

private:
    QTemporaryDir dir_;
    zevrin::ManualClock settingsClock_;
    std::unique_ptr<zevrin::UserDefaults> settings_;
};

// With "talk_trimmed.mp4" already present, the movie, its caption file and its event log must all
// take the name "talk_trimmed 2", and the existing file must keep its content.
TEST_F(SaveController, RendersTheEditUnderAFreeNameWithItsCaptionFile)
{
    zevrin::test::putFile(root / "talk_trimmed.mp4", "taken");
    zevrin::SaveController::Order order = trimmedOrder("talk.mp4");
    // The log still names the source, "talk.mp4"; the save is expected to pass it on under the
    // output's name.
    order.events = std::make_shared<const zevrin::RecEvents>(
        "talk.mp4", zevrin::RecEvents::Area{320, 240},
        std::vector<zevrin::RecEvents::Event>{{"L", 0.5, 10, 10}});
    saves->save(order);
    EXPECT_TRUE(saves->saving());
    // Waits for either outcome, so a failed export ends the wait at once and its toast becomes the
    // message of the next assertion.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !saved.empty() || !toasts.empty(); }, 60000));
    ASSERT_EQ(saved.size(), 1U) << (toasts.empty() ? "" : toasts[0].toStdString());
    const fs::path out = root / "talk_trimmed 2.mp4";
    EXPECT_EQ(saved[0].toStdString(), out.string());
    EXPECT_EQ(zevrin::test::fileText(root / "talk_trimmed.mp4"), "taken");
    EXPECT_NEAR(zevrin::test::probeMovie(out).durationSeconds, 1.5, 0.1);
    EXPECT_NE(zevrin::test::fileText(root / "talk_trimmed 2.srt").find("Hi"), std::string::npos);
    EXPECT_EQ(eventLogs, std::vector<std::string>{"talk_trimmed 2.mp4"});
    EXPECT_EQ(partialsLeft(), 0);
    // The editor stays locked until its window closes; the sleep inhibitor goes at once.
    EXPECT_EQ(savingCalls, std::vector<bool>{true});
    EXPECT_FALSE(saves->running());
    EXPECT_FALSE(saves->holdsActivity());
}

TEST_F(SaveController, ACancelOrAQuitDeletesThePartialMovieAndSaysNothing)
{
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "cancel");
        ending = quit ? Ending::ignoresCancel : Ending::waitsForCancel;
        {
            const std::lock_guard lock(jobLock);
            // Without this the second round would find the first round's job, already started, and
            // stop waiting too early.
            job.reset();
        }
        savingCalls.clear();
        saves->save(trimmedOrder(quit ? "q.mp4" : "c.mp4"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto made = madeJob();
                return made && made->started();
            },
            20000));
        EXPECT_EQ(partialsLeft(), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return progress > 0.29; }, 5000));
        // Taken just before the call, so that only the reads made from here on count against the
        // bound.
        const int readsBefore = clock.reads;
        if (quit)
            saves->cancelForQuit();
        else
            saves->cancel();
        // Checked before the event loop runs again: the partial movie must be gone by the time
        // either call returns.
        EXPECT_EQ(partialsLeft(), 0);
        EXPECT_FALSE(saves->saving());
        // Unlike a finished save, an abandoned one unlocks the editor again.
        EXPECT_EQ(savingCalls, (std::vector<bool>{true, false}));
        if (quit) {
            // The job never stops; the quit gives up once the clock passed its bound.
            EXPECT_EQ(madeJob()->status(), zevrin::SaveSession::Status::exporting);
            // One read is a quarter second, so the bound in seconds divided by 0.25 is the number
            // of reads allowed, plus two for the reads around the wait. A bound of 2 s, for
            // example, would allow 8 + 2 = 10.
            EXPECT_LE(clock.reads - readsBefore,
                      int(zevrin::SaveController::quitWaitSeconds / 0.25) + 2);
        }
        // Lets late work finish first, so a toast or saved call that arrives after the cancel
        // would still be caught.
        zevrin::test::settleSaves(*saves);
        EXPECT_TRUE(toasts.empty());
        EXPECT_TRUE(saved.empty());
    }
}

TEST_F(SaveController, AGifOverAMinuteIsRefusedBeforeAnythingStarts)
{
    ending = Ending::writes;
    zevrin::ExportOptions options;
    options.gif = true;
    // Setting the options reports whether they changed: true the first time, false when the same
    // ones are given again.
    EXPECT_TRUE(saves->setOptions(options));
    EXPECT_FALSE(saves->setOptions(options));
    zevrin::SaveController::Order order;
    // No such file is created; the refusal has to come from the edit's length of 61 s, one second
    // over the limit.
    order.file = QString::fromStdString((root / "long.mp4").string());
    order.base = QSize(320, 240);
    order.edit.range = zevrin::TrimRange(61);
    order.edit.clips = zevrin::ClipList(61);
    saves->save(order);
    // Read without any waiting, so the toast must be raised inside save itself.
    EXPECT_EQ(toasts,
              std::vector<QString>{
                  "GIF is for clips up to a minute | Cut it shorter, or save it as a video."});
    EXPECT_FALSE(saves->running());
    zevrin::test::settleSaves(*saves);
    EXPECT_FALSE(madeJob());
    EXPECT_TRUE(savingCalls.empty());
}

} // namespace
