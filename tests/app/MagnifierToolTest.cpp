/*
 * Drives the magnifier with a clock and a screen capture that the tests control, so a picture is
 * asked for and answered at a moment each test picks. Every test starts with magnifying(), which
 * selects the tool, answers the first request and empties the request list; after that, indexes
 * into capture.requests count only what the test itself caused. A test then presses, hovers or
 * turns the wheel, moves the clock past the pause, answers or fails the request, and reads the
 * lens state or the pixels the canvas paints.
 */
#include "FakeScreenCapture.h"
#include "ToolTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QWheelEvent>

using zevrin::InkCanvasView;
using zevrin::Point;
using zevrin::Rect;
using zevrin::Tool;

class MagnifierTool : public zevrin::test::ToolFixture
{
protected:
    // The magnifier chosen with the pointer on the display, and its first picture taken:
    // choosing it moves the lens to the pointer, and a lens without a picture asks for one.
    InkCanvasView& magnifying()
    {
        auto& view = drawingCanvas(Tool::pen);
        // The capture function has to be in place before the tool is chosen, since choosing it
        // already makes the lens ask for a picture.
        view.tools().magnifier.capture = capture.function();
        overlay->setTool(Tool::magnifier);
        view.tools().magnifier.hover(at({400, 300}));
        // 0.05 is longer than the pause before a capture, which the click test below finds to lie
        // between 0.039 and 0.041.
        advanceTo(clock.now() + 0.05);
        EXPECT_EQ(capture.requests.size(), 1u);
        // A failed EXPECT does not leave the helper, so the loop copes with any number of
        // requests, none included.
        for (std::size_t i = 0; i < capture.requests.size(); ++i)
            capture.answer(i, quarters());
        // Copied before the list is cleared; with no request it stays empty instead of reading
        // element 0.
        first = capture.requests.empty()
                    ? FirstRequest{}
                    : FirstRequest{capture.requests[0].rect, capture.requests[0].keep};
        capture.requests.clear();
        return view;
    }
    // A screen picture of the display: four coloured quarters with a black cross through
    // (400, 300).
    static QImage quarters()
    {
        QImage screen(800, 600, QImage::Format_RGB32);
        QPainter painter(&screen);
        painter.fillRect(0, 0, 400, 300, Qt::red);
        painter.fillRect(400, 0, 400, 300, Qt::green);
        painter.fillRect(0, 300, 400, 300, Qt::blue);
        painter.fillRect(400, 300, 400, 300, Qt::yellow);
        // The cross is painted last so that it covers the seams between the quarters. It spans x
        // 398 to 401, two columns on each side of the line at 400.
        painter.fillRect(398, 0, 4, 600, Qt::black);
        painter.fillRect(0, 298, 800, 4, Qt::black);
        return screen;
    }
    // Paints the whole canvas into a transparent picture.
    static QImage render(InkCanvasView& view)
    {
        // The alpha channel and the transparent start let a test tell painted pixels from
        // untouched ones: alpha 0 means the canvas drew nothing there.
        QImage out(view.size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter painter(&out);
        view.draw(painter, Rect(0, 0, view.width(), view.height()));
        return out;
    }
    // Sends the event straight to the canvas, so it has been handled when this returns. Qt counts
    // the angle in eighths of a degree, so 120 is one notch of an ordinary wheel.
    void wheel(InkCanvasView& view, QPoint angle, QPoint pixels = {},
               Qt::KeyboardModifiers modifiers = {})
    {
        QWheelEvent event(QPointF(300, 300), view.mapToGlobal(QPointF(300, 300)), pixels, angle,
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
    }
    zevrin::test::FakeScreenCapture capture;
    struct FirstRequest
    {
        std::optional<QRectF> rect;
        std::vector<std::uint32_t> keep;
    };
    FirstRequest first;
};

TEST_F(MagnifierTool, TheLensFollowsPressDragAndHoverAndGoesWithTheTool)
{
    auto& view = magnifying();
    auto& lens = view.tools().magnifier;
    // press returns the gesture that takes the later moves. The lens is already at the pressed
    // point before the first drag.
    auto drag = lens.press(at({100, 100}));
    EXPECT_EQ(lens.lensPoint(), (Point{100, 100}));
    drag->drag(at({120, 110}));
    EXPECT_EQ(lens.lensPoint(), (Point{120, 110}));
    drag->release(at({120, 110}));
    lens.hover(at({200, 200}));
    EXPECT_EQ(lens.lensPoint(), (Point{200, 200}));
    overlay->setTool(Tool::pen);
    EXPECT_FALSE(lens.lensPoint());
}

TEST_F(MagnifierTool, AClickHidesTheLensAndTakesTheDisplayWithTheInkAfterAPause)
{
    auto& view = magnifying();
    auto& lens = view.tools().magnifier;
    EXPECT_FALSE(first.rect) << "the whole display";
    EXPECT_EQ(first.keep, overlay->overlayWindowIDs()) << "the ink stays in";
    EXPECT_FALSE(lens.lensHidden());
    ASSERT_TRUE(lens.lensImage());
    EXPECT_EQ(lens.lensImage()->deviceIndependentSize(), QSizeF(800, 600));

    // Moving the lens takes no new picture; a click does, after a pause with the lens hidden.
    lens.hover(at({300, 300}));
    // Far longer than the pause, so a request caused by the hover would have turned up by now.
    advanceTo(clock.now() + 1);
    EXPECT_TRUE(capture.requests.empty());
    lens.press(at({300, 300}))->release(at({300, 300}));
    EXPECT_TRUE(lens.lensHidden());
    // The two steps add up to 0.041 after the click: no request at 0.039 and one at 0.041 pin the
    // pause between them.
    advanceTo(clock.now() + 0.039);
    EXPECT_TRUE(capture.requests.empty()) << "nothing is taken before the pause";
    advanceTo(clock.now() + 0.002);
    ASSERT_EQ(capture.requests.size(), 1u);
    capture.answer(0, quarters());
    EXPECT_FALSE(lens.lensHidden());
}

TEST_F(MagnifierTool, OverlappingRefreshesKeepTheLensHiddenUntilTheLastAnswer)
{
    auto& view = magnifying();
    auto& lens = view.tools().magnifier;
    lens.press(at({100, 100}))->release(at({100, 100}));
    // The second click falls within the pause of the first and does not replace it: each click
    // gets a request of its own.
    lens.press(at({100, 100}))->release(at({100, 100}));
    advanceTo(clock.now() + 0.05);
    ASSERT_EQ(capture.requests.size(), 2u);
    capture.answer(0, quarters());
    EXPECT_TRUE(lens.lensHidden()) << "the second picture is still being taken";
    EXPECT_TRUE(lens.lensImage());
    capture.answer(1, quarters());
    EXPECT_FALSE(lens.lensHidden());
}

TEST_F(MagnifierTool, AFailedCaptureKeepsThePreviousPictureAndShowsTheLensAgain)
{
    auto& view = magnifying();
    auto& lens = view.tools().magnifier;
    lens.press(at({100, 100}))->release(at({100, 100}));
    advanceTo(clock.now() + 0.05);
    capture.answer(0, quarters());
    // The key changes whenever a QImage is made anew, even with the same pixels, so an equal key
    // later proves that the picture was kept and not replaced.
    const qint64 taken = lens.lensImage()->cacheKey();
    lens.press(at({100, 100}))->release(at({100, 100}));
    advanceTo(clock.now() + 0.05);
    // Answered requests stay in the list, so the request of the second click has index 1.
    capture.fail(1, zevrin::ScreenCapture::Failure::Case::noDisplay);
    ASSERT_TRUE(lens.lensImage());
    EXPECT_EQ(lens.lensImage()->cacheKey(), taken);
    EXPECT_FALSE(lens.lensHidden());
}

TEST_F(MagnifierTool, TheLensShowsTheScreenUnderItEnlargedInAWhiteRing)
{
    auto& view = magnifying();
    auto& lens = view.tools().magnifier;
    lens.press(at({400, 300}))->release(at({400, 300}));
    advanceTo(clock.now() + 0.05);
    EXPECT_EQ(render(view).pixelColor(400, 300).alpha(), 0) << "hidden while taken";
    capture.answer(0, quarters());
    const QImage shown = render(view);
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("../gallery");
    QDir().mkpath(folder);
    shown.save(QDir(folder).filePath("magnifier.png"));

    // Radius 150 at zoom 2.5: the quarters meet at the centre, 4 black points become 10.
    EXPECT_EQ(shown.pixelColor(400, 300), QColor(Qt::black));
    // A pixel shows the screen point at centre + (pixel - centre) / 2.5. Here (300, 200) shows
    // (360, 260), which is red; the other three corners mirror it into their own quarters.
    EXPECT_EQ(shown.pixelColor(300, 200), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(500, 200), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(300, 400), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(500, 400), QColor(Qt::yellow));
    EXPECT_EQ(shown.pixelColor(400, 200), QColor(Qt::black));
    // The bar's right edge, 402 on the screen, lands at 400 + 2 * 2.5 = 405, so 408 is already
    // past it.
    EXPECT_EQ(shown.pixelColor(408, 200), QColor(Qt::green)) << "the cross is 10 points wide";
    // The white ring on the edge, the shadow just outside it, nothing further out.
    EXPECT_EQ(shown.pixelColor(400 + 148, 300), QColor(Qt::white));
    // Something is painted 6 points outside the radius of 150, and nothing is left at 20 points
    // outside.
    EXPECT_GT(shown.pixelColor(400, 300 + 156).alpha(), 0);
    EXPECT_EQ(shown.pixelColor(400, 300 + 170).alpha(), 0);
    EXPECT_EQ(shown.pixelColor(100, 100).alpha(), 0);

    // At the display's edge the lens still maps points to points (the part of the source
    // beyond the picture falls off the display).
    lens.lensMoved(Point{10, 300});
    // The lens takes in 150 / 2.5 = 60 points on each side, so here its source starts at x = -50.
    // Pixel (5, 200) still shows (8, 260), in the red quarter.
    const QImage edge = render(view);
    EXPECT_EQ(edge.pixelColor(5, 200), QColor(Qt::red));
    EXPECT_EQ(edge.pixelColor(5, 300), QColor(Qt::black));
    EXPECT_EQ(edge.pixelColor(5, 400), QColor(Qt::blue));
}

TEST_F(MagnifierTool, TheWheelStepsTheZoomAndWithCtrlTheRadiusWithinTheirLimits)
{
    auto& view = magnifying();
    // A reference, so the checks below see each change without fetching the state again.
    auto& state = overlay->state();
    EXPECT_EQ(state.zoom, 2.5);
    wheel(view, {0, 120});
    EXPECT_EQ(state.zoom, 2.75);
    wheel(view, {0, -120});
    wheel(view, {0, -120});
    EXPECT_EQ(state.zoom, 2.25);
    // At 0.25 a notch, four of the ten go from 2.25 down to 1.25; the other six must leave it
    // there.
    for (int i = 0; i < 10; ++i)
        wheel(view, {0, -120});
    EXPECT_EQ(state.zoom, 1.25);
    // 27 notches cover 1.25 to 8, and the last 13 change nothing.
    for (int i = 0; i < 40; ++i)
        wheel(view, {0, 120});
    EXPECT_EQ(state.zoom, 8);

    EXPECT_EQ(state.lensRadius, 150);
    wheel(view, {0, 120}, {}, Qt::ControlModifier);
    EXPECT_EQ(state.lensRadius, 170);
    EXPECT_EQ(state.zoom, 8);
    // From 170 in steps of 20 the fifth notch gives 70; the sixth would give 50 and is held at 60.
    for (int i = 0; i < 40; ++i)
        wheel(view, {0, -120}, {}, Qt::ControlModifier);
    EXPECT_EQ(state.lensRadius, 60);
    for (int i = 0; i < 40; ++i)
        wheel(view, {0, 120}, {}, Qt::ControlModifier);
    EXPECT_EQ(state.lensRadius, 600);
}
