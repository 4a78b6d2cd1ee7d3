// Scroll following on a real X display: ink drawn on a line of another program's page stays on
// that line when the program scrolls its content, at scale 1 and on a desktop scaled by 1.5,
// and stays shown when the page's window comes back from being minimised.

#include "StickyInk/StickyInk.h"

#include "DesktopServices.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "X11TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace zevrin;
using namespace zevrin::test;

namespace {

constexpr int lineHeight = 20; // as the page program draws its lines

// The page program (tests/clients/ScrollClient.cpp): another process, as sticky ink leaves
// out windows of its own.
class ScrollingPage
{
public:
    explicit ScrollingPage(QRect geometry)
    {
        process_.start(QStringLiteral(ZEVRIN_SCROLL_CLIENT),
                       {QString::number(geometry.x()), QString::number(geometry.y()),
                        QString::number(geometry.width()), QString::number(geometry.height())});
        if (process_.waitForStarted() && waitFor([this] { return process_.canReadLine(); }))
            id_ = process_.readLine().trimmed().toUInt();
    }
    ~ScrollingPage()
    {
        process_.write("quit\n");
        if (!process_.waitForFinished(2000))
            process_.kill();
    }
    ScrollingPage(const ScrollingPage&) = delete;
    ScrollingPage& operator=(const ScrollingPage&) = delete;

    std::uint32_t id() const { return id_; }
    void scroll(int pixels)
    {
        process_.write(QByteArray("scroll ") + QByteArray::number(pixels) + '\n');
    }
    // The page program's other commands: away, back, hold, paint.
    void tell(const char* command) { process_.write(QByteArray(command) + '\n'); }

    // The page's top-left corner on the screen, wherever the window manager put its frame.
    QPoint origin() const
    {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        QPoint at;
        if (auto* reply = xcb_translate_coordinates_reply(
                c, xcb_translate_coordinates(c, id_, root, 0, 0), nullptr)) {
            at = QPoint(reply->dst_x, reply->dst_y);
            std::free(reply);
        }
        xcb_disconnect(c);
        return at;
    }

private:
    QProcess process_;
    std::uint32_t id_ = 0;
};

// The page, the overlay and a stroke underlining one line of the page, anchored to the page's
// window with the content around it learnt. Positions on the page are the server's device
// pixels; the stroke is drawn in points, device pixels divided by the screen's ratio.
class UnderlinedPage
{
public:
    static constexpr int line = 8;

    UnderlinedPage()
        : overlay(OverlayManager::Creation::withPanels, desktop.services()),
          sticky(StickyInk::install(overlay)), page(QRect(200, 200, 500, 400))
    {
    }

    void underline()
    {
        ASSERT_TRUE(sticky.isTracking());
        ASSERT_NE(page.id(), 0U);
        ASSERT_TRUE(syncWithServer());
        const double k = ratio();
        for (InkCanvasView* c : overlay.canvases()) {
            if (c->window()->geometry().contains(QPoint(int(300 / k), int(300 / k))))
                canvas = c;
        }
        ASSERT_TRUE(canvas);
        const QPoint panel = canvas->window()->geometry().topLeft();

        // Wait for the window manager to have framed and placed the page.
        QPoint top;
        ASSERT_TRUE(waitFor([&] {
            const QPoint before = top;
            top = page.origin();
            return !top.isNull() && top == before;
        }));

        // Underline the eighth line of the page, just below its text.
        const double y = (top.y() + line * lineHeight + lineHeight - 3) / k - panel.y();
        stroke = std::make_shared<InkStroke>(RGBA(1, 0, 0, 1), 3, StrokeKind::pen, false);
        stroke->append({{(top.x() + 40.0) / k - panel.x(), y}, 1}, 0);
        stroke->append({{(top.x() + 300.0) / k - panel.x(), y}, 1}, 0);
        ASSERT_TRUE(waitFor([&] {
            if (!canvas->content().contains(stroke))
                canvas->add(stroke);
            const auto anchor = sticky.anchorOf(stroke);
            if (anchor && !anchor->isAnchored())
                sticky.placed({stroke});
            return anchor && anchor->window.id == page.id();
        }));
        // Scroll following needs the page's content first: a settled capture with the stroke
        // on it.
        ASSERT_TRUE(waitFor([&] { return sticky.anchorOf(stroke)->sig.has_value(); }));
        drawn = stroke->pointBounds();
    }

    static double ratio()
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->devicePixelRatio() : 1.0;
    }

