/*
 * Checks the Ctrl+Alt shortcuts with key events injected into the X server. A second connection
 * can grab chords first, which forces the shared fallback, and a manual clock decides when the
 * note about it is due. The tests wait for an expected press, then sync with the taps before
 * asserting that no further press came.
 */
#include "Input/Hotkeys.h"
#include "KeyboardTestSupport.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/X11/X11.h"
#include "TapSync.h"
#include "X11TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace zevrin {
namespace {

// Another program holding a chord with an exclusive key grab of its own.
class OtherProgram
{
public:
    OtherProgram() : c_(xcb_connect(nullptr, nullptr)) {}
    ~OtherProgram() { xcb_disconnect(c_); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // False when the keysym has no key on this keyboard or the server refuses the grab, as it does
    // when another client already holds the same chord.
    bool grabControlAlt(std::uint32_t keysym)
    {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c_);
        X11::Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, keysym));
        xcb_key_symbols_free(symbols);
        if (!codes)
            return false;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        // The checked request waits for the server's verdict, so on return the grab is in place
        // and a later registration runs into it. No error means success.
        X11::Reply<xcb_generic_error_t> error(xcb_request_check(
            c_, xcb_grab_key_checked(c_, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
                                     codes.get()[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        return !error;
    }

private:
    xcb_connection_t* c_;
};

class HotkeyCenterFixture : public ::testing::Test
{
protected:
    // Declared before center, which is constructed with it; members are initialised in declaration
    // order.
    ManualClock clock;
    HotkeyCenter center{TapThread::shared(), clock};
    std::vector<std::pair<QString, QString>> notes;

    HotkeyCenterFixture()
    {
        center.showNote = [this](const QString& title, const QString& detail) {
            notes.emplace_back(title, detail);
        };
    }
};

} // namespace
} // namespace zevrin

using HotkeyCenter = zevrin::HotkeyCenterFixture;
namespace Keys = zevrin::test::Keys;
using zevrin::test::syncWithTaps;
using zevrin::test::tapChord;
using zevrin::test::waitFor;

TEST_F(HotkeyCenter, AnExclusiveChordReachesItsHandlerAndTheFocusedProgramDoesNot)
{
    zevrin::test::KeyCatcher catcher;
    ASSERT_TRUE(catcher.showFocused());
    int pressed = 0;
    ASSERT_TRUE(center.registerControlOption('d', 1, [&] { ++pressed; }));
    EXPECT_TRUE(center.sharedShortcuts().empty());

    tapChord({Keys::controlLeft, Keys::altLeft, 'd'});
    ASSERT_TRUE(waitFor([&] { return pressed == 1; }));
    // The wait above ends at the first press; syncing gives a duplicate the chance to show up
    // before the count is checked again.
    ASSERT_TRUE(syncWithTaps(zevrin::TapThread::shared()));
    EXPECT_EQ(pressed, 1);
    // The mask strips the modifier bits: Ctrl+Alt+D is recorded as 0x0c000044 and becomes 0x44,
    // Qt::Key_D. The catcher may still see the modifier keys themselves, so just D is ruled out.
    EXPECT_TRUE(std::none_of(catcher.pressed.begin(), catcher.pressed.end(),
                             [](int key) { return (key & 0x01ffffff) == Qt::Key_D; }));

    // Gone after unregistering.
    center.unregisterAll();
    tapChord({Keys::controlLeft, Keys::altLeft, 'd'});
    // No press is expected, so there is nothing to wait for; the sync makes the unchanged count
    // meaningful.
    ASSERT_TRUE(syncWithTaps(zevrin::TapThread::shared()));
    EXPECT_EQ(pressed, 1);
}

TEST_F(HotkeyCenter, AChordHeldByAnotherProgramFallsBackToSharedAndIsNotedOnce)
{
    zevrin::OtherProgram other;
    ASSERT_TRUE(other.grabControlAlt('d'));
    ASSERT_TRUE(other.grabControlAlt('c'));
    int pressedD = 0;
    int pressedS = 0;
    // Registration succeeds even for the held chords; sharedShortcuts() tells them apart, and
    // leaves out the free S.
    EXPECT_TRUE(center.registerControlOption('d', 1, [&] { ++pressedD; }));
    EXPECT_TRUE(center.registerControlOption('c', 2, [] {}));
    EXPECT_TRUE(center.registerControlOption('s', 3, [&] { ++pressedS; }));
    EXPECT_EQ(center.sharedShortcuts(),
              (std::vector<QString>{QStringLiteral("Ctrl+Alt+D"), QStringLiteral("Ctrl+Alt+C")}));

    tapChord({Keys::controlLeft, Keys::altLeft, 'd'});
    ASSERT_TRUE(waitFor([&] { return pressedD == 1; }));
    tapChord({Keys::controlLeft, Keys::altLeft, 's'});
    ASSERT_TRUE(waitFor([&] { return pressedS == 1; }));
    ASSERT_TRUE(syncWithTaps(zevrin::TapThread::shared()));
    EXPECT_EQ(pressedD, 1);

    QCoreApplication::processEvents();
    // At 1.9 seconds there is no note yet, at 1.9 + 0.2 = 2.1 there is one, and it covers both
    // chords.
    clock.advance(1.9);
    EXPECT_TRUE(notes.empty());
    clock.advance(0.2);
    ASSERT_EQ(notes.size(), 1U);
    EXPECT_EQ(notes[0].first, QStringLiteral("These shortcuts are also used by another app"));
    EXPECT_TRUE(notes[0].second.startsWith(QStringLiteral("Ctrl+Alt+D  Ctrl+Alt+C work in Zevrin")))
        << notes[0].second.toStdString();
}

TEST_F(HotkeyCenter, KeysOutsideTheLettersAreNamedByNumber)
{
    EXPECT_EQ(zevrin::HotkeyCenter::chordName('r'), QStringLiteral("Ctrl+Alt+R"));
    // 50 is the character code of '2'.
    EXPECT_EQ(zevrin::HotkeyCenter::chordName('2'), QStringLiteral("Ctrl+Alt+#50"));
}
