// The recorder's camera and microphone permissions over a provider that can say "not asked"
// and "denied", as a system that asks would: the setup leaves the screen while the question is
// up and comes back after the answer or after six seconds, only while the setup is open; a
// refused device gets the blocked notice and its switch turned off.

#include "Recorder/RecorderController.h"

#include "RecorderControllerFakes.h"

#include "Foundation/Preferences.h"

#include <gtest/gtest.h>

#include <map>

namespace zevrin {
namespace {

using Kind = CaptureDevices::Kind;
using Status = CapturePermissions::Status;

class FakeCapturePermissions final : public CapturePermissions
{
public:
    // A kind with no entry counts as allowed, so a test names just the device it wants to
    // restrict.
    std::map<Kind, Status> statuses;
    // Questions still waiting for an answer; empty means that nothing was asked or that all were
    // answered.
    std::vector<std::pair<Kind, std::function<void(bool)>>> questions;
    std::vector<Kind> privacyOpened;

    Status status(Kind kind) override
    {
        const auto found = statuses.find(kind);
        return found == statuses.end() ? Status::allowed : found->second;
    }
    // Keeps the callback instead of calling it, so that a test can move the clock while the
    // question is up.
    void request(Kind kind, std::function<void(bool)> answer) override
    {
        questions.emplace_back(kind, std::move(answer));
    }
    void openPrivacySettings(Kind kind) override { privacyOpened.push_back(kind); }

    // The user answers the latest question; the system remembers the answer.
    void answer(bool granted)
    {
        ASSERT_FALSE(questions.empty());
        auto [kind, reply] = std::move(questions.back());
        questions.pop_back();
        // The status changes before the reply runs, so a controller that checks it again from the
        // callback sees the new answer. The question is already off the list by then, which lets
        // the reply ask another.
        statuses[kind] = granted ? Status::allowed : Status::denied;
        reply(granted);
    }
};

struct PromptBubble final : WebcamHook
{
    bool shown = false;
    bool hidden = false;
    int shows = 0;
    int closes = 0;
    std::vector<bool> hides;
    // Hiding does not count as closing: a hidden bubble still reports itself as shown.
    bool isShown() const override { return shown; }
    bool show(Rect) override
    {
        ++shows;
        shown = true;
        return true;
    }
    // Also clears the hidden mark, so the next show starts from a visible bubble.
    void close() override
    {
        ++closes;
        shown = false;
        hidden = false;
    }
    void setHidden(bool value) override
    {
        hides.push_back(value);
        hidden = value;
    }
};

struct PromptSetup final : RecorderSetupHook
{
    Events events;
    // Tells whether the setup is visible now, while the counters tell how often it was moved,
    // which exposes a second return that the flag alone would miss.
    bool onScreen = false;
    int orderedOut = 0;
    int orderedFront = 0;
    int webcamTurnedOff = 0;
    int microphoneTurnedOff = 0;
    void open(QScreen*, const RecorderChoice&, Events given) override
    {
        events = std::move(given);
        onScreen = true;
    }
    void close() override { onScreen = false; }
    void orderOut() override
    {
        ++orderedOut;
        onScreen = false;
    }
    void orderFront() override
    {
        ++orderedFront;
        onScreen = true;
    }
    void turnOffWebcam() override { ++webcamTurnedOff; }
    void turnOffMicrophone() override { ++microphoneTurnedOff; }
};

// Uses the shared fixture for its clock, store and toasts, but makes its own controller in place
// of the one from make().
class RecorderControllerPermissions : public test::RecorderFixture
{
protected:
    // Passes just the parts that a permission question touches. Engine, views and the rest are
    // left at their defaults, so these tests stay within the setup and do not start a recording.
    RecorderController& makeAsking()
    {
        auto bubbleOwned = std::make_unique<PromptBubble>();
        bubble = bubbleOwned.get();
        auto setupOwned = std::make_unique<PromptSetup>();
        card = setupOwned.get();
        RecorderController::Parts parts;
        parts.setup = std::move(setupOwned);
        parts.webcam = std::move(bubbleOwned);
        // Shared with the controller, so a test must set or replace the permissions before calling
        // this.
        parts.permissions = permissions;
        parts.toast = [this](const RecorderController::Notice& n) { toasts.push_back(n); };
        parts.pointerPosition = [] { return QPoint(10, 10); };
        parts.escape = std::make_unique<test::FakeEscapeWatch>();
        // A second call replaces the earlier controller, and bubble and card then point to the new
        // one's parts.
        asking = std::make_unique<RecorderController>(services(), std::move(parts));
        return *asking;
    }

