/*
 * Checks the recorder controller's state machine against fakes, plus its free-space,
 * temporary-file and notice helpers, the side-file names and the Escape watch. The workflow tests
 * share one pattern: make() builds a controller, reach() or the hooks' callbacks drive it, and the
 * test plays the outside world by calling engine().prepared(), views->countdownEnds() and
 * engine().stopped() in that order. Time moves when a test calls clock.advance(), so ticks and
 * polls are exact. Results are read from what the fakes recorded: posted states, toasts, dialogs,
 * saved cards and counters on the engine.
 */
#include "Recorder/RecorderController.h"

#include "RecorderControllerFakes.h"

#include "Core/Recording/RecordingsFolder.h"
#include "Foundation/Preferences.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace zevrin;
using namespace std::chrono_literals;

namespace {

// Writes a one-byte file and then back-dates it, so that a test can ask for a file of a chosen
// age. The assertions return from this helper alone: on a failure the calling test is marked
// failed but still runs on.
void makeFile(const QString& path, std::chrono::system_clock::time_point modified)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    // Closed before the times are set, because a buffered write that reached the disk later would
    // move the modification time back to the present.
    file.close();
    // Whole seconds are kept and the fraction is dropped, so a file can look up to a second older
    // than asked. One asked to be 599 s old comes out between 599 and just under 600 s, still
    // short of 600.
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(modified.time_since_epoch());
    const timespec t{static_cast<time_t>(secs.count()), 0};
    const timespec times[2] = {t, t};
    // Sets access and modification time alike; times[0] is the access time and times[1] the
    // modification time.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

TEST(RecorderController, FreeSpaceAnswersWithoutTheFolder)
{
    // The test's home folder has no recordings folder; the volume still answers.
    const auto folder = RecordingsFolder::folder(RecordingsFolder::UserDirs::fromEnvironment());
    const auto bytes = RecorderController::freeSpace(QFile::decodeName(folder.c_str()));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_GT(*bytes, 0);
}

// Five files cover the outcomes. The 601 s old .recording- file is removed, while the 599 s old
// .clean- file is young enough to stay. The interrupted rename to Talk.mp4 is completed, but the
// one to Kept.mp4 stays under its hidden name because a Kept.mp4 already exists and must not be
// overwritten.
TEST(RecorderController, SweepTempInAFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto now = std::chrono::system_clock::now();
    const QString uuid = QStringLiteral("0F6A2C1E-9B7D-4E3A-8C5B-1D2E3F4A5B6C");
    makeFile(dir.filePath(".recording-" + uuid + ".mp4"), now - 601s);
    makeFile(dir.filePath(".clean-" + uuid + ".mov"), now - 599s);
    makeFile(dir.filePath(".renaming-" + uuid + "-Talk.mp4"), now - 700s);
    makeFile(dir.filePath(".renaming-" + uuid + "-Kept.mp4"), now - 700s);
    makeFile(dir.filePath("Kept.mp4"), now - 700s);

    // The same now that dated the files is handed in, so the ages do not depend on how long the
    // test takes to get here.
    RecorderController::sweepTemp(dir.path(), now);

    QDir folder(dir.path());
    // Hidden is needed because names that begin with a dot count as hidden on Unix; without it the
    // two leftover temporary files would be missing from the listing.
    folder.setFilter(QDir::Files | QDir::Hidden);
    EXPECT_EQ(folder.entryList(QDir::NoFilter, QDir::Name),
              (QStringList{".clean-" + uuid + ".mov", ".renaming-" + uuid + "-Kept.mp4", "Kept.mp4",
                           "Talk.mp4"}));
}

// --- The workflow over fakes ------------------------------------------------------------------

namespace {

using zevrin::test::RecorderFixture;
using State = RecorderController::State;

// A suite name of its own: GoogleTest does not let TEST and TEST_F share one suite, and
// RecorderController is already used with TEST above.
class RecorderControllerFlow : public RecorderFixture
{
};

// One state and one command, with the state it leads to straight away.
struct Transition
{
    State from;
    // One of the words compared in the loop of StateByCommandTable. A word that matches no branch
    // there runs nothing, so a misspelt row would pass whenever from and to are equal.
    const char* command;
    // The state right after the command returns, before the engine has answered. That is why
    // stopping a recording leads to finishing here and not to idle.
    State to;
};

} // namespace

TEST_F(RecorderControllerFlow, StateByCommandTable)
{
    // Rows whose two states are equal matter as much as the others: they pin down commands that
    // have to be ignored, such as discard while the recording is being finished, when the file is
    // already on its way to being saved.
    const std::vector<Transition> table = {
        {State::idle, "toggle", State::choosing},
        {State::idle, "discard", State::idle},
        {State::idle, "pause", State::idle},
        {State::idle, "stop", State::idle},
        {State::idle, "quit", State::idle},
        {State::choosing, "toggle", State::idle},
        {State::choosing, "discard", State::choosing},
        {State::choosing, "stop", State::choosing},
        {State::choosing, "quit", State::idle},
        {State::counting, "toggle", State::idle},
        {State::counting, "esc", State::idle},
        {State::counting, "discard", State::counting},
        {State::counting, "pause", State::counting},
        {State::counting, "stop", State::counting},
        {State::counting, "quit", State::idle},
        {State::recording, "toggle", State::finishing},
        {State::recording, "stop", State::finishing},
        {State::recording, "quit", State::finishing},
        {State::recording, "pause", State::recording},
        {State::recording, "esc", State::recording},
        {State::recording, "discard", State::idle},
        {State::finishing, "toggle", State::finishing},
        {State::finishing, "stop", State::finishing},
        {State::finishing, "pause", State::finishing},
        {State::finishing, "discard", State::finishing},
        {State::finishing, "quit", State::finishing},
    };
    for (const Transition& row : table) {
        SCOPED_TRACE(std::string(row.command) + " from state " + std::to_string(int(row.from)));
        // Emptied for each row, so that the engines.empty() test at the end speaks of this row's
        // engine and not of one left by an earlier row.
        engines.clear();
        make();
        reach(row.from);
        ASSERT_EQ(controller->state(), row.from);
        // Copied into a std::string because == between two const char pointers would compare
        // addresses, not text.
        const std::string command = row.command;
        int replies = 0;
        // toggle and finishForQuit are called on the controller itself, while discard, pause and
        // stop go through the callbacks it hands to its views. Escape is called only if a handler
        // is set, so the row for recording also passes when nobody is listening for the key.
        if (command == "toggle")
            controller->toggle();
        else if (command == "discard")
            controller->views().onDiscard();
        else if (command == "pause")
            controller->views().onPause();
        else if (command == "stop")
            controller->views().onStop();
        else if (command == "quit")
            controller->finishForQuit([&replies] { ++replies; });
        else if (command == "esc" && escape->onEscape)
            escape->onEscape();
        EXPECT_EQ(controller->state(), row.to);
        if (command == "quit") {
            // A quit is answered within the call only if the controller ends up idle. From
            // counting the reply count is 1 at once; from recording it is still 0, because the
            // file has to be saved first.
            EXPECT_EQ(replies, row.to == State::idle ? 1 : 0);
        }
        // Whatever was running is at rest again once the controller is idle.
        if (controller->state() == State::idle && !engines.empty()) {
            EXPECT_FALSE(views->barShown);
            EXPECT_FALSE(views->countdownDone);
            EXPECT_FALSE(escape->onEscape);
        }
    }
}

// Walks one recording from the first toggle to the saved file and compares the full list of posted
// states, so a state posted twice or left out fails the test.
TEST_F(RecorderControllerFlow, OneNotificationPerStateAssignmentOnTheWholeRoad)
{
    make();
    controller->toggle();
    setup->events.start(primary(), RecorderChoice{});
    engine().prepared();
    views->countdownEnds();
    controller->toggle();
    // saveTo has a value only after the stop was asked for, so this line has to follow the second
    // toggle. Passing the same path back is how the fake engine reports a successful save.
    engine().stopped(*engine().saveTo);
    // Closing the setup returns to idle before the recording begins.
    EXPECT_EQ(posted, (std::vector<State>{State::choosing, State::idle, State::counting,
                                          State::recording, State::finishing, State::idle}));
    EXPECT_EQ(engine().go, 1);
}

// Leaves during the preparation in three ways, each of which must end the same: idle, no dialog
// and no countdown.
TEST_F(RecorderControllerFlow, CancelDuringPreparationDiscardsTheEngineAndShowsNoCountdown)
{
    for (const char* how : {"toggle", "esc", "quit"}) {
        SCOPED_TRACE(how);
        engines.clear();
        make();
        reach(State::counting);
        const std::string command = how;
        if (command == "toggle")
            controller->toggle();
        else if (command == "esc")
            escape->onEscape();
        else
            controller->finishForQuit([] {});
        EXPECT_EQ(controller->state(), State::idle);
        EXPECT_EQ(engine().discards, 1);
        // The preparation comes back after the cancel: that engine goes too, silently.
        engine().prepared();
        // The count goes from 1 to 2: the cancel discards once, and the late answer of the
        // preparation discards again instead of moving the idle controller on to a countdown.
        EXPECT_EQ(engine().discards, 2);
        EXPECT_EQ(views->countdownRuns, 0);
        EXPECT_EQ(controller->state(), State::idle);
        EXPECT_TRUE(dialogs.empty());
        // A countdown that would still end starts nothing.
        EXPECT_EQ(engine().go, 0);
    }
}

TEST_F(RecorderControllerFlow, FreeSpaceRuleAtTheStart)
{
    struct Row
    {
        // Free bytes as the controller will read them; an empty value stands for a volume that
        // gave no answer.
        std::optional<std::int64_t> free;
        bool starts;
    };
    // The limit is 500,000,000 bytes and itself suffices: one byte less is refused. An unknown
    // amount does not block the start. The refused row has to come first, since a start that goes
    // through creates the recordings folder and nothing in this loop removes it again, which would
    // upset the check that no folder exists.
    for (const Row& row :
         {Row{499'999'999, false}, Row{500'000'000, true}, Row{std::nullopt, true}}) {
        SCOPED_TRACE(row.free ? std::to_string(*row.free) : "unknown");
        engines.clear();
        dialogs.clear();
        make();
        freeBytes = row.free;
        reach(State::counting);
        if (row.starts) {
            EXPECT_EQ(controller->state(), State::counting);
            EXPECT_EQ(engines.size(), 1u);
            EXPECT_TRUE(dialogs.empty());
        } else {
            EXPECT_EQ(controller->state(), State::idle);
            // No engine, a closed setup and no folder show that the space is checked before
            // anything is created, so a refusal leaves nothing to clean up.
            EXPECT_TRUE(engines.empty());
            EXPECT_FALSE(setup->open_);
            ASSERT_EQ(dialogs.size(), 1u);
            EXPECT_EQ(dialogs[0].heading, QStringLiteral("Your disk is almost full"));
            EXPECT_EQ(dialogs[0].symbol, QStringLiteral("externaldrive.badge.exclamationmark"));
            EXPECT_FALSE(QDir(recordingsFolder()).exists());
        }
    }
}

// A start without a target is no cancel: the controller stays in choosing with the setup open and
// makes no engine, so the user can pick something and start again. Cancel is what closes the setup
// and leads back to idle.
TEST_F(RecorderControllerFlow, StartWithoutTargetBeepsAndKeepsTheSetup)
{
    make();
    controller->toggle();
    setup->events.start(std::nullopt, RecorderChoice{});
    EXPECT_EQ(controller->state(), State::choosing);
    EXPECT_TRUE(setup->open_);
    EXPECT_TRUE(engines.empty());
    setup->events.cancel();
    EXPECT_EQ(controller->state(), State::idle);
    EXPECT_FALSE(setup->open_);
}

TEST_F(RecorderControllerFlow, PreparationAsksTheEngineForTheChoiceIntoANewTemporaryMovie)
{
    make();
    controller->toggle();
    RecorderChoice choice;
    choice.microphone = false;
    choice.systemAudio = true;
    setup->events.start(primary(), choice);
    // The choice is stored as part of the start, which is how the next setup can open with it.
    EXPECT_EQ(Preferences::recorderChoice(*store), choice);
    EXPECT_TRUE(QDir(recordingsFolder()).exists());
    const QString to = QFile::decodeName(engine().to.c_str());
    EXPECT_EQ(QFileInfo(to).path(), recordingsFolder());
    EXPECT_TRUE(QFileInfo(to).fileName().startsWith(".recording-"));
    EXPECT_TRUE(to.endsWith(".mp4"));
    // The prefix .recording- has 11 characters, a UUID without braces 36 and .mp4 has 4, together
    // 51. This is the form that sweepTemp clears away once it is old enough, so the two have to
    // change together.
    EXPECT_EQ(QFileInfo(to).fileName().size(), 11 + 36 + 4);
    EXPECT_TRUE(engine().options.systemAudio);
    EXPECT_FALSE(engine().options.microphone);
    EXPECT_EQ(engine().options.pointer, pointer->feed());
    EXPECT_EQ(engine().options.camera, nullptr);
    EXPECT_EQ(engine().target.screen, QGuiApplication::primaryScreen());
}

// make(false) leaves the fake setup out, so a single toggle goes straight through choosing to
// counting with what the preferences hold.
TEST_F(RecorderControllerFlow, TheBuiltInSetupRecordsThePrimaryScreenWithTheStoredChoice)
{
    RecorderChoice stored;
    // Stored as a region on purpose: the target checked below is still a whole screen, because the
    // built-in setup has no way to pick an area.
    stored.kind = RecorderChoice::Kind::region;
    stored.microphone = false;
    Preferences::setRecorderChoice(stored, *store);
    make(false);
    controller->toggle();
    ASSERT_EQ(controller->state(), State::counting);
    EXPECT_EQ(engine().target.kind, RecordingTarget::Kind::screen);
    EXPECT_EQ(engine().target.screen, QGuiApplication::primaryScreen());
    EXPECT_FALSE(engine().options.microphone);
    EXPECT_TRUE(engine().options.systemAudio);
}

TEST_F(RecorderControllerFlow, FailedPreparationOrFolderShowsRecordingFailed)
{
    make();
    reach(State::counting);
    // An error handed to prepared() stands for a failed preparation. The engine exists by then and
    // has to be discarded, and its own text becomes the text of the dialog.
    engine().prepared(RecordingEngine::Error(QStringLiteral("no capture")));
    EXPECT_EQ(controller->state(), State::idle);
    EXPECT_EQ(engine().discards, 1);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].heading, QStringLiteral("Recording failed"));
    EXPECT_EQ(dialogs[0].text, QStringLiteral("no capture"));

    // A file where the recordings folder should be.
    ASSERT_TRUE(QDir(recordingsFolder()).removeRecursively());
    // The first attempt created the folder, so it had to be removed before a plain file could take
    // its path. With that file in the way the folder cannot be made, and reach() ends in idle
    // instead of counting.
    QFile blocker(recordingsFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    reach(State::counting);
    EXPECT_EQ(controller->state(), State::idle);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].heading, QStringLiteral("Recording failed"));
    EXPECT_FALSE(dialogs[1].text.isEmpty());
}

