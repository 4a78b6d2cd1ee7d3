/*
 * Drives real QWidgets through the helpers that stack, mark and shape floating X11 windows, then
 * reads back what each helper recorded. Stacking is kept per WindowLevels object, and a widget
 * enters it through setLevel; later show, raise and destruction of that widget change the order
 * without another registration. The window marks and the shared levels belong to the process
 * rather than to one test, so checks on them either filter to the test's own ids or ask about one
 * widget.
 */
#include "Platform/X11/WindowLevels.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/RecordedWindows.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace zevrin;

namespace {

// Calling winId() creates the native window if the widget has none yet, so this also works on
// widgets that were never shown. X11 window ids fit in 32 bits, which makes the narrowing from
// Qt's wider WId lossless.
std::uint32_t idOf(QWidget& w)
{
    return static_cast<std::uint32_t>(w.winId());
}

} // namespace

TEST(WindowLevels, OrdersByLevelThenByLastShownOrRaised)
{
    // The test never advances this clock, so the order within a level has to come from the
    // sequence of calls and not from elapsed time.
    ManualClock clock;
    WindowLevels levels(clock);
    QWidget toast, panel, bar, otherPanel;
    levels.setLevel(&toast, 33);
    levels.setLevel(&panel, 25);
    levels.setLevel(&bar, 26);
    levels.setLevel(&otherPanel, 25);
    // The list runs bottom to top. Both panels are at 25, so the one registered later lies above
    // the other, while toast at 33 ends last although it was registered first.
    EXPECT_EQ(levels.stackingOrder(), (std::vector<QWidget*>{&panel, &otherPanel, &bar, &toast}));

    // Showing orders a window to the front of its own level, never above a higher level.
    panel.show();
    EXPECT_EQ(levels.stackingOrder(), (std::vector<QWidget*>{&otherPanel, &panel, &bar, &toast}));
    levels.raise(&otherPanel);
    EXPECT_EQ(levels.stackingOrder(), (std::vector<QWidget*>{&panel, &otherPanel, &bar, &toast}));

    // A new level puts the window on top of that level.
    levels.setLevel(&toast, 25);
    EXPECT_EQ(levels.level(&toast), 25);
    // At 33 toast was above bar. At 25 it drops below bar at 26, but lands above the two panels
    // already there.
    EXPECT_EQ(levels.stackingOrder(), (std::vector<QWidget*>{&panel, &otherPanel, &toast, &bar}));
}

TEST(WindowLevels, RestacksOnlyVisibleFloatingWindowsBottomToTop)
{
    ManualClock clock;
    WindowLevels levels(clock);
    QWidget tip, panel, hidden, ordinary;
    levels.setLevel(&tip, 28);
    levels.setLevel(&panel, 25);
    levels.setLevel(&hidden, 30);
    // This window is shown too, yet its id must not appear in the restack: the normal level is
    // left to the window manager.
    levels.setLevel(&ordinary, WindowLevels::normal);
    ordinary.show();
    tip.show();
    panel.show();
    // No restack() call comes before this, so show() itself has to trigger one. Tip was shown
    // first but is at 28, so panel at 25 still precedes it.
    EXPECT_EQ(levels.lastRestack(), (std::vector<std::uint32_t>{idOf(panel), idOf(tip)}));
    tip.hide();
    levels.restack();
    EXPECT_EQ(levels.lastRestack(), (std::vector<std::uint32_t>{idOf(panel)}));
}

TEST(WindowLevels, ForgetsDestroyedAndRemovedWindows)
{
    ManualClock clock;
    WindowLevels levels(clock);
    auto gone = std::make_unique<QWidget>();
    QWidget kept, removed;
    levels.setLevel(gone.get(), 27);
    levels.setLevel(&kept, 26);
    levels.setLevel(&removed, 25);
    // Destroying the widget is the whole notice given here; its entry has to go without a call to
    // remove().
    gone.reset();
    levels.remove(&removed);
    EXPECT_EQ(levels.stackingOrder(), (std::vector<QWidget*>{&kept}));
    EXPECT_EQ(levels.level(&removed), std::nullopt);
    EXPECT_EQ(levels.level(nullptr), std::nullopt);
    removed.show(); // no longer followed
    EXPECT_EQ(levels.stackingOrder(), (std::vector<QWidget*>{&kept}));
}

TEST(RecordedWindows, MarksWindowsByIdentifierAndSharingType)
{
    EXPECT_EQ(RecordedWindows::identifier, QStringLiteral("net.zevrin.recorded"));

    QWidget panel, toolbar, plain, neverCreated;
    RecordedWindows::setWindowIdentifier(&panel, RecordedWindows::identifier);
    // Its id is deliberately not asked for below, since winId() would create the native window.
    RecordedWindows::setWindowIdentifier(&neverCreated, RecordedWindows::identifier);
    RecordedWindows::setSharingType(&toolbar, SharingType::none);
    EXPECT_EQ(RecordedWindows::sharingType(&plain), SharingType::readOnly);
    EXPECT_EQ(RecordedWindows::sharingType(&toolbar), SharingType::none);
    EXPECT_EQ(RecordedWindows::windowIdentifier(&plain), QString());

    // Among this test's windows; windows an earlier test left open (shared panels) count too.
    const auto p = idOf(panel), t = idOf(toolbar), q = idOf(plain);
    // Results follow the fixed order p, t, q whatever the order of ids, so the comparisons test
    // membership and not stacking.
    const auto mine = [&](const std::vector<std::uint32_t>& ids) {
        std::vector<std::uint32_t> found;
        for (auto id : {p, t, q}) {
            if (std::find(ids.begin(), ids.end(), id) != ids.end())
                found.push_back(id);
        }
        return found;
    };
    EXPECT_EQ(mine(RecordedWindows::recordedWindowIds()), std::vector<std::uint32_t>{p});
    EXPECT_EQ(mine(RecordedWindows::unsharedWindowIds()), std::vector<std::uint32_t>{t});
    EXPECT_EQ(mine(RecordedWindows::ownWindowIds()), (std::vector<std::uint32_t>{p, t, q}));

    RecordedWindows::setSharingType(&toolbar, SharingType::readOnly);
    EXPECT_TRUE(mine(RecordedWindows::unsharedWindowIds()).empty());
}

TEST(FloatingWindow, MakesAnOverrideRedirectTranslucentWindowAtALevel)
{
    QWidget w;
    FloatingWindow::make(&w, 26);
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(w.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(WindowLevels::shared().level(&w), 26);

    // Three states are told apart: no region set, a set but empty region, and a set region with an
    // area. An empty QRegion must therefore not be read back as nullopt.
    EXPECT_EQ(FloatingWindow::inputRegion(&w), std::nullopt);
    FloatingWindow::setInputRegion(&w, QRegion());
    EXPECT_EQ(FloatingWindow::inputRegion(&w), QRegion());
    FloatingWindow::setInputRegion(&w, QRegion(0, 0, 10, 10));
    EXPECT_EQ(FloatingWindow::inputRegion(&w), QRegion(0, 0, 10, 10));
    FloatingWindow::resetInputRegion(&w);
    EXPECT_EQ(FloatingWindow::inputRegion(&w), std::nullopt);
}
