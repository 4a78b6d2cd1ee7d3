/*
 * Checks what QuitGuard does when the process is asked to end during a save or a recording. World
 * supplies the hooks the guard calls; they touch no real editor or recorder but append to a shared
 * event list, so a test can compare the order of steps. An answer comes either inside the hook
 * call or later, when the test runs the stored callback itself. The expected order is question,
 * cancelled saves, recorder, end, with the steps that do not apply left out.
 */
#include "Shell/QuitGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using zevrin::QuitGuard;
using Answer = QuitGuard::Answer;

namespace {

// Fake editors and a fake recorder; `events` records what the guard did, in order.
struct World
{
    std::vector<std::string> savingEditors;
    bool answerQuit = true;
    // The question stays open until the test answers it through `pendingAnswer`.
    bool answerLater = false;
    std::function<void(bool)> pendingAnswer;
    bool recording = false;
    std::function<void()> pendingRecorder;
    int finishCalls = 0;
    int terminated = 0;
    std::vector<std::string> events;

    // The hooks capture this and read the fields when called, so a test may change them after the
    // guard is built. The World must stay in place and outlive the guard and the callbacks made
    // here.
    QuitGuard::Hooks hooks()
    {
        QuitGuard::Hooks h;
        h.savingEditors = [this] {
            std::vector<std::function<void()>> cancels;
            // Returns callbacks rather than cancelling here, so merely asking which saves are
            // running leaves no event. Each holds its own copy of the name.
            for (const std::string& name : savingEditors)
                cancels.push_back([this, name] { events.push_back("cancel " + name); });
            return cancels;
        };
        h.askQuitWhileSaving = [this](std::function<void(bool)> answer) {
            events.push_back("ask");
            if (answerLater)
                pendingAnswer = std::move(answer);
            else
                answer(answerQuit);
        };
        h.drawModeOff = [this] { events.push_back("draw off"); };
        h.recordingInProgress = [this] { return recording; };
        // Only stores the callback; the wait lasts until the test calls pendingRecorder.
        // finishCalls shows whether the guard started a second wait.
        h.finishRecorderForQuit = [this](std::function<void()> done) {
            ++finishCalls;
            events.push_back("wait for recorder");
            pendingRecorder = std::move(done);
        };
        h.terminate = [this] {
            ++terminated;
            events.push_back("terminate");
        };
        return h;
    }
};

} // namespace

TEST(QuitGuard, NeitherSavingNorRecordingEndsAtOnceWithoutAQuestion)
{
    World world;
    QuitGuard guard(world.hooks());
    guard.requestQuit();
    EXPECT_EQ(world.events, (std::vector<std::string>{"terminate"}));
}

TEST(QuitGuard, KeepSavingCancelsTheQuitAndTouchesNoSave)
{
    World world;
    world.savingEditors = {"a.mp4"};
    world.answerQuit = false;
    QuitGuard guard(world.hooks());
    EXPECT_EQ(guard.shouldTerminate(), Answer::terminateCancel);
    guard.requestQuit();
    // Two requests give two questions, since a refused quit leaves nothing pending. No cancel
    // event appears, so the save goes on.
    EXPECT_EQ(world.events, (std::vector<std::string>{"draw off", "ask", "draw off", "ask"}));
    EXPECT_EQ(world.terminated, 0);
}

TEST(QuitGuard, QuitCancelsEverySaveInListOrderThenEnds)
{
    World world;
    world.savingEditors = {"a.mp4", "b.mp4"};
    QuitGuard guard(world.hooks());
    guard.requestQuit();
    EXPECT_EQ(world.events, (std::vector<std::string>{"draw off", "ask", "cancel a.mp4",
                                                      "cancel b.mp4", "terminate"}));
}

// The request returns while the question shows; a second request asks nothing more, and the
// answer alone ends the process or keeps it.
TEST(QuitGuard, TheQuestionIsAnsweredAfterTheRequestReturns)
{
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit);
        World world;
        world.savingEditors = {"a.mp4"};
        world.answerLater = true;
        QuitGuard guard(world.hooks());
        guard.requestQuit();
        EXPECT_EQ(world.events, (std::vector<std::string>{"draw off", "ask"}));
        // The open question makes this a wait, and the event count stays at 2 because nothing is
        // asked again.
        EXPECT_EQ(guard.shouldTerminate(), Answer::terminateLater);
        EXPECT_EQ(world.events.size(), 2u);
        ASSERT_TRUE(world.pendingAnswer);
        world.pendingAnswer(quit);
        EXPECT_EQ(world.terminated, quit ? 1 : 0);
        if (quit) {
            EXPECT_EQ(world.events,
                      (std::vector<std::string>{"draw off", "ask", "cancel a.mp4", "terminate"}));
        }
        // Once answered, a new request asks again.
        world.answerLater = false;
        // The editor is still listed as saving, so a guard that is done with the old answer asks
        // once more and is refused.
        world.answerQuit = false;
        EXPECT_EQ(guard.shouldTerminate(), Answer::terminateCancel);
    }
}

TEST(QuitGuard, ARecordingIsSavedBeforeTheEndAndASecondQuitDoesNotWaitTwice)
{
    World world;
    world.recording = true;
    QuitGuard guard(world.hooks());
    EXPECT_EQ(guard.shouldTerminate(), Answer::terminateLater);
    EXPECT_TRUE(guard.finishingForQuit());
    // Another quit (a second SIGTERM, the menu) while waiting.
    EXPECT_EQ(guard.shouldTerminate(), Answer::terminateLater);
    guard.requestQuit();
    EXPECT_EQ(world.finishCalls, 1);
    EXPECT_EQ(world.terminated, 0);

    world.recording = false;
    world.pendingRecorder();
    EXPECT_FALSE(guard.finishingForQuit());
    EXPECT_EQ(world.terminated, 1);
}

TEST(QuitGuard, WithBothTheSaveIsAskedAboutFirstThenTheRecorderIsAwaited)
{
    World world;
    world.savingEditors = {"a.mp4"};
    world.recording = true;
    QuitGuard guard(world.hooks());
    guard.requestQuit();
    EXPECT_EQ(world.events,
              (std::vector<std::string>{"draw off", "ask", "cancel a.mp4", "wait for recorder"}));
    // recording is still true here, so the end must follow from the callback and not from another
    // look at recordingInProgress.
    world.pendingRecorder();
    EXPECT_EQ(world.events.back(), "terminate");
}

TEST(QuitGuard, TheRecorderFinishingAfterTheGuardIsGoneStillEnds)
{
    World world;
    world.recording = true;
    {
        QuitGuard guard(world.hooks());
        guard.requestQuit();
    }
    // The callback runs after the guard's destruction, so it must not need the guard's members to
    // end the process.
    world.pendingRecorder();
    EXPECT_EQ(world.terminated, 1);
}

TEST(QuitGuard, ARecorderThatAnswersAtOnceEndsAtOnce)
{
    World world;
    world.recording = true;
    QuitGuard::Hooks hooks = world.hooks();
    // Calls done before the hook returns. A guard that marked itself as waiting only afterwards
    // would stay in that state, which the last check rules out.
    hooks.finishRecorderForQuit = [](std::function<void()> done) { done(); };
    QuitGuard guard(hooks);
    guard.requestQuit();
    EXPECT_EQ(world.terminated, 1);
    EXPECT_FALSE(guard.finishingForQuit());
}