TEST_F(RecorderControllerFlow, BarTicksShowTheTimeAndPauseHoldsIt)
{
    make();
    reach(State::recording);
    ASSERT_TRUE(views->barShown);
    // The bar gets its first update as it appears, with 0 seconds and not paused, without waiting
    // for a tick.
    EXPECT_EQ(views->barUpdates.front(), std::make_pair(0.0, false));
    clock.advance(1.0);
    // The update at the start plus four within one second make five, which means a tick every 0.25
    // s.
    ASSERT_EQ(views->barUpdates.size(), 5u);
    EXPECT_DOUBLE_EQ(views->barUpdates.back().first, 1.0);
    EXPECT_DOUBLE_EQ(*events->time(), 1.0);

    controller->views().onPause();
    EXPECT_EQ(engine().pauses, 1);
    EXPECT_EQ(views->barUpdates.back(), std::make_pair(1.0, true));
    // While paused there is no recording time, so an event that happens in the pause cannot be
    // placed in the movie.
    EXPECT_FALSE(events->time().has_value());
    clock.advance(2.0);
    EXPECT_EQ(views->barUpdates.back(), std::make_pair(1.0, true));

    controller->views().onPause();
    EXPECT_EQ(engine().resumes, 1);
    EXPECT_EQ(views->barUpdates.back(), std::make_pair(1.0, false));
    clock.advance(0.5);
    // The two seconds spent paused do not count: 1.0 before the pause and 0.5 after it give 1.5,
    // not 3.5.
    EXPECT_DOUBLE_EQ(views->barUpdates.back().first, 1.5);
    EXPECT_DOUBLE_EQ(*events->time(), 1.5);
}

