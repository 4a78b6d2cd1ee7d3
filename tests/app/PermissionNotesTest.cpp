/*
 * Drives the once-only permission explanations through their static entry points, with a fake
 * system, a fake dialog, a hand-moved clock and a settings file in a temporary folder. Two kinds
 * of state matter: what one launch remembers, which a reset wipes, and the shown and declined
 * marks in the store, which outlive it. A call to `needed` may set a mark and queue the dialog;
 * the dialog's answer then leads to the system's question or to a declined mark. Tests count
 * dialogs and system questions after each step, so queued events must run before the counts are
 * read.
 */
#include "Shell/PermissionNotes.h"

#include "Foundation/PermissionNote.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Settings/UserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using zevrin::PermissionNote;
using zevrin::UserDefaults;
using Kind = PermissionNote::Kind;

namespace {

// Gives one answer for both kinds and only counts the questions: asking never changes
// `grantedAnswer`, so a test grants or withdraws the permission itself.
class FakeSystem final : public PermissionNote::Permissions
{
public:
    bool grantedAnswer = false;
    int asks = 0;
    bool granted(Kind) const override { return grantedAnswer; }
    void ask(Kind) override { ++asks; }
};

// One kind through the notes, with a fake system and a fake dialog that answers at once.
class PermissionNotes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        launch();
        PermissionNote::setServices(store, clock);
        PermissionNote::setPermissions(system);
        // The callback's bool is true for "not now" and false for going on, so `pending(false)` in
        // a test means Continue.
        PermissionNote::setExplain([this](Kind, std::function<void(bool)> done) {
            ++dialogs;
            if (answer)
                done(*answer == Answer::notNow);
            else
                pending = std::move(done);
        });
    }
    void TearDown() override
    {
        // The store and clock are this fixture's: a later test in the same process must not
        // reach them.
        PermissionNote::clearServices();
        // The explain function captures this fixture, so it has to be removed before the fixture
        // is destroyed.
        PermissionNote::setPermissions(nullptr);
        PermissionNote::setExplain(nullptr);
        PermissionNote::reset();
    }

    enum class Answer { proceed, notNow };

    void launch() { PermissionNote::reset(); }
    // A considered call (the previous one was long enough ago), with its queued work done.
    void needed(Kind kind = Kind::screenRecording)
    {
        // Five seconds is beyond the two-second gap between considered calls. The dialog is
        // queued, not opened inside `needed`, hence the event run afterwards.
        clock.advance(5);
        PermissionNote::needed(kind);
        QCoreApplication::processEvents();
    }
    bool mark(const char* prefix, Kind kind = Kind::screenRecording) const
    {
        return store.boolValue(prefix + std::string(zevrin::rawValue(kind)));
    }

    QTemporaryDir dir;
    zevrin::ManualClock clock;
    // Built from `dir` and `clock`, so it must stay declared after both.
    UserDefaults store{dir.filePath("settings.json"), clock};
    std::shared_ptr<FakeSystem> system = std::make_shared<FakeSystem>();
    int dialogs = 0;
    // With no value the dialog stays open and its callback waits in `pending`.
    std::optional<Answer> answer = Answer::proceed;
    std::function<void(bool)> pending;
};

} // namespace

TEST_F(PermissionNotes, NewThenExplainedAndAcceptedAsksOncePerLaunch)
{
    needed();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(system->asks, 1) << "Continue leads straight to the system's question";
    EXPECT_TRUE(mark("permissionNoteShown."));
    EXPECT_FALSE(mark("permissionNoteDeclined."));
    needed();
    EXPECT_EQ(system->asks, 1);

    for (int run = 2; run <= 3; ++run) {
        launch();
        needed();
        needed();
        // The first launch left one question, so run 2 ends at 2 and run 3 at 3; the second call
        // in each run adds nothing.
        EXPECT_EQ(system->asks, run) << "one system question per launch";
        EXPECT_EQ(dialogs, 1) << "the explanation shows once";
    }
}

TEST_F(PermissionNotes, DeclinedMeansNothingInAnyLaunchUntilGranted)
{
    answer = Answer::notNow;
    needed();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(system->asks, 0);
    EXPECT_TRUE(mark("permissionNoteDeclined."));
    launch();
    needed();
    // The one dialog from the first launch plus no questions: the sum stays 1 only if the relaunch
    // added neither.
    EXPECT_EQ(dialogs + system->asks, 1);

    // Granted once, then lost again: back to the start.
    system->grantedAnswer = true;
    // A call that finds the permission granted erases both marks, which is why the loss below
    // brings the dialog back.
    needed();
    EXPECT_FALSE(mark("permissionNoteShown."));
    EXPECT_FALSE(mark("permissionNoteDeclined."));
    system->grantedAnswer = false;
    answer = Answer::proceed;
    needed();
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(system->asks, 1);
}

TEST_F(PermissionNotes, WhileAnExplanationIsQueuedOrOpenNoKindDoesAnything)
{
    answer.reset();
    PermissionNote::needed(Kind::screenRecording);
    // Decided before the dialog shows: the mark is already set.
    EXPECT_TRUE(mark("permissionNoteShown."));
    // This helper also runs the queued events, so the dialog counted below is the screen recording
    // one, opened after the accessibility call was turned away.
    needed(Kind::accessibility);
    ASSERT_TRUE(pending);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(mark("permissionNoteShown.", Kind::accessibility));
    pending(false);
    EXPECT_EQ(system->asks, 1);

    // The accessibility call above counted: another within two seconds is not considered.
    answer = Answer::proceed;
    // One second after that call is too soon; the helper further down adds five more, and its call
    // opens the second dialog.
    clock.advance(1);
    PermissionNote::needed(Kind::accessibility);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs, 1);
    needed(Kind::accessibility);
    EXPECT_EQ(dialogs, 2);
}

TEST_F(PermissionNotes, EachKindHasItsHeadingTextAndSymbol)
{
    using zevrin::PermissionNotes::texts;
    EXPECT_EQ(texts(Kind::screenRecording).heading,
              QStringLiteral("Allow Screen Recording for sticky ink"));
    EXPECT_EQ(texts(Kind::screenRecording).symbol, QStringLiteral("pin"));
    EXPECT_EQ(texts(Kind::accessibility).heading, QStringLiteral("Allow Accessibility for Zevrin"));
    EXPECT_EQ(texts(Kind::accessibility).symbol, QStringLiteral("hand.point.up.left"));
    EXPECT_TRUE(texts(Kind::accessibility).text.startsWith("To grab a drawing with a right-click"));
}
