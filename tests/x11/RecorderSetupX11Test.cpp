// The recording setup on the real display: the windows it offers, read from the window
// manager's list, and the area moved and resized by a real drag on the overlay, with and
// without a compositor.

#include "Platform/Settings/UserDefaults.h"
#include "Recorder/PickableWindow.h"
#include "Recorder/RecorderSetup.h"

#include "ForeignClient.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/X11/KeyboardFocus.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/WindowLevels.h"
#include "X11TestSupport.h"
#include "app/FakeChooserDevices.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

// Inside the namespace rather than with a using-directive, which would reach the files built in
// the same batch.
namespace zevrin::test {

namespace {

std::vector<std::uint32_t> pickedAmong(const std::vector<std::uint32_t>& ours)
{
    std::vector<std::uint32_t> ids;
    for (const PickableWindow& w : PickableWindow::all()) {
        if (std::find(ours.begin(), ours.end(), w.id) != ours.end())
            ids.push_back(w.id);
    }
    return ids;
}

// A drag from one point to another in Qt's global coordinates, in small steps.
void dragFromTo(QPoint from, QPoint to)
{
    std::vector<QPoint> points;
    for (int i = 0; i <= 10; ++i)
        points.push_back(from + (to - from) * i / 10);
    dragThrough(points);
    syncWithServer();
}

} // namespace

TEST(RecorderChooser, TheCardTakesTheKeyboardForEscAndGivesItBack)
{
    ForeignWindow editor(QRect(20, 20, 200, 100), qRgb(200, 200, 200));
    editor.map();
    ASSERT_TRUE(waitFor([&] { return stackPosition(editor.id()) >= 0; }));
    editor.focus();
    ASSERT_TRUE(waitFor([&] { return KeyboardFocus::current() == editor.id(); }));

    zevrin::testing::FakeChooserDevices devices;

    QTemporaryDir settingsDir;

    zevrin::UserDefaults settings(settingsDir.filePath("settings.json"), zevrin::Clock::system());
    RecorderChooser chooser(devices, settings, WindowLevels::shared());
    int cancels = 0;
    RecorderChooser::Events events;
    events.cancel = [&] { ++cancels; };
    chooser.show(QGuiApplication::primaryScreen(), RecorderChoice{}, {}, events);
    QWidget* panel = chooser.panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    const auto id = static_cast<std::uint32_t>(panel->winId());
    ASSERT_TRUE(waitFor([&] { return KeyboardFocus::current() == id; }));
    fakeKey(0xff1b); // Escape
    EXPECT_TRUE(waitFor([&] { return cancels == 1; }));
    EXPECT_EQ(editor.keyPresses(), 0);

    chooser.close();
    EXPECT_TRUE(waitFor([&] { return KeyboardFocus::current() == editor.id(); }))
        << "focus on " << KeyboardFocus::current();
}

TEST(PickableWindow, AllListsOnlyRecordableWindowsOfOtherProgramsFrontToBack)
{
    ForeignClient other;
    ForeignClient::Options plain;
    plain.title = "Plain";
    const std::uint32_t back = other.create(100, 100, 300, 200, plain);
    ForeignClient::Options tinyOptions;
    const std::uint32_t tiny = other.create(500, 100, 70, 200, tinyOptions);
    ForeignClient::Options ownOptions;
    ownOptions.pid = std::uint32_t(::getpid());
    const std::uint32_t own = other.create(600, 100, 300, 200, ownOptions);
    ForeignClient::Options clearOptions;
    clearOptions.opacity = 0x00FFFFFFu; // below 5 %
    const std::uint32_t clear = other.create(700, 300, 300, 200, clearOptions);
    ForeignClient::Options dockOptions;
    dockOptions.type = "_NET_WM_WINDOW_TYPE_DOCK";
    const std::uint32_t dock = other.create(0, 0, 1920, 40, dockOptions);
    const std::uint32_t front = other.create(150, 150, 300, 200, plain);
    const std::vector<std::uint32_t> ours = {back, tiny, own, clear, dock, front};

    // The window manager stacks a new window a moment after it maps it: wait for the order to
    // settle, not just for both windows to be listed.
    std::vector<std::uint32_t> listed;
    const std::vector<std::uint32_t> expected = {front, back};
    EXPECT_TRUE(waitFor([&] {
        listed = pickedAmong(ours);
        return listed == expected;
    }));
    EXPECT_EQ(listed, expected);

    // The window manager places the window where it likes, frame included; in global points
    // it lies on the screen.
    const Rect screen = ScreenSpace::frame(QGuiApplication::primaryScreen());
    for (const PickableWindow& w : PickableWindow::all()) {
        if (w.id != back)
            continue;
        EXPECT_GE(w.frame.width(), 300);
        EXPECT_GE(w.frame.height(), 200);
        EXPECT_TRUE(screen.contains(w.frame));
        EXPECT_EQ(w.title, "Plain");
        EXPECT_EQ(w.pid, 4242);
        const RecordingTarget target = w.target(nullptr);
        EXPECT_EQ(target.screen, QGuiApplication::primaryScreen());
        EXPECT_EQ(target.window, back);
    }
}

TEST(SetupOverlay, RealDragMovesAndResizesTheAreaWithinItsLimits)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const ScreenSpace space = ScreenSpace::current();
    const Rect frame = ScreenSpace::frame(screen);
    const Rect start(frame.minX() + 400, frame.minY() + 300, 400, 300);
    // A bright window of another program beside the area, to see the dim over it.
    ForeignWindow beside(QRect(20, 20, 200, 200), qRgb(200, 220, 240),
                         ForeignWindow::Managed::overrideRedirect);
    beside.map();
    ASSERT_TRUE(waitFor([&] { return screenPixel(QPoint(100, 100)) == QColor(200, 220, 240); }));
    SetupOverlay overlay(SetupOverlay::Kind::region, screen, start, {}, WindowLevels::shared(),
                         ScreenGrabber::shared());
    overlay.show();
    ASSERT_TRUE(waitFor(
        [&] { return !overlay.panels().empty() && overlay.panels().front()->isVisible(); }));
    syncWithServer();
    EXPECT_EQ(overlay.panels().front()->showsStill(), !testDesktopHasCompositor());
    // Dimmed, never black: translucent with a compositor, a dimmed still of the screen without.
    const auto dimmedTo = [](int channel) { return int(channel * (1 - SetupView::dimAlpha)); };
    EXPECT_TRUE(waitFor([&] {
        const QColor c = screenPixel(QPoint(100, 100));
        return std::abs(c.red() - dimmedTo(200)) <= 4 && std::abs(c.blue() - dimmedTo(240)) <= 4;
    })) << screenPixel(QPoint(100, 100)).name().toStdString();
    const auto qt = [&](Point p) { return space.toQt(p).toPoint(); };

    // Move by the inside: 100 right, 50 up.
    dragFromTo(qt(start.center()), qt(start.center() + Point{100, 50}));
    ASSERT_TRUE(waitFor([&] { return overlay.region() == start.offsetBy(100, 50); }))
        << overlay.region().minX() << " " << overlay.region().minY();

    // Move far past the left edge: the area stops at the screen.
    const Rect moved = overlay.region();
    dragFromTo(qt(moved.center()), qt(Point{moved.midX() - 2000, moved.midY()}));
    ASSERT_TRUE(waitFor([&] { return overlay.region().minX() == frame.minX(); }));
    EXPECT_EQ(overlay.region().size, start.size);

    // Resize by the bottom-right handle up and left past the smallest size.
    const Rect before = overlay.region();
    const Point corner{before.maxX(), before.minY()};
    dragFromTo(qt(corner), qt(Point{before.minX() + 20, before.maxY() - 10}));
    ASSERT_TRUE(waitFor([&] {
        return overlay.region() == Rect(before.minX(), before.maxY() - SetupDrag::minHeight,
                                        SetupDrag::minWidth, SetupDrag::minHeight);
    })) << overlay.region().width()
        << " × " << overlay.region().height();
    overlay.close();
}

} // namespace zevrin::test
