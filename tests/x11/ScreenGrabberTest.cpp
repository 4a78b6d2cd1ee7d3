#include "Platform/X11/ScreenGrabber.h"
#include "ClientWindow.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/ToolkitSync.h"
#include "X11TestSupport.h"

#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace zevrin;
using namespace zevrin::test;

namespace {

const QColor clientColour(20, 60, 200);

ScreenGrabber::Deadline soon()
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
}
const QColor ourColour(250, 0, 250);

class ScreenGrabberTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(client.waitUntilViewable());
        ours.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours));
        ours.raise();
        // The compositor paints a frame later than the server reports the window.
        ASSERT_TRUE(waitFor(
            [&] { return countOf(grabber.grabScreen(area).image, ourColour) == 100 * 80; }));
    }

    const QRect area{100, 100, 300, 200};
    ClientWindow client{area, clientColour};
    SolidFloatingWindow ours{25, QRect(150, 150, 100, 80), ourColour};
    ScreenGrabber grabber;
};

} // namespace

TEST_F(ScreenGrabberTest, LeavesOutOurWindowsAndShowsTheClientBeneath)
{
    const auto ourId = static_cast<std::uint32_t>(ours.winId());
    const GrabResult raw = grabber.grabScreen(area);
    ASSERT_TRUE(raw.ok());
    EXPECT_EQ(raw.image.size(), area.size());
    EXPECT_EQ(raw.image.pixelColor(100, 90).rgb(), ourColour.rgb());

    const GrabResult without = grabber.grabScreenWithout(area, {ourId, 0x7ffffff0u});
    ASSERT_TRUE(without.ok());
    EXPECT_EQ(without.image.size(), area.size());
    EXPECT_EQ(countOf(without.image, ourColour), 0);
    EXPECT_EQ(countOf(without.image, clientColour), area.width() * area.height());

    // Kept: nothing left out, so ours is in it.
    const GrabResult kept = grabber.grabScreenWithout(area, {});
    EXPECT_EQ(countOf(kept.image, ourColour), 100 * 80);
}

TEST_F(ScreenGrabberTest, LooksAtThePixelsInPlaceAsTheyWouldBeCopied)
{
    const auto ourId = static_cast<std::uint32_t>(ours.winId());
    // Nothing left out; ours in a corner, put in over the screen; all of the area ours.
    const std::vector<std::pair<QRect, std::vector<std::uint32_t>>> cases = {
        {area, {}},
        {area, {ourId}},
        {QRect(150, 150, 100, 80), {ourId}},
    };
    for (const auto& [where, leftOut] : cases) {
        SCOPED_TRACE(leftOut.size());
        const GrabResult copied = grabber.grabScreenWithout(where, leftOut);
        ASSERT_TRUE(copied.ok());
        std::vector<std::uint32_t> seen;
        QSize size;
        EXPECT_EQ(grabber.lookAtScreen(where, leftOut, CursorInPicture::hidden,
                                       ScreenGrabber::defaultDeadline(),
                                       [&](const ScreenPixels& pixels) {
                                           size = pixels.size;
                                           seen = ScreenGrabber::pixelWords(pixels);
                                       }),
                  GrabFailure::none);
        EXPECT_EQ(size, where.size());
        EXPECT_EQ(seen, ScreenGrabber::pixelWords(copied.image));
    }
    bool called = false;
    EXPECT_EQ(grabber.lookAtScreen(QRect(-50, -50, 10, 10), {}, CursorInPicture::hidden,
                                   ScreenGrabber::defaultDeadline(),
                                   [&](const ScreenPixels&) { called = true; }),
              GrabFailure::outside);
    EXPECT_FALSE(called);
}

TEST_F(ScreenGrabberTest, SeesChangesOfTheWindowsBetweenGrabs)
{
    const auto ourId = static_cast<std::uint32_t>(ours.winId());
    EXPECT_GT(countOf(grabber.grabScreenWithout(area, {ourId}).image, clientColour), 0);
    client.unmap();
    ASSERT_TRUE(
        waitFor([&] { return countOf(grabber.grabScreen(area).image, clientColour) == 0; }));
    // Where ours was, the client no longer shows either.
    const QImage after = grabber.grabScreenWithout(area, {ourId}).image;
    EXPECT_EQ(countOf(after, clientColour), 0);
    EXPECT_EQ(countOf(after, ourColour), 0);
}

TEST_F(ScreenGrabberTest, GivesAWindowsOwnPictureAndTheCursorWhenAsked)
{
    const GrabResult window = grabber.grabWindow(client.id());
    ASSERT_TRUE(window.ok());
    EXPECT_EQ(window.image.size(), area.size());
    // Ours covers part of it on screen, not in its own picture.
    EXPECT_EQ(countOf(window.image, clientColour), area.width() * area.height());

    // Returns once the server has moved the pointer.
    fakeMotion(QPoint(300, 250));
    const QRect underPointer(280, 230, 40, 40);
    EXPECT_EQ(countOf(grabber.grabScreen(underPointer).image, clientColour), 40 * 40);
    EXPECT_LT(countOf(grabber.grabScreen(underPointer, CursorInPicture::shown).image, clientColour),
              40 * 40);
    int clientPixels = 0;
    grabber.lookAtScreen(underPointer, {}, CursorInPicture::shown, ScreenGrabber::defaultDeadline(),
                         [&](const ScreenPixels& pixels) {
                             for (std::uint32_t w : ScreenGrabber::pixelWords(pixels))
                                 clientPixels += w == (clientColour.rgb() & 0xffffffu) ? 1 : 0;
                         });
    EXPECT_LT(clientPixels, 40 * 40);
}

