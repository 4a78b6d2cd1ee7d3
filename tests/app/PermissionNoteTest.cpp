/*
 * Checks when a permission note explains, when it asks and when it keeps quiet. PermissionNote's
 * state is shared by the whole process, so each fixture resets it and lends it a private store and
 * a manual clock, then takes them back. A call to needed for a missing permission first explains;
 * once that is finished with false, the next call asks, while true records a decline in the store.
 */
#include "Foundation/PermissionNote.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Settings/UserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using zevrin::ManualClock;
using zevrin::PermissionNote;
using zevrin::UserDefaults;
using Kind = PermissionNote::Kind;

namespace {

class FakePermissions final : public PermissionNote::Permissions
{
public:
    bool grantedAnswer = false;
    // Mutable because granted is const. The count shows whether a call to needed got as far as
    // checking the permission.
    mutable int grantedCalls = 0;
    int asks = 0;
    bool granted(Kind) const override
    {
        ++grantedCalls;
        return grantedAnswer;
    }
    void ask(Kind) override { ++asks; }
};

// A private store and clock handed to the notes, taken back when the test ends.
class NoteServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PermissionNote::reset();
        PermissionNote::setServices(store, clock);
    }
    void TearDown() override
    {
        PermissionNote::clearServices();
        PermissionNote::reset();
    }

    // The store is built from the directory and the clock, so both must be declared before it;
    // they then also outlive it.
    QTemporaryDir dir;
    ManualClock clock;
    UserDefaults store{dir.filePath("settings.json"), clock};
};

class PermissionNoteFixture : public NoteServices
{
protected:
    void SetUp() override
    {
        NoteServices::SetUp();
        PermissionNote::setPermissions(fake);
        // The callback is kept, not run, so the explanation stays open until a test calls
        // finishExplaining with its answer.
        PermissionNote::setExplain([this](Kind, std::function<void(bool)> done) {
            ++explained;
            finishExplaining = std::move(done);
        });
    }
    void TearDown() override
    {
        // The hooks above refer to this fixture, which is about to go.
        PermissionNote::setPermissions(nullptr);
        PermissionNote::setExplain(nullptr);
        NoteServices::TearDown();
    }
    void needed(Kind kind)
    {
        PermissionNote::needed(kind);
        // Lets work queued by the call run before the test looks at the result. The 3 seconds
        // after it carry the next call past the two-second limit.
        QCoreApplication::processEvents();
        clock.advance(3);
    }

    std::shared_ptr<FakePermissions> fake = std::make_shared<FakePermissions>();
    int explained = 0;
    std::function<void(bool)> finishExplaining;
};

} // namespace

using PermissionNoteTest = PermissionNoteFixture;
using PermissionNoteOnX11 = NoteServices;

TEST_F(PermissionNoteOnX11, EveryPermissionIsGrantedAndOnlyTheMarksAreCleared)
{
    PermissionNote::setPermissions(nullptr);
    for (Kind kind : {Kind::accessibility, Kind::screenRecording}) {
        const std::string raw(zevrin::rawValue(kind));
        store.setBool("permissionNoteShown." + raw, true);
        store.setBool("permissionNoteDeclined." + raw, true);
        // The clock stands still through this loop, yet both kinds must be cleared: a call for one
        // does not hold back the other.
        PermissionNote::needed(kind);
        EXPECT_FALSE(store.boolean("permissionNoteShown." + raw));
        EXPECT_FALSE(store.boolean("permissionNoteDeclined." + raw));
        EXPECT_EQ(zevrin::permissionKindFromRawValue(raw), kind);
    }
    EXPECT_EQ(zevrin::permissionKindFromRawValue("camera"), std::nullopt);

    // Without a store there is nowhere to keep a mark: the call leaves the old one alone.
    PermissionNote::clearServices();
    store.setBool("permissionNoteShown.accessibility", true);
    clock.advance(3);
    PermissionNote::needed(Kind::accessibility);
    EXPECT_TRUE(store.boolean("permissionNoteShown.accessibility"));
}

TEST_F(PermissionNoteTest, ExplainsOnceThenAsksOncePerLaunchAndNeverAfterADecline)
{
    needed(Kind::accessibility);
    EXPECT_EQ(explained, 1);
    EXPECT_TRUE(store.boolValue("permissionNoteShown.accessibility"));
    // While the explanation shows, nothing more happens.
    needed(Kind::accessibility);
    EXPECT_EQ(explained, 1);
    EXPECT_EQ(fake->asks, 0);
    finishExplaining(false);
    needed(Kind::accessibility);
    needed(Kind::accessibility);
    EXPECT_EQ(fake->asks, 1) << "asked at most once per launch";

    // The other kind has its own marks; declining stops the asking for good.
    needed(Kind::screenRecording);
    finishExplaining(true);
    EXPECT_TRUE(store.boolValue("permissionNoteDeclined.screenRecording"));
    PermissionNote::reset(); // a new launch
    // The reset would allow another ask, so it is the decline kept in the store that prevents it.
    needed(Kind::screenRecording);
    EXPECT_EQ(fake->asks, 1);
    EXPECT_EQ(explained, 2);
}

TEST_F(PermissionNoteTest, ASecondCallWithinTwoSecondsDoesNothing)
{
    PermissionNote::needed(Kind::accessibility);
    clock.advance(1.9);
    PermissionNote::needed(Kind::accessibility);
    EXPECT_EQ(fake->grantedCalls, 1);
    // Now 2.1 seconds after the first call but only 0.2 after the ignored one, so an ignored call
    // does not restart the wait.
    clock.advance(0.2);
    PermissionNote::needed(Kind::accessibility);
    EXPECT_EQ(fake->grantedCalls, 2);
    // Runs what the calls queued while the fixture's hooks are still in place.
    QCoreApplication::processEvents();
}