TEST_F(RecorderControllerFlow, DiskIsCheckedOnTheFirstTickThenEveryFiveSeconds)
{
    make();
    reach(State::counting);
    // Taken after the check made at the start, so that the comparisons below count the later
    // checks alone. Preparation and countdown must not add to it.
    const int atStart = diskChecks;
    engine().prepared();
    views->countdownEnds();
    EXPECT_EQ(diskChecks, atStart);
    clock.advance(0.25);
    EXPECT_EQ(diskChecks, atStart + 1);
    // The first tick at 0.25 s checked the disk, so the next check is due at 5.25 s. This step
    // reaches 4.75 s and finds no new check; the 0.5 s that follow reach 5.25 s and bring the
    // second.
    clock.advance(4.5);
    EXPECT_EQ(diskChecks, atStart + 1);
    clock.advance(0.5);
    EXPECT_EQ(diskChecks, atStart + 2);
}

TEST_F(RecorderControllerFlow, LowDiskStopsAndSavesWithTheSoundApart)
{
    make();
    reach(State::recording);
    // One byte under the limit, and changed only after the recording began, so the start is
    // allowed and the first tick runs into the shortage.
    freeBytes = 499'999'999;
    clock.advance(0.25);
    EXPECT_EQ(controller->state(), State::finishing);
    EXPECT_TRUE(views->barBusyNow);
    ASSERT_TRUE(engine().mix.has_value());
    // Stopping for lack of space keeps the sound tracks apart, whereas a stop by the user asks for
    // Mix::together, as the test of a saved recording shows.
    EXPECT_EQ(*engine().mix, RecordingEngine::Mix::apart);
    engine().stopped(*engine().saveTo);
    EXPECT_EQ(controller->state(), State::idle);
    ASSERT_EQ(views->saved.size(), 1u);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, QStringLiteral("Recording stopped"));
    EXPECT_EQ(toasts[0].detail,
              QStringLiteral("Your disk is almost full. What was recorded is saved."));
    EXPECT_EQ(toasts[0].symbol, QStringLiteral("stop.circle"));
    EXPECT_EQ(toasts[0].seconds, 8);
    // 12 points above the card, which stands at the usual place.
    EXPECT_EQ(toasts[0].lift, 60 + 12);
    EXPECT_EQ(toasts[0].screen, views->saved[0].screen);
    // No more ticks once idle.
    const std::size_t updates = views->barUpdates.size();
    clock.advance(1);
    EXPECT_EQ(views->barUpdates.size(), updates);
}

