// Sticky ink on a real X display with a window manager: ink drawn over another program's window
// follows the window when that program moves it, and hides while the window is unmapped.

#include "StickyInk/StickyInk.h"

#include "DesktopServices.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "X11TestSupport.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <memory>

using namespace zevrin;
using namespace zevrin::test;

namespace {

// What the other program does to its window, from a connection of its own.
class OtherProgram
{
public:
    OtherProgram() : c_(xcb_connect(nullptr, nullptr)) {}
    ~OtherProgram() { xcb_disconnect(c_); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    void move(std::uint32_t window, int x, int y)
    {
        const std::uint32_t values[] = {static_cast<std::uint32_t>(x),
                                        static_cast<std::uint32_t>(y)};
        xcb_configure_window(c_, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        xcb_flush(c_);
    }
    void unmap(std::uint32_t window)
    {
        xcb_unmap_window(c_, window);
        xcb_flush(c_);
    }
    void map(std::uint32_t window)
    {
        xcb_map_window(c_, window);
        xcb_flush(c_);
    }

private:
    xcb_connection_t* c_;
};

// A window of another process: the engine leaves out windows of its own process, as they can
// only be ours. xmessage sets no _NET_WM_PID, so its window is found by its instance name.
class OtherProcessWindow
{
public:
    explicit OtherProcessWindow(QRect geometry, const QString& name = QStringLiteral("xmessage"))
    {
        process_.start(QStringLiteral("xmessage"),
                       {QStringLiteral("-geometry"),
                        QStringLiteral("%1x%2+%3+%4")
                            .arg(geometry.width())
                            .arg(geometry.height())
                            .arg(geometry.x())
                            .arg(geometry.y()),
                        QStringLiteral("-name"), name, QStringLiteral("Sticky ink")});
        process_.waitForStarted();
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--sync"),
                      QStringLiteral("--classname"), QStringLiteral("xmessage")});
        search.waitForFinished(10000);
        const QList<QByteArray> ids = search.readAllStandardOutput().split('\n');
        id_ = ids.isEmpty() ? 0 : ids.front().trimmed().toUInt();
    }
    ~OtherProcessWindow()
    {
        process_.kill();
        process_.waitForFinished(2000);
    }
    OtherProcessWindow(const OtherProcessWindow&) = delete;
    OtherProcessWindow& operator=(const OtherProcessWindow&) = delete;

    std::uint32_t id() const { return id_; }

private:
    QProcess process_;
    std::uint32_t id_ = 0;
};

InkCanvasView* canvasAtOrigin(const OverlayManager& overlay)
{
    for (InkCanvasView* canvas : overlay.canvases()) {
        if (canvas->window()->geometry().contains(QPoint(300, 300)))
            return canvas;
    }
    return nullptr;
}

TEST(StickyInkX11, InkFollowsItsWindowAndHidesWhileItIsUnmappedCoveredOrMinimised)
{
    test::DesktopServices desktop;
    OverlayManager overlay(OverlayManager::Creation::withPanels, desktop.services());
    StickyInk& sticky = StickyInk::install(overlay);
    ASSERT_EQ(overlay.sticky(), &sticky);
    ASSERT_TRUE(sticky.isTracking());

    OtherProcessWindow window(QRect(200, 200, 400, 300));
    ASSERT_NE(window.id(), 0U);
    OtherProgram program;
    InkCanvasView* canvas = canvasAtOrigin(overlay);
    ASSERT_TRUE(canvas);
    const QPoint panel = canvas->window()->geometry().topLeft();

    // A stroke over the middle of the window, in the canvas's points.
    auto stroke = std::make_shared<InkStroke>(RGBA(1, 0, 0, 1), 6, StrokeKind::pen, false);
    stroke->append({{350.0 - panel.x(), 330.0 - panel.y()}, 1}, 0);
    stroke->append({{450.0 - panel.x(), 380.0 - panel.y()}, 1}, 0);
    const Rect drawn = stroke->pointBounds();

    // Anchoring waits for the window manager to have taken the window on.
    ASSERT_TRUE(waitFor([&] {
        if (!canvas->content().contains(stroke))
            canvas->add(stroke);
        const auto anchor = sticky.anchorOf(stroke);
        if (anchor && !anchor->isAnchored())
            sticky.placed({stroke}); // listed too late: try again
        return anchor && anchor->window.id != 0;
    }));
    const Point origin = sticky.anchorOf(stroke)->origin;

    // The program moves its window 120 pixels right and 60 down (its frame follows).
    program.move(window.id(), 320, 260);
    ASSERT_TRUE(waitFor([&] { return sticky.anchorOf(stroke)->origin != origin; }));
    const Point moved = sticky.anchorOf(stroke)->origin;
    const double dx = moved.x - origin.x;
    const double dy = moved.y - origin.y;
    EXPECT_EQ(dx, 120);
    EXPECT_EQ(dy, 60);
    EXPECT_EQ(stroke->pointBounds(), drawn.offsetBy(dx, dy));

    // Unmapped: hidden (parked far off the display); mapped again: back in place.
    program.unmap(window.id());
    ASSERT_TRUE(waitFor([&] { return sticky.anchorOf(stroke)->parked; }));
    EXPECT_EQ(stroke->pointBounds().minX(), drawn.minX() + dx + StickyInk::parkDistance);
    EXPECT_EQ(sticky.parkOffset(stroke), (Point{StickyInk::parkDistance, StickyInk::parkDistance}));
    program.map(window.id());
    ASSERT_TRUE(waitFor([&] { return !sticky.anchorOf(stroke)->parked; }));
    EXPECT_FALSE(sticky.closedWindows().isDead(sticky.anchorOf(stroke)->window));
    EXPECT_EQ(stroke->pointBounds().minX(),
              sticky.anchorOf(stroke)->origin.x - origin.x + drawn.minX());

    // Covered by another program's window: hidden; uncovered: back.
    {
        OtherProcessWindow cover(QRect(250, 250, 500, 400), QStringLiteral("cover"));
        ASSERT_NE(cover.id(), 0U);
        ASSERT_TRUE(waitFor([&] { return sticky.anchorOf(stroke)->parked; }));
    }
    ASSERT_TRUE(waitFor([&] { return !sticky.anchorOf(stroke)->parked; }));

    // Minimised: hidden; restored: back.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowminimize"), QString::number(window.id())});
    ASSERT_TRUE(waitFor([&] { return sticky.anchorOf(stroke)->parked; }));
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowactivate"), QString::number(window.id())});
    ASSERT_TRUE(waitFor([&] { return !sticky.anchorOf(stroke)->parked; }));
}

} // namespace