    std::shared_ptr<FakeCapturePermissions> permissions =
        std::make_shared<FakeCapturePermissions>();
    PromptBubble* bubble = nullptr;
    PromptSetup* card = nullptr;
    // A member of the derived class, so it is destroyed before the services in the base fixture
    // that it was built on.
    std::unique_ptr<RecorderController> asking;
};

TEST_F(RecorderControllerPermissions, AllowedShowsTheBubbleAtOnceWithoutAsking)
{
    RecorderController& recorder = makeAsking();
    recorder.toggle();
    // With no status set the camera is allowed, so the bubble comes up within this call and the
    // setup does not leave the screen.
    card->events.webcam(true);
    EXPECT_TRUE(bubble->shown);
    EXPECT_TRUE(permissions->questions.empty());
    EXPECT_EQ(card->orderedOut, 0);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(RecorderControllerPermissions, FirstCameraQuestionClosesTheBubbleAndBringsTheSetupBack)
{
    permissions->statuses[Kind::camera] = Status::notAsked;
    RecorderController& recorder = makeAsking();
    recorder.toggle();
    bubble->shown = true; // a bubble from before is closed, not only hidden
    card->events.webcam(true);
    ASSERT_EQ(permissions->questions.size(), 1u);
    EXPECT_FALSE(card->onScreen);
    EXPECT_EQ(bubble->closes, 1);

    // No answer yet: the setup comes back after six seconds all the same.
    clock.advance(5.9);
    EXPECT_FALSE(card->onScreen);
    // Completes the six seconds, 5.9 + 0.1; the check before it shows that the setup does not
    // return early.
    clock.advance(0.1);
    EXPECT_TRUE(card->onScreen);
    EXPECT_EQ(card->orderedFront, 1);

    permissions->answer(true);
    // The late answer brings the setup forward once more, after the return by time, hence two.
    EXPECT_EQ(card->orderedFront, 2);
    // The bubble from before was set by hand and is not counted, so this one show comes from the
    // answer.
    EXPECT_EQ(bubble->shows, 1);
    EXPECT_TRUE(bubble->shown);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(RecorderControllerPermissions, SetupStaysAwayWhenItClosedDuringTheQuestion)
{
    permissions->statuses[Kind::camera] = Status::notAsked;
    RecorderController& recorder = makeAsking();
    recorder.toggle();
    card->events.webcam(true);
    // Cancelling while the question is open takes the controller back to idle, which both the
    // timer and the answer have to respect.
    card->events.cancel();
    ASSERT_EQ(recorder.state(), RecorderController::State::idle);

    clock.advance(6);
    EXPECT_EQ(card->orderedFront, 0);
    permissions->answer(true);
    EXPECT_EQ(card->orderedFront, 0);
    EXPECT_EQ(bubble->shows, 0); // skipped: no longer choosing
}

TEST_F(RecorderControllerPermissions, AnswerBeforeSixSecondsCancelsTheLaterReturn)
{
    permissions->statuses[Kind::microphone] = Status::notAsked;
    RecorderController& recorder = makeAsking();
    recorder.toggle();
    // The camera is allowed here, so a bubble is on screen before the microphone question comes.
    card->events.webcam(true);
    ASSERT_TRUE(bubble->shown);

    // A microphone question only hides the bubble, and shows it again afterwards.
    card->events.microphone(true);
    EXPECT_EQ(bubble->hides, (std::vector<bool>{true}));
    EXPECT_TRUE(bubble->shown);
    clock.advance(1);
    permissions->answer(true);
    // Hidden once for the question and shown once after it; the bubble was not closed in between.
    EXPECT_EQ(bubble->hides, (std::vector<bool>{true, false}));
    EXPECT_EQ(card->orderedFront, 1);
    // Eleven seconds have passed since the question, well over six, and the count is still one:
    // the answer cancelled the timed return.
    clock.advance(10);
    EXPECT_EQ(card->orderedFront, 1);
    EXPECT_EQ(card->microphoneTurnedOff, 0);
}

TEST_F(RecorderControllerPermissions, RefusedDeviceShowsTheBlockedNoticeAndTurnsItsSwitchOff)
{
    const struct
    {
        Kind kind;
        Status status;
        const char* title;
        const char* symbol;
    } cases[] = {
        {Kind::camera, Status::denied, "The camera is blocked for Zevrin", "video.slash"},
        {Kind::camera, Status::restricted, "The camera is blocked for Zevrin", "video.slash"},
        {Kind::microphone, Status::denied, "The microphone is blocked for Zevrin", "mic.slash"},
        // Asked, and answered no.
        {Kind::camera, Status::notAsked, "The camera is blocked for Zevrin", "video.slash"},
    };
    // Each round gets new permissions and a new controller, and the toasts are cleared, so the
    // counts of one case cannot leak into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        toasts.clear();
        permissions = std::make_shared<FakeCapturePermissions>();
        permissions->statuses[c.kind] = c.status;
        RecorderController& recorder = makeAsking();
        recorder.toggle();
        if (c.kind == Kind::camera)
            card->events.webcam(true);
        else
            card->events.microphone(true);
        // Just the "not asked" case has a question to answer; denied and restricted give the
        // notice straight from the status.
        if (c.status == Status::notAsked)
            permissions->answer(false);

        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0].title, QString::fromUtf8(c.title));
        EXPECT_EQ(toasts[0].detail, QStringLiteral("Click to open System Settings, turn on "
                                                   "Zevrin, then switch it on again."));
        EXPECT_EQ(toasts[0].symbol, QString::fromUtf8(c.symbol));
        EXPECT_EQ(toasts[0].seconds, RecorderController::noticeSeconds);
        // Only the switch of the refused device is turned off, and it happens once.
        EXPECT_EQ(card->webcamTurnedOff, c.kind == Kind::camera ? 1 : 0);
        EXPECT_EQ(card->microphoneTurnedOff, c.kind == Kind::microphone ? 1 : 0);
        EXPECT_FALSE(bubble->shown);
        ASSERT_TRUE(toasts[0].onClick);
        // The click has to open the privacy settings for the refused device, not for the other
        // one.
        toasts[0].onClick();
        EXPECT_EQ(permissions->privacyOpened, (std::vector<Kind>{c.kind}));
    }
}

TEST_F(RecorderControllerPermissions, SavedWebcamChoiceWaitsForTheSwitchWhenTheCameraIsNotAllowed)
{
    RecorderChoice saved;
    saved.webcam = true;
    // Saved before the controller opens its setup, so that the setup starts with the webcam
    // switched on.
    Preferences::setRecorderChoice(saved, *store);
    permissions->statuses[Kind::camera] = Status::notAsked;
    RecorderController& recorder = makeAsking();
    recorder.toggle();
    EXPECT_FALSE(bubble->shown);
    // Opening the setup must not raise a question by itself; the bubble waits until the user works
    // the switch.
    EXPECT_TRUE(permissions->questions.empty());
    EXPECT_EQ(card->orderedOut, 0);
}

TEST(CapturePermissions, ThisSystemAllowsBothWithoutAsking)
{
    CapturePermissions& system = *CapturePermissions::system();
    for (const Kind kind : {Kind::camera, Kind::microphone}) {
        EXPECT_EQ(system.status(kind), Status::allowed);
        std::optional<bool> answer;
        system.request(kind, [&answer](bool granted) { answer = granted; });
        // The answer has to come before request returns, which is also what makes capturing a
        // local variable by reference sound here.
        EXPECT_EQ(answer, true);
        system.openPrivacySettings(kind); // nothing to open; must not fail
    }
}

} // namespace
} // namespace zevrin
