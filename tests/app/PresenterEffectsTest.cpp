// The presenter effects on the offscreen screens: which key presses are named and how, the
// halo, ripples and bubble as drawn (written to $ZEVRIN_TEST_PICTURES when set, for looking
// at), and the timer and panels following the settings.

#include "Recorder/PresenterEffects.h"
#include "Foundation/AppServices.h"
#include "Foundation/Panels/Toast.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/WindowLevels.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zevrin;

namespace {

// Drives PresenterEffects with no real keyboard, mouse or passing time: the fixture supplies a
// manual clock, an input source whose events are sent by hand, and callbacks that read plain
// fields. A test writes settings, builds the effects or calls apply() so that they take hold,
// sends events or advances the clock, calls tick() itself, and then reads the state and picture of
// the primary screen's panel. Because the callbacks read the fields when they are called, a change
// to pointer, tool, drawMode or trusted needs no new PresenterEffects. The naming of keys is
// tested apart from all this, through the static describe().
constexpr std::uint16_t shiftKey = 1U << 0;
constexpr std::uint16_t ctrlKey = 1U << 2;
constexpr std::uint16_t altKey = 1U << 3;
constexpr std::uint16_t superKey = 1U << 6;

class FakeEffectsInput final : public GlobalInput
{
public:
    // Held by shared pointer so that a test can tell one registration from another by comparing
    // pointers.
    std::vector<std::shared_ptr<Handler>> handlers;
    std::shared_ptr<void> watch(Handler handler) override
    {
        auto kept = std::make_shared<Handler>(std::move(handler));
        handlers.push_back(kept);
        // The ending callback captures this, so a watch has to end while the fake still exists.
        // The tests keep the effects in a local variable, which is destroyed before the fixture's
        // members.
        return watchEndingWith([this, kept] { std::erase(handlers, kept); });
    }
    void send(const GlobalInput::Event& event)
    {
        // Iterates over a copy because a handler may start or end a watch while it runs, which
        // would change the vector under the loop. The copied pointers also keep a handler alive
        // until the event has gone round, and one added meanwhile first hears the next event.
        const auto now = handlers;
        for (const auto& handler : now)
            (*handler)(event);
    }
};

void savePicture(const QImage& image, const char* name)
{
    // With the variable unset or empty nothing is written. The result of save() is ignored, so an
    // unwritable folder does not fail a test.
    const QByteArray folder = qgetenv("ZEVRIN_TEST_PICTURES");
    if (!folder.isEmpty())
        image.save(QDir(QString::fromUtf8(folder)).filePath(QString::fromUtf8(name)));
}

// Pixels close to `colour` (each channel within 40), premultiplication undone.
int near(const QImage& image, QColor colour)
{
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < plain.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb p = row[x];
            // The alpha test keeps empty background out of the count: a fully transparent pixel
            // reads as 0, 0, 0 and would otherwise match the dark (10, 10, 10) searched for below.
            // The channel comparison is strict, so for white a channel of 216 counts and 215 does
            // not.
            if (qAlpha(p) > 100 && std::abs(qRed(p) - colour.red()) < 40 &&
                std::abs(qGreen(p) - colour.green()) < 40 &&
                std::abs(qBlue(p) - colour.blue()) < 40)
                ++count;
        }
    }
    return count;
}

class PresenterEffectsFixture : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Declared before the store and the toast, which are built with it, so that it is destroyed
    // after them.
    ManualClock clock;
    std::unique_ptr<UserDefaults> store;
    std::unique_ptr<Toast> toast;
    NotificationCenter notifications;
    FakeEffectsInput input;
    bool drawMode = false;
    Tool tool = Tool::pen;
    QPoint pointer;
    bool trusted = true;

    void SetUp() override
    {
        store = std::make_unique<UserDefaults>(dir.filePath("settings.json"), clock);
        toast = std::make_unique<Toast>(clock);
        // An offset from the primary screen's own corner, so the point is on that screen wherever
        // the desktop places it, with room around it for the 80 x 80 cut-outs.
        pointer = QGuiApplication::primaryScreen()->geometry().topLeft() + QPoint(300, 200);
    }
    // Settings written before this call are already in force in the returned object; later changes
    // need apply().
    std::unique_ptr<PresenterEffects> make()
    {
        PresenterEffects::Sources sources;
        sources.drawMode = [this] { return drawMode; };
        sources.tool = [this] { return tool; };
        sources.pointer = [this] { return pointer; };
        sources.trusted = [this] { return trusted; };
        return std::make_unique<PresenterEffects>(AppServices{*store, *toast, notifications, clock,
                                                              ScreenGrabber::shared(),
                                                              WindowLevels::shared()},
                                                  &input, sources);
    }
    PresenterPanel* primaryPanel(const PresenterEffects& fx) const
    {
        return fx.panelFor(QGuiApplication::primaryScreen());
    }
    void key(std::uint32_t keysym, std::uint16_t modifiers = 0)
    {
        input.send({GlobalInput::Event::Kind::keyDown, false, keysym, modifiers});
    }
};

} // namespace