TEST_F(RecorderControllerFlow, AVolumeFilledToTheLastBlockStopsTheRecording)
{
    // The volume's own reading, as statvfs gives it: plenty at the start, then 0 bytes left.
    std::uintmax_t left = 10'000'000'000;
    // Captures left by reference, so setting it to 0 further down changes what the controller
    // reads on its next check.
    volume = [&left](const std::filesystem::path&) { return std::optional(left); };
    make();
    reach(State::recording);
    // Zero has to count as a real reading. If it were taken for an unknown amount, which does not
    // block a recording, the controller would go on writing to a full disk.
    left = 0;
    clock.advance(0.25);
    EXPECT_EQ(controller->state(), State::finishing);
    ASSERT_TRUE(engine().mix.has_value());
    EXPECT_EQ(*engine().mix, RecordingEngine::Mix::apart);
    engine().stopped(*engine().saveTo);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].detail,
              QStringLiteral("Your disk is almost full. What was recorded is saved."));
}

TEST_F(RecorderControllerFlow, SavedRecordingGetsItsNameSideFilesAndCard)
{
    make();
    reach(State::recording);
    controller->toggle();
    const QString final = QFile::decodeName(engine().saveTo->c_str());
    EXPECT_EQ(QFileInfo(final).path(), recordingsFolder());
    // The final name is worked out from the fixture's date in the local calendar, so the expected
    // name is built by the same function instead of being written out.
    EXPECT_EQ(QFileInfo(final).fileName(), QString::fromStdString(RecordingMath::fileName(
                                               date, RecordingMath::Calendar::local())));
    EXPECT_EQ(QFile::decodeName(engine().clean->c_str()), pointer->cleanURL(final));
    EXPECT_EQ(QFile::decodeName(engine().cam->c_str()), pointer->camURL(final));
    EXPECT_EQ(*engine().mix, RecordingEngine::Mix::together);

    // Until the engine reports success nothing is written beside the movie. This call sets off the
    // event file, the pointer and camera tracks and the card, each under the final name.
    engine().stopped(*engine().saveTo);
    EXPECT_EQ(events->savedFor, (std::vector<QString>{final}));
    EXPECT_EQ(pointer->tracksSaved, (std::vector<QString>{final}));
    EXPECT_EQ(pointer->cameraTracksSaved, (std::vector<QString>{final}));
    EXPECT_TRUE(QFile::exists(pointer->cleanURL(final)));
    EXPECT_TRUE(QFile::exists(pointer->camURL(final)));
    ASSERT_EQ(views->saved.size(), 1u);
    EXPECT_EQ(views->saved[0].file, final);
    EXPECT_EQ(views->saved[0].screen, QGuiApplication::primaryScreen());
    EXPECT_TRUE(toasts.empty());
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(engine().discards, 0);
}

