// Caption jobs without an editor window, with a speech engine the test controls: the words heard
// land as grouped captions, a stopped job ends silently, and the busy state frames the job.

#include "Editor/CaptionController.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Settings/UserDefaults.h"

#include "ScriptedTranscriber.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The fixture has the same name as the class it tests, so the tested class is written with its
// zevrin:: prefix throughout.
class CaptionController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings_ = std::make_unique<zevrin::UserDefaults>(dir_.filePath("s.json"), clock_);
        zevrin::CaptionController::Environment env;
        env.transcriber = engine;
        env.settings = settings_.get();
        env.toast = [this](const QString& title, const std::optional<QString>&, const QString&,
                           double) { toasts.push_back(title); };
        // Answers yes at once, so a question never leaves a job waiting for a user.
        env.ask = [](const zevrin::BrandDialog::Question&, std::function<void(bool)> answer) {
            answer(true);
        };
        zevrin::CaptionController::Hooks hooks;
        hooks.busy = [this](bool on, const QString&) { busy.push_back(on); };
        hooks.progress = [this](double value) { progress = value; };
        // The returned count is the number the final toast tells, as in "3 captions made".
        hooks.heard = [this](std::vector<zevrin::Caption> grouped) {
            placed = grouped;
            return grouped.size();
        };
        captions = std::make_unique<zevrin::CaptionController>(std::move(env), std::move(hooks));
        captions->wire();
    }

    // Waiting runs the event loop, so work posted to the main thread can arrive. A time-out marks
    // the test as failed but returns from this helper alone.
    void waitUntilEnded()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !captions->running(); }, 10000));
    }

    // Held by the test as well as the controller, so a test can script the answer before make()
    // and read afterwards what was asked.
    std::shared_ptr<zevrin::test::ScriptedEngine> engine =
        std::make_shared<zevrin::test::ScriptedEngine>();
    std::unique_ptr<zevrin::CaptionController> captions;
    std::vector<bool> busy;
    double progress = 0;
    // Stays empty until the heard hook runs, which tells "never called" from "called with no
    // captions".
    std::optional<std::vector<zevrin::Caption>> placed;
    std::vector<QString> toasts;

private:
    // Declared ahead of the settings built from them, the folder and the clock are destroyed after
    // those settings.
    QTemporaryDir dir_;
    zevrin::ManualClock clock_;
    std::unique_ptr<zevrin::UserDefaults> settings_;
};

TEST_F(CaptionController, TheWordsHeardLandAsCaptionsAndTheirCountIsTold)
{
    ASSERT_EQ(captions->languages().size(), 1U);
    EXPECT_EQ(captions->languages()[0].id, "en_US");
    // A download first, then three words with long pauses between them: three captions.
    engine->needs = true;
    // The pauses last 0.8 s each: 0.4 to 1.2 and 1.5 to 2.3.
    engine->answer = {{"One", 0.1, 0.4}, {"two", 1.2, 1.5}, {"three.", 2.3, 2.6}};
    captions->make(QStringLiteral("take.mp4"), QStringLiteral("en_US"));
    // Checked before the event loop runs again: the job counts as busy as soon as make() returns.
    EXPECT_TRUE(captions->busy());
    waitUntilEnded();
    EXPECT_EQ(engine->downloadedId, "en_US");
    EXPECT_EQ(engine->heardId, "en_US");
    ASSERT_TRUE(placed);
    ASSERT_EQ(placed->size(), 3U);
    EXPECT_EQ((*placed)[2].text, "three.");
    EXPECT_EQ(toasts, std::vector<QString>{"3 captions made"});
    EXPECT_FALSE(captions->busy());
    EXPECT_EQ(busy.back(), false);
}

TEST_F(CaptionController, AStoppedJobEndsSilentlyWhateverItsStepAnswers)
{
    engine->answer = {{"lost", 0.1, 0.4}};
    engine->hold = true;
    captions->make(QStringLiteral("take.mp4"), QStringLiteral("en_US"));
    // Progress at 0.25 shows that the job is under way, so stop() meets a running step and not one
    // yet to begin.
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress == 0.25; }, 10000));
    // A second job is ignored while one runs.
    captions->make(QStringLiteral("other.mp4"), QStringLiteral("en_US"));
    captions->stop();
    waitUntilEnded();
    EXPECT_FALSE(placed);
    EXPECT_TRUE(toasts.empty());
    ASSERT_FALSE(busy.empty());
    EXPECT_FALSE(busy.back());
    EXPECT_FALSE(captions->busy());
}

} // namespace