    StickyInk::Anchor anchor() const { return *sticky.anchorOf(stroke); }

    // Whether the stroke lies `lines` lines of the page above where it was drawn.
    bool movedUpBy(int lines) const
    {
        const Rect now = stroke->pointBounds();
        const Rect expected = drawn.offsetBy(0, -lines * lineHeight / ratio());
        return std::abs(now.minX() - expected.minX()) < 1e-6 &&
               std::abs(now.minY() - expected.minY()) < 1e-6 &&
               std::abs(now.maxY() - expected.maxY()) < 1e-6;
    }

    DesktopServices desktop;
    OverlayManager overlay;
    StickyInk& sticky;
    ScrollingPage page;
    InkCanvasView* canvas = nullptr;
    std::shared_ptr<InkStroke> stroke;
    Rect drawn;
};

void scrollThreeLinesAndFollow(UnderlinedPage& p)
{
    p.page.scroll(3 * lineHeight);
    ASSERT_TRUE(waitFor([&] { return p.stroke->pointBounds().minY() < p.drawn.minY(); }, 1000))
        << "the ink did not move within 1 s of the scroll";
    // Once the page has settled the ink sits on its line again, three lines up.
    ASSERT_TRUE(waitFor([&] { return p.movedUpBy(3) && !p.anchor().unsure; }))
        << "the ink is at " << p.stroke->pointBounds().minY() << ", drawn at " << p.drawn.minY();
    EXPECT_FALSE(p.anchor().lost);
    EXPECT_FALSE(p.anchor().parked);
}

TEST(ScrollFollowX11, InkOnALineMovesWithThePageAndStaysOnItsLine)
{
    UnderlinedPage p;
    ASSERT_NO_FATAL_FAILURE(p.underline());
    scrollThreeLinesAndFollow(p);
}

// Qt reads its scale when the application starts, so the scaled run is this test in a process
// of its own, started with the desktop scaled by 1.5 (as Xft.dpi 144 scales it).
TEST(ScrollFollowX11, InkStaysOnItsLineOnADesktopScaledByOneAndAHalf)
{
    const char* const scaledRun = "ZEVRIN_TEST_SCALED_RUN";
    if (qEnvironmentVariableIsEmpty(scaledRun)) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(scaledRun, "1");
        environment.insert("QT_SCALE_FACTOR", "1.5");
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=ScrollFollowX11."
                                  "InkStaysOnItsLineOnADesktopScaledByOneAndAHalf")});
        ASSERT_TRUE(run.waitForFinished(240'000));
        const QByteArray output = run.readAll();
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0) << output.constData();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
        return;
    }
    ASSERT_EQ(UnderlinedPage::ratio(), 1.5);
    UnderlinedPage p;
    ASSERT_NO_FATAL_FAILURE(p.underline());
    scrollThreeLinesAndFollow(p);
}

// A window that comes back from another desktop (or is restored) shows only its background until
// its program has painted it again; that blank picture is no change of the page, so the ink must
// not be taken as lost and blink.
TEST(ScrollFollowX11, InkStaysShownWhenItsWindowComesBackFromAnotherDesktop)
{
    UnderlinedPage p;
    ASSERT_NO_FATAL_FAILURE(p.underline());

    p.page.tell("hold");
    p.page.tell("away");
    ASSERT_TRUE(waitFor([&] { return p.anchor().parked; }))
        << "the page on another desktop kept its ink";

    bool everLost = false;
    const auto watchLost = [&] {
        everLost = everLost || p.anchor().lost;
        return everLost;
    };
    p.page.tell("back");
    ASSERT_TRUE(waitFor([&] { return watchLost() || !p.anchor().parked; }));
    // The program paints the page only now, well after the server showed the window.
    p.page.tell("paint");
    // A scroll after that is followed, with no loss of the ink on the way.
    p.page.scroll(lineHeight);
    ASSERT_TRUE(waitFor([&] { return watchLost() || (p.movedUpBy(1) && !p.anchor().unsure); }))
        << "the ink is at " << p.stroke->pointBounds().minY() << ", drawn at " << p.drawn.minY()
        << ", unsure " << p.anchor().unsure << ", parked " << p.anchor().parked;
    EXPECT_FALSE(everLost) << "the ink was hidden as lost when its window came back";
    EXPECT_TRUE(p.movedUpBy(1));
    EXPECT_FALSE(p.anchor().parked);
}

} // namespace