TEST(PresenterEffects, DescribeNamesShortcutsAndSpecialKeysOnly)
{
    struct Case
    {
        std::uint32_t keysym;
        std::uint16_t modifiers;
        std::optional<QString> text;
    };
    // Keysyms up to 0xff equal their Latin-1 character, so 'c' and 0xe9 stand for themselves.
    // Other characters are 0x01000000 plus the Unicode code point: 0x010003b1 is U+03B1, shown as
    // its capital U+0391. Letters in a shortcut are shown in upper case whether or not Shift is
    // held, and modifiers appear in the order Ctrl, Alt, Shift, Super as far as these cases
    // combine them.
    const std::vector<Case> cases = {
        {'a', 0, std::nullopt}, // typing
        {'7', 0, std::nullopt},
        {'a', shiftKey, std::nullopt}, // Shift alone makes no shortcut
        {'a', altKey, std::nullopt},
        {0xffe3, ctrlKey, std::nullopt}, // Ctrl itself
        {0xff1b, 0, QStringLiteral("Esc")},
        {0xff0d, 0, QStringLiteral("Return")},
        {0xff8d, 0, QStringLiteral("Return")}, // keypad Enter
        {0xff09, 0, QStringLiteral("Tab")},
        {0xff08, 0, QStringLiteral("Delete")},
        {0xffff, 0, QStringLiteral("\u2326")},
        {0xff51, 0, QStringLiteral("\u2190")},
        {0xff52, 0, QStringLiteral("\u2191")},
        {0xff53, 0, QStringLiteral("\u2192")},
        {0xff54, 0, QStringLiteral("\u2193")},
        {0xff50, 0, QStringLiteral("Home")},
        {0xff57, 0, QStringLiteral("End")},
        {0xff55, 0, QStringLiteral("Page Up")},
        {0xff56, 0, QStringLiteral("Page Down")},
        {0xffbe, 0, QStringLiteral("F1")},
        {0xffc9, 0, QStringLiteral("F12")},
        {0xffca, 0, std::nullopt}, // F13: not named
        {'c', ctrlKey, QStringLiteral("Ctrl+C")},
        {'z', ctrlKey | shiftKey, QStringLiteral("Ctrl+Shift+Z")},
        {'l', superKey, QStringLiteral("Super+L")},
        {' ', ctrlKey, QStringLiteral("Ctrl+Space")},
        {0xe9, ctrlKey, QStringLiteral("Ctrl+\u00c9")},
        {0x010003b1, ctrlKey, QStringLiteral("Ctrl+\u0391")}, // Greek alpha
        {0xff53, ctrlKey | altKey, QStringLiteral("Ctrl+Alt+\u2192")},
        {0xff1b, shiftKey | superKey, QStringLiteral("Shift+Super+Esc")},
        {0xfe03, ctrlKey, std::nullopt}, // a symbol that types nothing
    };
    for (const Case& c : cases) {
        // std::hex stays in force for the rest of the message, so a failure prints the modifiers
        // in hexadecimal too.
        EXPECT_EQ(PresenterEffects::describe(c.keysym, c.modifiers), c.text)
            << std::hex << c.keysym << " " << c.modifiers;
    }
}

