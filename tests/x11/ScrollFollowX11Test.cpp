// Scroll following on a real X display: ink drawn on a line of another program's page stays on
// that line when the program scrolls its content.

#include "StickyInk/StickyInk.h"

#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "X11TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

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

TEST(ScrollFollowX11, InkOnALineMovesWithThePageAndStaysOnItsLine)
{
    OverlayManager overlay(OverlayManager::Creation::withPanels);
    StickyInk& sticky = StickyInk::install(overlay);
    ASSERT_TRUE(sticky.isTracking());

    ScrollingPage page(QRect(200, 200, 500, 400));
    ASSERT_NE(page.id(), 0U);
    ASSERT_TRUE(syncWithServer());
    InkCanvasView* canvas = nullptr;
    for (InkCanvasView* c : overlay.canvases()) {
        if (c->window()->geometry().contains(QPoint(300, 300)))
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
    const int line = 8;
    const double y = top.y() + line * lineHeight + lineHeight - 3 - panel.y();
    auto stroke = std::make_shared<InkStroke>(RGBA(1, 0, 0, 1), 3, StrokeKind::pen, false);
    stroke->append({{top.x() + 40.0 - panel.x(), y}, 1}, 0);
    stroke->append({{top.x() + 300.0 - panel.x(), y}, 1}, 0);
    ASSERT_TRUE(waitFor([&] {
        if (!canvas->content().contains(stroke))
            canvas->add(stroke);
        const auto anchor = sticky.anchorOf(stroke);
        if (anchor && !anchor->isAnchored())
            sticky.placed({stroke});
        return anchor && anchor->window.id == page.id();
    }));
    // Scroll following needs the page's content first: a settled capture with the stroke on it.
    ASSERT_TRUE(waitFor([&] { return sticky.anchorOf(stroke)->sig.has_value(); }));
    const Rect drawn = stroke->pointBounds();

    page.scroll(3 * lineHeight);
    ASSERT_TRUE(waitFor([&] { return stroke->pointBounds().minY() < drawn.minY(); }, 1000))
        << "the ink did not move within 1 s of the scroll";
    // Once the page has settled the ink sits on its line again, three lines up.
    ASSERT_TRUE(waitFor([&] {
        return stroke->pointBounds() == drawn.offsetBy(0, -3 * lineHeight) &&
               !sticky.anchorOf(stroke)->unsure;
    }));
    EXPECT_FALSE(sticky.anchorOf(stroke)->lost);
    EXPECT_FALSE(sticky.anchorOf(stroke)->parked);
}

} // namespace