TEST_F(RecorderControllerFlow, TracksAreWrittenOnlyWhenThePointerRecorderRanForThisRecording)
{
    make();
    reach(State::recording);
    controller->toggle();
    engine().stopped(*engine().saveTo);
    ASSERT_EQ(pointer->tracksSaved.size(), 1u);

    // The next recording is made without the app's own pointer: no feeds, and the pointer
    // recorder's last tracks are not written as this recording's.
    store->setBool("recOwnPointer", false);
    // Names are exact to the second. Without this step the second movie would get the first one's
    // name, and the checks that it has no side files would find those of the first.
    date += std::chrono::seconds(1);
    const int starts = pointer->starts;
    reach(State::counting);
    EXPECT_EQ(pointer->starts, starts);
    EXPECT_EQ(engine().options.pointer, nullptr);
    engine().prepared();
    views->countdownEnds();
    controller->toggle();
    const QString final = QFile::decodeName(engine().saveTo->c_str());
    engine().stopped(*engine().saveTo);
    // Still one from the first recording, while savedFor has grown to two: events are saved with
    // or without the app's own pointer, tracks only with it.
    EXPECT_EQ(pointer->tracksSaved.size(), 1u);
    EXPECT_EQ(pointer->cameraTracksSaved.size(), 1u);
    EXPECT_FALSE(QFile::exists(pointer->cleanURL(final)));
    EXPECT_FALSE(QFile::exists(pointer->camURL(final)));
    EXPECT_EQ(events->savedFor.size(), 2u);

    // A pointer recorder that cannot run counts the same.
    store->remove("recOwnPointer");
    // The preference was removed first, back to its default, so the missing feed below comes from
    // the pointer recorder refusing to start and not from the setting.
    pointer->runs = false;
    reach(State::counting);
    EXPECT_EQ(engine().options.pointer, nullptr);
}

TEST_F(RecorderControllerFlow, KeptMovieLeavesNoSideFilesAndSaysWhereItIs)
{
    make();
    reach(State::recording);
    controller->toggle();
    // A recovered failure carries the path of a movie that could still be kept. The controller
    // treats it as neither saved nor lost: no card, no tracks and no discard, which would throw
    // the movie away, but a dialog that names the file.
    const RecordingEngine::Error kept = RecordingEngine::Failure::recovered(
        engine().saveTo->parent_path() / "Zevrin recovered 2026-03-04 at 05.06.07.mp4");
    const QString clean = QFile::decodeName(engine().clean->c_str());
    engine().stopped(kept);
    EXPECT_EQ(controller->state(), State::idle);
    // The fake engine did write the side copies, so the controller has to remove them; they belong
    // to a final name under which no movie exists.
    EXPECT_FALSE(QFile::exists(clean));
    EXPECT_FALSE(QFile::exists(QFile::decodeName(engine().cam->c_str())));
    EXPECT_TRUE(events->savedFor.empty());
    EXPECT_TRUE(pointer->tracksSaved.empty());
    EXPECT_EQ(engine().discards, 0);
    EXPECT_TRUE(views->saved.empty());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].heading, QStringLiteral("Recording kept"));
    EXPECT_EQ(dialogs[0].text, RecordingEngine::describe(kept));
    EXPECT_EQ(dialogs[0].symbol, QStringLiteral("exclamationmark.triangle"));
}

TEST_F(RecorderControllerFlow, FailedStopDiscardsAndShowsTheFailure)
{
    make();
    reach(State::recording);
    controller->toggle();
    // The fake leaves out the clean and camera copies, as an engine would that failed before
    // finishing them.
    engine().writeSideCopies = false;
    engine().stopped(RecordingEngine::Error(RecordingEngine::Failure::writer("writer")));
    EXPECT_EQ(controller->state(), State::idle);
    EXPECT_EQ(engine().discards, 1);
    EXPECT_EQ(events->clears, 1);
    EXPECT_TRUE(views->saved.empty());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].heading, QStringLiteral("Recording failed"));
    EXPECT_EQ(dialogs[0].text, QStringLiteral("writer"));
}

TEST_F(RecorderControllerFlow, DiscardThrowsAwayAndSaysSo)
{
    make();
    reach(State::recording);
    controller->views().onDiscard();
    EXPECT_EQ(controller->state(), State::idle);
    EXPECT_EQ(engine().discards, 1);
    // Discarding does not go through a stop, so the engine is never given a path to save to.
    EXPECT_FALSE(engine().saveTo.has_value());
    EXPECT_EQ(events->clears, 1);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, QStringLiteral("Recording discarded"));
    EXPECT_FALSE(toasts[0].detail.has_value());
    EXPECT_EQ(toasts[0].symbol, QStringLiteral("trash"));
    EXPECT_EQ(toasts[0].seconds, 3.5);
    // No card is shown after a discard, so the toast needs no lift, unlike the notice after a low
    // disk.
    EXPECT_EQ(toasts[0].lift, 0);
}