// A screenshot right after ink was committed: the compositor has not painted the new ink yet
// (here it cannot, being stopped), and the picture must have it all the same.
TEST_F(ScreenGrabberTest, HasAKeptWindowsNewContentsBeforeTheCompositorShowsThem)
{
    if (!testDesktopHasCompositor())
        GTEST_SKIP() << "the desktop has no compositor";
    const auto ourId = static_cast<std::uint32_t>(ours.winId());
    const QColor repainted(0, 200, 100);
    StoppedCompositor compositor;
    ASSERT_TRUE(compositor.stopped());
    ours.repaintIn(repainted);

    // The screen as shown still has the old colour: what the grab must not rely on.
    EXPECT_EQ(countOf(grabber.grabScreenWithout(area, {}).image, ourColour), 100 * 80);
    const QImage shot = grabber
                            .grabScreenWithout(area, {}, CursorInPicture::hidden,
                                               ScreenGrabber::defaultDeadline(), {ourId})
                            .image;
    EXPECT_EQ(countOf(shot, repainted), 100 * 80);
    // The rest of the area is composed too: the client beneath, unchanged.
    EXPECT_EQ(countOf(shot, clientColour), area.width() * area.height() - 100 * 80);
}

namespace {

// Whether every pixel's fourth byte is opaque, as RGB32 promises and as a conversion to a format
// with alpha takes it without looking.
bool everyPadByteOpaque(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            if (line[x * 4 + 3] != 0xff)
                return false;
    }
    return true;
}

} // namespace

// A picture the caller keeps lies where the server wrote it: later grabs, of any kind, and the
// grabber's end must leave it as it was.
TEST_F(ScreenGrabberTest, KeepsEachPictureAsTakenThroughLaterGrabsAndTheGrabbersEnd)
{
    const auto ourId = static_cast<std::uint32_t>(ours.winId());
    auto own = std::make_unique<ScreenGrabber>();
    std::vector<QImage> kept;
    for (int i = 0; i < 3; ++i) {
        kept.push_back(own->grabScreen(area).image);
        kept.push_back(own->grabScreenWithout(area, {ourId}).image);
    }
    own->lookAtScreen(area, {}, CursorInPicture::hidden, ScreenGrabber::defaultDeadline(),
                      [](const ScreenPixels&) {});
    // One given back before the next grab, as a screenshot's is once written.
    kept.erase(kept.begin());
    kept.push_back(own->grabScreen(area).image);
    own.reset();
    ASSERT_EQ(kept.size(), 6u);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(i);
        const QImage& image = kept[i];
        ASSERT_EQ(image.size(), area.size());
        EXPECT_TRUE(everyPadByteOpaque(image));
        const bool withOurs = i % 2 == 1;
        EXPECT_EQ(countOf(image, ourColour), withOurs ? 100 * 80 : 0);
        EXPECT_EQ(countOf(image, clientColour),
                  area.width() * area.height() - (withOurs ? 100 * 80 : 0));
    }
}

TEST_F(ScreenGrabberTest, ClipsToTheScreenAndRefusesAnAreaOutsideIt)
{
    const QSize root = grabber.rootSize();
    ASSERT_FALSE(root.isEmpty());
    const GrabResult edge = grabber.grabScreen(QRect(root.width() - 10, 0, 50, 20));
    ASSERT_TRUE(edge.ok());
    EXPECT_EQ(edge.image.size(), QSize(10, 20));
    EXPECT_EQ(grabber.grabScreen(QRect(root.width() + 5, 0, 50, 20)).failure, GrabFailure::outside);
    EXPECT_EQ(grabber.grabWindow(0x7ffffff0u).failure, GrabFailure::failed);
}

TEST(ScreenGrabber, FailsWithoutAServer)
{
    ScreenGrabber nowhere(":4242");
    EXPECT_EQ(nowhere.grabScreen(QRect(0, 0, 10, 10)).failure, GrabFailure::noConnection);
}

// A grabber that has no connection yet must make one, which the server does not take in while
// another client holds a grab: the grab gives up at its deadline, a second one does too without
// starting another connection, and once the grab ends the grabber works.
TEST(ScreenGrabber, TimesOutWhileAnotherClientHoldsTheServer)
{
    ScreenGrabber fresh;
    ServerGrabHolder held;
    ASSERT_TRUE(held.holding());
    const QRect area(0, 0, 10, 10);
    EXPECT_EQ(fresh.grabScreen(area, CursorInPicture::hidden, soon()).failure,
              GrabFailure::timedOut);
    EXPECT_EQ(fresh.grabScreen(area, CursorInPicture::hidden, soon()).failure,
              GrabFailure::timedOut);
    held.release();
    EXPECT_TRUE(waitFor([&] { return fresh.grabScreen(area).ok(); }));
}

// The screenshot first waits for the server to have what the app sent; with another client
// holding a grab it gives up at its deadline rather than block the main thread for good.
TEST(ToolkitSync, GivesUpWhileAnotherClientHoldsTheServer)
{
    EXPECT_TRUE(X11::syncToolkit(ScreenGrabber::defaultDeadline()));
    ServerGrabHolder held;
    ASSERT_TRUE(held.holding());
    EXPECT_FALSE(X11::syncToolkit(soon()));
    held.release();
    EXPECT_TRUE(X11::syncToolkit(ScreenGrabber::defaultDeadline()));
}

TEST(ScreenGrabber, PixelWordsHaveNoAlphaByte)
{
    QImage image(3, 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(10, 20, 30));
    const auto words = ScreenGrabber::pixelWords(image);
    ASSERT_EQ(words.size(), 6u);
    for (std::uint32_t w : words)
        EXPECT_EQ(w, 0x000a141eu);
}
