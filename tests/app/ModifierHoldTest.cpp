#include "Overlay/Hotkeys.h"

#include <gtest/gtest.h>

namespace zevrin {
namespace {

constexpr std::uint16_t control = X11::Modifier::control;
constexpr std::uint16_t alt = X11::Modifier::alt;
constexpr std::uint16_t shift = X11::Modifier::shift;
constexpr std::uint16_t capsLock = X11::Modifier::capsLock;
constexpr std::uint8_t keyD = 40;

class ModifierHoldFixture : public ::testing::Test
{
protected:
    ModifierHoldFixture() : hold([this] { return now; }, ModifierHold::MainCalls::inPlace)
    {
        hold.onBegin = [this] { ++begins; };
        hold.onEnd = [this] { ++ends; };
    }

    // Polls at 30 Hz for `seconds` with the same input.
    void holdFor(double seconds, const HoldInput& input)
    {
        for (double t = 0; t < seconds; t += ModifierHold::pollSeconds) {
            hold.tick(input);
            now += ModifierHold::pollSeconds;
        }
        hold.tick(input);
    }

    double now = 100;
    int begins = 0;
    int ends = 0;
    ModifierHold hold;
};

} // namespace
} // namespace zevrin

using ModifierHold = zevrin::ModifierHoldFixture;
using zevrin::HoldInput;

TEST_F(ModifierHold, CtrlAltHeldAloneBeginsAfterTheDelayAndEndsOnceOnRelease)
{
    holdFor(0.3, {zevrin::control | zevrin::alt, {}, false});
    EXPECT_EQ(begins, 0);
    holdFor(0.1, {zevrin::control | zevrin::alt | zevrin::capsLock, {}, false});
    EXPECT_EQ(begins, 1);
    EXPECT_TRUE(hold.isActive());
    holdFor(0.2, {zevrin::control, {}, false});
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(hold.isActive());
}

TEST_F(ModifierHold, APressedLetterCancelsUntilRelease)
{
    holdFor(0.1, {zevrin::control | zevrin::alt, {}, false});
    holdFor(0.05, {zevrin::control | zevrin::alt, {zevrin::keyD}, false});
    holdFor(1.0, {zevrin::control | zevrin::alt, {}, false});
    EXPECT_EQ(begins, 0);
    // Released and held again: a new hold.
    holdFor(0.1, {0, {}, false});
    holdFor(0.4, {zevrin::control | zevrin::alt, {}, false});
    EXPECT_EQ(begins, 1);
}

TEST_F(ModifierHold, AKeyAlreadyDownAtTheStartDoesNotCancel)
{
    holdFor(0.5, {zevrin::control | zevrin::alt, {zevrin::keyD}, false});
    EXPECT_EQ(begins, 1);
}

TEST_F(ModifierHold, AMouseButtonPausesAndRestartsTheWait)
{
    holdFor(0.3, {zevrin::control | zevrin::alt, {}, false});
    holdFor(0.5, {zevrin::control | zevrin::alt, {}, true});
    EXPECT_EQ(begins, 0);
    holdFor(0.3, {zevrin::control | zevrin::alt, {}, false});
    EXPECT_EQ(begins, 0);
    holdFor(0.1, {zevrin::control | zevrin::alt, {}, false});
    EXPECT_EQ(begins, 1);
}

TEST_F(ModifierHold, ShiftJoiningEndsTheHoldAndCanBeginFalseCancels)
{
    holdFor(0.4, {zevrin::control | zevrin::alt, {}, false});
    ASSERT_EQ(begins, 1);
    hold.tick({zevrin::control | zevrin::alt | zevrin::shift, {}, false});
    EXPECT_EQ(ends, 1);

    hold.canBegin = [] { return false; };
    holdFor(1.0, {zevrin::control | zevrin::alt, {}, false});
    EXPECT_EQ(begins, 1);
}