TEST_F(RecorderControllerFlow, WriterFailureStopsAtOnceAndKeepsWhatWasWritten)
{
    make();
    reach(State::recording);
    const RecordingEngine::Error full(QStringLiteral("No space left on device"));
    // Calls the handler the controller set on the engine, as a write error in the middle of a
    // recording would. It starts a stop and not a discard, because what was written so far may
    // still be playable.
    engine().engine->onFailure(full);
    // Stopped at once, without the sound mix, never thrown away.
    EXPECT_EQ(controller->state(), State::finishing);
    EXPECT_TRUE(views->barBusyNow);
    ASSERT_TRUE(engine().mix.has_value());
    EXPECT_EQ(*engine().mix, RecordingEngine::Mix::apart);
    EXPECT_EQ(engine().discards, 0);
    const auto kept =
        engine().saveTo->parent_path() / "Zevrin recovered 2026-03-04 at 05.06.07.mp4";
    engine().writeSideCopies = false;
    engine().stopped(RecordingEngine::Error(RecordingEngine::Failure::recovered(kept)));
    EXPECT_EQ(controller->state(), State::idle);
    EXPECT_EQ(engine().discards, 0);
    EXPECT_TRUE(views->saved.empty());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].heading, QStringLiteral("Recording kept"));
    // The dialog joins two errors: the write failure that ended the recording stands in the
    // brackets, and the recovered file's name and folder come from the result of the stop.
    EXPECT_EQ(dialogs[0].text,
              QStringLiteral("The recording stopped because it could not be written (No space "
                             "left on device). What was recorded until then is kept as “Zevrin "
                             "recovered 2026-03-04 at 05.06.07.mp4” in ") +
                  QDir::toNativeSeparators(recordingsFolder()) + QStringLiteral("."));

    // Nothing playable was left: thrown away, and the failure that ended it is told.
    dialogs.clear();
    reach(State::recording);
    engine().engine->onFailure(full);
    engine().writeSideCopies = false;
    engine().stopped(RecordingEngine::Error(RecordingEngine::Failure::writer("writer")));
    EXPECT_EQ(controller->state(), State::idle);
    // Counted on the new engine that reach() made, not added to the first one, whose count stayed
    // 0.
    EXPECT_EQ(engine().discards, 1);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].heading, QStringLiteral("Recording failed"));
    // The stop failed with the text writer, yet the earlier write failure is shown, since that is
    // what really ended the recording.
    EXPECT_EQ(dialogs[0].text, QStringLiteral("No space left on device"));

    // While counting nothing was written yet: the failure ends it.
    dialogs.clear();
    reach(State::counting);
    engine().prepared();
    engine().engine->onFailure(full);
    EXPECT_EQ(controller->state(), State::idle);
    EXPECT_EQ(engine().discards, 1);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].heading, QStringLiteral("Recording failed"));

    // The old engine still talks after a new recording began: nothing happens to the new one.
    const auto old = engines.back();
    reach(State::recording);
    // Let go only on a later turn of the event loop, so it is still there to call.
    ASSERT_NE(old->engine, nullptr);
    old->engine->onFailure(RecordingEngine::Error(QStringLiteral("late")));
    EXPECT_EQ(controller->state(), State::recording);
    EXPECT_EQ(dialogs.size(), 1u);
}

TEST_F(RecorderControllerFlow, StoppedBySystemSavesWhileRecordingAndFailsWhileCounting)
{
    make();
    reach(State::recording);
    // A stop from the system during a recording is treated as an ending worth saving: it leads to
    // finishing and a toast with the reason. The same report while counting ends in a failure
    // dialog, as there is nothing to save yet.
    engine().engine->onStopped(RecordingEngine::Failure::noWindow());
    EXPECT_EQ(controller->state(), State::finishing);
    engine().stopped(*engine().saveTo);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].detail,
              QStringLiteral("The window to record has closed. What was recorded is saved."));
    EXPECT_EQ(views->saved.size(), 1u);

    reach(State::counting);
    engine().engine->onStopped(RecordingEngine::Error(QStringLiteral("display gone")));
    EXPECT_EQ(controller->state(), State::idle);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].heading, QStringLiteral("Recording failed"));
}

TEST(RecorderController, StoppedNoticeAddsOneFullStopOnlyWhenMissing)
{
    const QString tail = QStringLiteral(" What was recorded is saved.");
    // Pairs of a given reason and the reason as it should appear. Space around the text is cut off
    // first, so the full stop follows the last word; the full stop U+3002 counts as an ending, and
    // an empty reason gets no stop of its own.
    const std::vector<std::pair<QString, QString>> table = {
        {"The window closed.", "The window closed."},
        {"The window closed", "The window closed."},
        {"Gone!", "Gone!"},
        {"Gone?", "Gone?"},
        {QStringLiteral("終了\u3002"), QStringLiteral("終了\u3002")},
        {"  spaced out \n", "spaced out."},
        {"", ""},
    };
    for (const auto& [given, reason] : table)
        EXPECT_EQ(RecorderController::stoppedByMacNotice(given), reason + tail)
            << given.toStdString();
}

