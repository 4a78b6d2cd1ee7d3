#include "Foundation/PermissionNote.h"
#include "Platform/Settings/UserDefaults.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

using zevrin::PermissionNote;
using zevrin::UserDefaults;
using Kind = PermissionNote::Kind;

namespace {

class FakePermissions final : public PermissionNote::Permissions
{
public:
    bool grantedAnswer = false;
    mutable int grantedCalls = 0;
    int asks = 0;
    bool granted(Kind) const override
    {
        ++grantedCalls;
        return grantedAnswer;
    }
    void ask(Kind) override { ++asks; }
};

class PermissionNoteFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UserDefaults::standard().clear();
        PermissionNote::reset();
        PermissionNote::setUptime([this] { return uptime; });
        PermissionNote::setPermissions(fake);
        PermissionNote::setExplain([this](Kind, std::function<void(bool)> done) {
            ++explained;
            finishExplaining = std::move(done);
        });
    }
    void TearDown() override
    {
        // The hooks above refer to this fixture, which is about to go.
        PermissionNote::setUptime(nullptr);
        PermissionNote::setPermissions(nullptr);
        PermissionNote::setExplain(nullptr);
        PermissionNote::reset();
        UserDefaults::standard().clear();
    }
    void needed(Kind kind)
    {
        PermissionNote::needed(kind);
        QCoreApplication::processEvents();
        uptime += 3;
    }

    std::shared_ptr<FakePermissions> fake = std::make_shared<FakePermissions>();
    double uptime = 100;
    int explained = 0;
    std::function<void(bool)> finishExplaining;
};

} // namespace

using PermissionNoteTest = PermissionNoteFixture;

TEST(PermissionNote, OnThisSystemEveryPermissionIsGrantedAndOnlyTheMarksAreCleared)
{
    PermissionNote::reset();
    PermissionNote::setPermissions(nullptr);
    for (Kind kind : {Kind::accessibility, Kind::screenRecording}) {
        const std::string raw(zevrin::rawValue(kind));
        UserDefaults::standard().setBool("permissionNoteShown." + raw, true);
        UserDefaults::standard().setBool("permissionNoteDeclined." + raw, true);
        PermissionNote::needed(kind);
        EXPECT_FALSE(UserDefaults::standard().boolean("permissionNoteShown." + raw));
        EXPECT_FALSE(UserDefaults::standard().boolean("permissionNoteDeclined." + raw));
        EXPECT_EQ(zevrin::permissionKindFromRawValue(raw), kind);
    }
    EXPECT_EQ(zevrin::permissionKindFromRawValue("camera"), std::nullopt);
    PermissionNote::reset();
}

TEST_F(PermissionNoteTest, ExplainsOnceThenAsksOncePerLaunchAndNeverAfterADecline)
{
    needed(Kind::accessibility);
    EXPECT_EQ(explained, 1);
    EXPECT_TRUE(UserDefaults::standard().boolValue("permissionNoteShown.accessibility"));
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
    EXPECT_TRUE(UserDefaults::standard().boolValue("permissionNoteDeclined.screenRecording"));
    PermissionNote::reset(); // a new launch
    needed(Kind::screenRecording);
    EXPECT_EQ(fake->asks, 1);
    EXPECT_EQ(explained, 2);
}

TEST_F(PermissionNoteTest, ASecondCallWithinTwoSecondsDoesNothing)
{
    PermissionNote::needed(Kind::accessibility);
    uptime += 1.9;
    PermissionNote::needed(Kind::accessibility);
    EXPECT_EQ(fake->grantedCalls, 1);
    uptime += 0.2;
    PermissionNote::needed(Kind::accessibility);
    EXPECT_EQ(fake->grantedCalls, 2);
    QCoreApplication::processEvents();
}