TEST_F(PresenterEffectsFixture, PanelsFollowTheSettings)
{
    auto fx = make();
    // With no setting switched on the effects hold no panels and run no timer, so an idle
    // presenter costs nothing on screen.
    EXPECT_TRUE(fx->panels().empty());
    EXPECT_FALSE(fx->timerRunning());

    store->setBool("showClicks", true);
    fx->apply();
    // Every screen gets its own panel, not just the one under the pointer. The count is asserted
    // because the lines below rely on a panel being there.
    ASSERT_EQ(fx->panels().size(), static_cast<std::size_t>(QGuiApplication::screens().size()));
    PresenterPanel* panel = primaryPanel(*fx);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(RecordedWindows::windowIdentifier(panel), RecordedWindows::identifier);
    EXPECT_EQ(panel->geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_TRUE(fx->watchingClicks());
    EXPECT_FALSE(fx->watchingKeys());
    EXPECT_FALSE(fx->timerRunning()); // clicks alone need no timer until one comes

    store->setBool("showClicks", false);
    fx->apply();
    // Switching off the last effect removes the panels, so the pointer taken above must not be
    // used from here on.
    EXPECT_TRUE(fx->panels().empty());
    EXPECT_FALSE(fx->watchingClicks());
}

TEST_F(PresenterEffectsFixture, HaloFollowsThePointerAndGivesWayToPointerTools)
{
    store->setBool("cursorHalo", true);
    auto fx = make();
    // Unlike clicks, the halo needs the timer from the start, since the pointer is read through a
    // callback and sends no event when it moves.
    EXPECT_TRUE(fx->timerRunning());
    fx->tick();
    PresenterPanel* panel = primaryPanel(*fx);
    ASSERT_NE(panel, nullptr);
    // Panel coordinates start at the screen's corner, so this comes to (300, 200) whatever the
    // screen's position on the desktop.
    const QPoint local = pointer - panel->geometry().topLeft();
    EXPECT_EQ(panel->halo(), QPointF(local));
    const QImage picture = panel->picture();
    savePicture(picture.copy(QRect(local - QPoint(40, 40), QSize(80, 80))), "halo.png");
    // The ring is there, around the pointer and not beyond it.
    EXPECT_GT(
        near(picture.copy(QRect(local - QPoint(25, 25), QSize(50, 50))), PresenterEffects::violet),
        50);
    // This square starts 30 to the right of and below the pointer, outside the 50 x 50 square
    // checked above, so a single violet pixel here means the ring is drawn too large or in the
    // wrong place.
    EXPECT_EQ(
        near(picture.copy(QRect(local + QPoint(30, 30), QSize(40, 40))), PresenterEffects::violet),
        0);

    struct Case
    {
        Tool tool;
        bool drawMode;
        bool halo;
    };
    // The halo gives way only when draw mode and a pointer tool come together: the pen keeps it in
    // draw mode, and the laser keeps it outside draw mode. The last row also shows that a hidden
    // halo comes back.
    const std::vector<Case> cases = {{Tool::pen, true, true},
                                     {Tool::laser, true, false},
                                     {Tool::spotlight, true, false},
                                     {Tool::magnifier, true, false},
                                     {Tool::laser, false, true}};
    for (const Case& c : cases) {
        tool = c.tool;
        drawMode = c.drawMode;
        // The tool and the mode are looked at again on a tick, so the change shows only after this
        // call.
        fx->tick();
        EXPECT_EQ(panel->halo().has_value(), c.halo) << static_cast<int>(c.tool);
    }
}

TEST_F(PresenterEffectsFixture, RipplesAreVioletLeftCyanRightAndNoneInDrawMode)
{
    store->setBool("showClicks", true);
    auto fx = make();
    PresenterPanel* panel = primaryPanel(*fx);
    ASSERT_NE(panel, nullptr);
    const QPoint local = pointer - panel->geometry().topLeft();

    // Other buttons leave no ripple, which also shows that the next press alone accounts for the
    // one counted.
    input.send({GlobalInput::Event::Kind::otherDown});
    EXPECT_TRUE(panel->ripples().empty());
    input.send({GlobalInput::Event::Kind::leftDown});
    ASSERT_EQ(panel->ripples().size(), 1U);
    EXPECT_EQ(panel->ripples()[0].colour, PresenterEffects::violet);
    EXPECT_TRUE(fx->timerRunning());
    clock.advance(0.1);
    fx->tick();
    const QImage early = panel->picture().copy(QRect(local - QPoint(40, 40), QSize(80, 80)));
    savePicture(early, "ripple-left.png");
    EXPECT_GT(near(early, PresenterEffects::violet), 50);

    // Gone after 0.45 s, and the timer with it.
    clock.advance(0.4);
    fx->tick();
    EXPECT_TRUE(panel->ripples().empty());
    EXPECT_FALSE(fx->timerRunning());

    input.send({GlobalInput::Event::Kind::rightDown});
    ASSERT_EQ(panel->ripples().size(), 1U);
    EXPECT_EQ(panel->ripples()[0].colour, PresenterEffects::cyan);
    clock.advance(0.1);
    fx->tick();
    savePicture(panel->picture().copy(QRect(local - QPoint(40, 40), QSize(80, 80))),
                "ripple-right.png");

    // Lets the cyan ripple run out first; otherwise it would still be in the list and the check
    // for draw mode could not tell an old ripple from a new one.
    clock.advance(1);
    fx->tick();
    drawMode = true;
    input.send({GlobalInput::Event::Kind::leftDown});
    EXPECT_TRUE(panel->ripples().empty());
}

TEST_F(PresenterEffectsFixture, KeyBubbleCountsRepeatsHoldsAndFades)
{
    store->setBool("showKeys", true);
    auto fx = make();
    PresenterPanel* panel = primaryPanel(*fx);
    ASSERT_NE(panel, nullptr);

    // Plain typing has no description, so it must not bring up the bubble: what a presenter types
    // stays off the screen.
    key('a');
    EXPECT_EQ(panel->bubbleOpacity(), 0);
    key('c', ctrlKey);
    EXPECT_EQ(panel->bubbleText(), QStringLiteral("Ctrl+C"));
    key('c', ctrlKey);
    key('c', ctrlKey);
    // Three equal presses with no time between them share one bubble, and the count is added after
    // two spaces.
    EXPECT_EQ(panel->bubbleText(), QStringLiteral("Ctrl+C  \u00d73"));
    // Centred, 90 points above the screen's bottom.
    const QRectF bubble = panel->bubbleRect();
    EXPECT_NEAR(bubble.center().x(), panel->width() / 2.0, 0.5);
    EXPECT_NEAR(bubble.bottom(), panel->height() - 90, 0.5);
    // The margin of 10 takes in the bubble's whole edge, rounded outwards to full pixels.
    const QImage picture = panel->picture().copy(bubble.toAlignedRect().adjusted(-10, -10, 10, 10));
    savePicture(picture, "key-bubble.png");
    EXPECT_GT(near(picture, QColor(255, 255, 255)), 30); // the text
    EXPECT_GT(near(picture, QColor(10, 10, 10)), 500);   // the dark body

    // Fully shown for 1.6 s, then about 17 ticks of fading.
    clock.advance(1.59);
    fx->tick();
    EXPECT_EQ(panel->bubbleOpacity(), 1);
    // 1.59 + 0.02 = 1.61 s, just past the full display time, so the next tick is the first to
    // fade.
    clock.advance(0.02);
    int ticks = 0;
    // The clock stands still in this loop, so the fade advances by tick() calls and not by time.
    // The limit of 100 turns a bubble that never fades into a failed check instead of an endless
    // loop.
    while (panel->bubbleOpacity() > 0 && ticks < 100) {
        fx->tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 17);
    EXPECT_FALSE(fx->timerRunning());

    // After the fade the count starts again.
    key('c', ctrlKey);
    EXPECT_EQ(panel->bubbleText(), QStringLiteral("Ctrl+C"));
    EXPECT_TRUE(fx->timerRunning());

    store->setBool("showKeys", false);
    fx->apply();
    EXPECT_FALSE(fx->watchingKeys());
    EXPECT_TRUE(fx->panels().empty());
}

TEST_F(PresenterEffectsFixture, KeyWatchIsRenewedOnceThePermissionComes)
{
    trusted = false;
    store->setBool("showKeys", true);
    auto fx = make();
    EXPECT_TRUE(fx->keysWaitingForPermission());
    // The watch is registered even without the permission; what is missing is only a renewal once
    // it is granted.
    ASSERT_EQ(input.handlers.size(), 1U);
    // Holding the first handler keeps its memory in use, so the renewed one cannot get the same
    // address and the comparison at the end is meaningful.
    const auto first = input.handlers.front();
    EXPECT_TRUE(fx->timerRunning());
    fx->tick();
    trusted = true;
    clock.advance(1);
    fx->tick(); // within 2 s of the last look: still waiting
    EXPECT_TRUE(fx->keysWaitingForPermission());
    // Now 2.5 s since the first tick, so the permission is looked at again.
    clock.advance(1.5);
    fx->tick();
    EXPECT_FALSE(fx->keysWaitingForPermission());
    // Still exactly one handler: the old watch has ended and a new one took its place. Two would
    // report each key press twice.
    ASSERT_EQ(input.handlers.size(), 1U);
    EXPECT_NE(input.handlers.front(), first);
}