// Quitting saves like a normal stop but silently: no card, toast or dialog appears, and the reply
// waits for the engine's answer. A failed save has to reply as well, or the quit would wait for
// ever.
TEST_F(RecorderControllerFlow, QuitWhileRecordingSavesWithoutCardAndReplies)
{
    make();
    reach(State::recording);
    int replies = 0;
    controller->finishForQuit([&replies] { ++replies; });
    EXPECT_EQ(replies, 0);
    engine().stopped(*engine().saveTo);
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(events->savedFor.size(), 1u);
    EXPECT_TRUE(views->saved.empty());
    EXPECT_TRUE(toasts.empty());

    // A failed save during a quit replies without a dialog.
    reach(State::recording);
    controller->finishForQuit([&replies] { ++replies; });
    engine().stopped(RecordingEngine::Error(QStringLiteral("broken")));
    EXPECT_EQ(replies, 2);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(RecorderControllerFlow, QuitWhileFinishingLooksAgainEveryFifthOfASecond)
{
    make();
    reach(State::finishing);
    int replies = 0;
    controller->finishForQuit([&replies] { ++replies; });
    clock.advance(0.19);
    EXPECT_EQ(replies, 0);
    // The first look comes at 0.2 s and finds the controller still finishing; now it is 0.21 s.
    // The next is due at 0.4 s, so the save reported in between brings no reply until the clock
    // has passed that point.
    clock.advance(0.02);
    EXPECT_EQ(replies, 0);
    EXPECT_EQ(controller->state(), State::finishing);
    engine().stopped(*engine().saveTo);
    EXPECT_EQ(controller->state(), State::idle);
    EXPECT_EQ(replies, 0);
    // Cleared so that the list below holds just what the answering look posts, without the states
    // of the save before it.
    posted.clear();
    clock.advance(0.2);
    EXPECT_EQ(replies, 1);
    // Idle goes through a clean-up, which posts once.
    EXPECT_EQ(posted, (std::vector<State>{State::idle}));
    clock.advance(1);
    // The poll ends with its reply; a further second would have room for five more looks.
    EXPECT_EQ(replies, 1);
}

// The poll has to outlive the controller: with nothing left to wait for, the next look replies, so
// that a quit under way can still go through.
TEST_F(RecorderControllerFlow, QuitPollRepliesWhenTheControllerIsGone)
{
    make();
    reach(State::finishing);
    int replies = 0;
    controller->finishForQuit([&replies] { ++replies; });
    controller.reset();
    clock.advance(0.2);
    EXPECT_EQ(replies, 1);
}

TEST_F(RecorderControllerFlow, PresenterSettingsAreSwitchedOnAndPutBack)
{
    // Keys are already on before the recording, clicks are not. Putting back must therefore switch
    // clicks off and leave keys on, which tells restoring the old values apart from simply
    // clearing both.
    store->setBool("showKeys", true);
    make();
    controller->toggle();
    RecorderChoice choice;
    choice.clicks = true;
    choice.keys = true;
    setup->events.start(primary(), choice);
    EXPECT_TRUE(store->boolValue("showClicks"));
    EXPECT_TRUE(store->boolValue("showKeys"));
    EXPECT_EQ(presenter->applies, 1);
    engine().prepared();
    views->countdownEnds();
    controller->views().onDiscard();
    EXPECT_FALSE(store->boolValue("showClicks"));
    EXPECT_TRUE(store->boolValue("showKeys"));
    EXPECT_EQ(presenter->applies, 2);

    // Nothing asked for and nothing changed: nothing written back, no apply.
    controller->toggle();
    choice.clicks = false;
    choice.keys = false;
    setup->events.start(primary(), choice);
    controller->toggle();
    // Still 2 after a start and a cancel. A choice with keys off does not switch off the user's
    // own showKeys either; it merely asks for nothing extra.
    EXPECT_EQ(presenter->applies, 2);
}

TEST_F(RecorderControllerFlow, WebcamFeedIsDroppedWhenTheEngineDoesNotTakeTheCamera)
{
    // A webcam that claims to be shown from the beginning and counts how often feeding is started
    // and stopped.
    struct ShownWebcam final : WebcamHook
    {
        int feeds = 0;
        int stops = 0;
        bool isShown() const override { return true; }
        void startFeeding(std::shared_ptr<CameraFeed>) override { ++feeds; }
        void stopFeeding() override { ++stops; }
    };
    auto owned = std::make_unique<ShownWebcam>();
    // Kept before ownership moves on, so the test can read the counters; it is valid as long as
    // the hook it points to lives.
    ShownWebcam* bubble = owned.get();
    webcam = std::move(owned);
    RecorderChoice choice;
    choice.webcam = true;
    Preferences::setRecorderChoice(choice, *store);
    make(false);
    controller->toggle(); // the built-in setup starts at once
    ASSERT_EQ(controller->state(), State::counting);
    EXPECT_EQ(bubble->feeds, 1);
    EXPECT_EQ(engine().options.camera, pointer->camera());
    engine().prepared();
    // The engine was offered the camera feed but reports ready without having taken it, so feeding
    // stops. The recording itself is not held up: the countdown still runs.
    EXPECT_EQ(bubble->stops, 1);
    EXPECT_EQ(views->countdownRuns, 1);
}

// Side copies lie in a rec-clean folder next to the movie and end in .mov. Just the last suffix is
// replaced, so Talk.final.mp4 keeps its inner dot and becomes Talk.final.cam.mov.
TEST(PointerRecorderHook, SideCopiesAreNamedAfterTheMovieInRecClean)
{
    const PointerRecorderHook hook;
    const QString clean = hook.cleanURL(QStringLiteral("/v/Zevrin/Zevrin_20260304_050607.mp4"));
    const QString cam = hook.camURL(QStringLiteral("/v/Zevrin/Talk.final.mp4"));
    EXPECT_TRUE(clean.endsWith(QStringLiteral("/Zevrin/rec-clean/Zevrin_20260304_050607.mov")))
        << clean.toStdString();
    EXPECT_TRUE(cam.endsWith(QStringLiteral("/Zevrin/rec-clean/Talk.final.cam.mov")))
        << cam.toStdString();
    // Nothing runs in this build: a recording keeps the system cursor.
    PointerRecorderHook idle;
    EXPECT_FALSE(idle.start(Rect{0, 0, 100, 100}));
}

TEST(LocalEscapeWatch, TakesEscapeWhileWatchingAndLetsOtherKeysThrough)
{
    QWidget target;
    LocalEscapeWatch watch;
    int escapes = 0;
    // sendEvent delivers before it returns and does not take ownership, so the event can live on
    // the stack and the counter can be read right after a press.
    auto press = [&target](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        event.setAccepted(false);
        QApplication::sendEvent(&target, &event);
    };
    press(Qt::Key_Escape);
    EXPECT_EQ(escapes, 0);
    watch.watch([&escapes] { ++escapes; });
    press(Qt::Key_Escape);
    press(Qt::Key_A);
    // Two keys were pressed while watching, and just Escape counts. The presses before watch() and
    // after unwatch() must leave the number unchanged.
    EXPECT_EQ(escapes, 1);
    watch.unwatch();
    press(Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
}

TEST_F(RecorderControllerFlow, WebcamSwitchShowsTheBubbleOrSaysThereIsNoCamera)
{
    // A bubble whose camera can be plugged in by the test: show() notes the area it was given and
    // succeeds only if camera is set.
    struct Bubble final : WebcamHook
    {
        bool camera = false;
        bool shown = false;
        std::optional<Rect> shownOver;
        bool isShown() const override { return shown; }
        bool show(Rect area) override
        {
            shownOver = area;
            shown = camera;
            return camera;
        }
        void close() override { shown = false; }
    };
    struct Setup final : RecorderSetupHook
    {
        // Kept from open(), so the test can act as the card and send what a user would click
        // there.
        Events events;
        int turnedOff = 0;
        void open(QScreen*, const RecorderChoice&, Events given) override
        {
            events = std::move(given);
        }
        std::optional<Rect> area() const override { return Rect{10, 20, 300, 200}; }
        void turnOffWebcam() override { ++turnedOff; }
    };
    auto bubbleOwned = std::make_unique<Bubble>();
    Bubble* bubble = bubbleOwned.get();
    auto setupOwned = std::make_unique<Setup>();
    Setup* card = setupOwned.get();
    RecorderController::Parts parts;
    parts.setup = std::move(setupOwned);
    parts.webcam = std::move(bubbleOwned);
    parts.toast = [this](const RecorderController::Notice& n) { toasts.push_back(n); };
    parts.pointerPosition = [] { return QPoint(10, 10); };
    parts.escape = std::make_unique<zevrin::test::FakeEscapeWatch>();
    // A controller of its own, because the card has to report an area. It owns both hooks, so the
    // bubble and card pointers are good for as long as it lives.
    RecorderController own(services(), std::move(parts));

    own.toggle();
    card->events.webcam(true);
    // show() is tried first, over the area of the setup, and its failure is what reveals the
    // missing camera. The card's switch is then turned off again so that it does not claim a
    // webcam that is not there.
    EXPECT_EQ(bubble->shownOver, (Rect{10, 20, 300, 200}));
    EXPECT_EQ(card->turnedOff, 1);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, QStringLiteral("No camera found"));
    EXPECT_EQ(toasts[0].symbol, QStringLiteral("video.slash"));

    bubble->camera = true;
    card->events.webcam(true);
    EXPECT_TRUE(bubble->isShown());
    EXPECT_EQ(toasts.size(), 1u);
    card->events.webcam(false);
    EXPECT_FALSE(bubble->isShown());

    // A saved choice with the webcam on shows the bubble as the setup opens.
    card->events.cancel();
    // The bubble was closed and the setup cancelled just before, so if it is shown after the next
    // toggle, the opening itself did that from the stored choice.
    RecorderChoice saved;
    saved.webcam = true;
    Preferences::setRecorderChoice(saved, *store);
    own.toggle();
    EXPECT_TRUE(bubble->isShown());
}

TEST_F(RecorderControllerFlow, CameraChangeSwitchesTheShownBubbleOrSaysThereIsNoCamera)
{
    struct Bubble final : WebcamHook
    {
        bool shown = false;
        bool cameraWorks = true;
        int switches = 0;
        bool isShown() const override { return shown; }
        bool useCurrentCamera() override
        {
            // Counts the attempts, also the failing ones, so the test can tell a switch that
            // failed from one that was not tried.
            ++switches;
            return cameraWorks;
        }
        void close() override { shown = false; }
    };
    auto owned = std::make_unique<Bubble>();
    Bubble* bubble = owned.get();
    webcam = std::move(owned);
    make();
    reach(State::choosing);

    // Without a bubble there is nothing to switch.
    setup->events.camera();
    EXPECT_EQ(bubble->switches, 0);

    // Set directly, as this fake has no show(); the controller goes by isShown() before it passes
    // on a change of camera.
    bubble->shown = true;
    setup->events.camera();
    EXPECT_EQ(bubble->switches, 1);
    EXPECT_TRUE(toasts.empty());

    bubble->cameraWorks = false;
    setup->events.camera();
    EXPECT_EQ(bubble->switches, 2);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, QStringLiteral("No camera found"));
    EXPECT_EQ(toasts[0].detail, QStringLiteral("Connect a camera, or record without it."));
    EXPECT_EQ(toasts[0].symbol, QStringLiteral("video.slash"));
    EXPECT_EQ(toasts[0].seconds, RecorderController::shortToastSeconds);
    EXPECT_NE(toasts[0].screen, nullptr);

    // The bubble goes on into the recording; a late report from the closed card switches nothing.
    RecorderChoice choice;
    choice.webcam = true;
    setup->events.start(primary(), choice);
    ASSERT_EQ(controller->state(), State::counting);
    ASSERT_TRUE(bubble->shown);
    // The fake setup still holds its callbacks after the start. The bubble is shown and its camera
    // still fails, so a report that got through would raise switches to 3 and add a second toast.
    setup->events.camera();
    EXPECT_EQ(bubble->switches, 2);
    EXPECT_EQ(toasts.size(), 1u);
}
