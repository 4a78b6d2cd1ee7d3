/*
 * Sends synthetic key presses through the X server to a BoardEscape and checks which ones it takes
 * and which reach a focused window. The fixture's callbacks play the text, draw mode and board,
 * keeping their state in flags and counters. The tests set the flags, tap Esc and wait for the
 * result, because presses are handled asynchronously.
 */
#include "Overlay/BoardEscape.h"
#include "KeyboardTestSupport.h"
#include "TapSync.h"
#include "X11TestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

namespace zevrin {
namespace {

class BoardEscapeFixture : public ::testing::Test
{
protected:
    BoardEscapeFixture()
        : escape({[this] {
                      // The result tells whether the press was used: false when no text is open,
                      // so that the same press can go on to draw mode or the board.
                      if (!textOpen)
                          return false;
                      textOpen = false;
                      ++commits;
                      return true;
                  },
                  [this] { return drawMode; }, [this](bool on) { drawMode = on; },
                  [this] { ++closes; }},
                 TapThread::shared())
    {
    }
    // Stops listening while the flags and counters that the callbacks change still exist.
    ~BoardEscapeFixture() override { escape.stop(); }

    bool textOpen = false;
    bool drawMode = false;
    int commits = 0;
    int closes = 0;
    zevrin::BoardEscape escape;
    test::KeyCatcher catcher;
};

} // namespace
} // namespace zevrin

// Suites are named after the type they test.
using BoardEscape = zevrin::BoardEscapeFixture;

namespace {

namespace test = zevrin::test;
namespace Keys = zevrin::test::Keys;
using zevrin::test::fakeKey;
using zevrin::test::tapChord;

TEST_F(BoardEscape, GoesToTheTextThenDrawModeThenTheBoard)
{
    ASSERT_TRUE(catcher.showFocused());
    escape.start();
    ASSERT_TRUE(escape.isListening());
    textOpen = true;
    drawMode = true;

    // Each press takes one step: commits becomes 1 with draw mode still on, then draw mode ends
    // with closes at 0, then closes becomes 1.
    tapChord({Keys::escape});
    ASSERT_TRUE(test::waitFor([&] { return commits == 1; }));
    EXPECT_TRUE(drawMode);
    tapChord({Keys::escape});
    ASSERT_TRUE(test::waitFor([&] { return !drawMode; }));
    EXPECT_EQ(closes, 0);
    tapChord({Keys::escape});
    ASSERT_TRUE(test::waitFor([&] { return closes == 1; }));
    // The focused program never saw the grabbed presses.
    ASSERT_TRUE(test::syncWithTaps(zevrin::TapThread::shared()));
    EXPECT_TRUE(catcher.pressed.empty());
}

TEST_F(BoardEscape, CatchesEscWithCapsLockAndPassesChords)
{
    ASSERT_TRUE(catcher.showFocused());
    escape.start();

    // X key grabs match modifiers exactly, and Caps Lock counts as one, so a grab of bare Esc
    // alone would miss this press.
    tapChord({Keys::capsLock}); // Caps Lock on
    tapChord({Keys::escape});
    // The lock state belongs to the server and would outlast this test.
    tapChord({Keys::capsLock}); // and off again
    ASSERT_TRUE(test::waitFor([&] { return closes == 1; }));

    tapChord({Keys::shiftLeft, Keys::escape});
    ASSERT_TRUE(test::waitFor([&] { return !catcher.pressed.empty(); }));
    EXPECT_EQ(catcher.pressed.back(), Qt::Key_Escape | Qt::ShiftModifier);
    EXPECT_EQ(closes, 1);
}

TEST_F(BoardEscape, SwallowsAutoRepeatWithoutAction)
{
    escape.start();
    // Three presses with no release between them imitate a held key.
    fakeKey(Keys::escape, true);
    QTest::qWait(20);
    fakeKey(Keys::escape, true); // the server's repeat of a held key
    QTest::qWait(20);
    fakeKey(Keys::escape, true);
    QTest::qWait(20);
    fakeKey(Keys::escape, false);
    ASSERT_TRUE(test::waitFor([&] { return closes >= 1; }));
    // Waits for the taps to catch up, so a late second close would be counted.
    ASSERT_TRUE(test::syncWithTaps(zevrin::TapThread::shared()));
    EXPECT_EQ(closes, 1);
}

TEST_F(BoardEscape, StoppedLetsEscReachTheFocusedProgram)
{
    ASSERT_TRUE(catcher.showFocused());
    escape.start();
    escape.start(); // a second start (white to black) keeps the one grab
    // One stop must undo both starts, or the Esc below would not reach the catcher.
    escape.stop();
    EXPECT_FALSE(escape.isListening());
    tapChord({Keys::escape});
    ASSERT_TRUE(test::waitFor([&] { return !catcher.pressed.empty(); }));
    EXPECT_EQ(catcher.pressed.back(), Qt::Key_Escape);
    EXPECT_EQ(closes, 0);
}

} // namespace
