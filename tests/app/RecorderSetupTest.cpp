/*
 * Tests the recorder's setup from the inside out: the arithmetic of one drag, then the overlay
 * that turns gestures into a region, a target and a label, then the whole setup with its chooser
 * card. Points and rectangles are global with the origin at the bottom left, so a larger y is
 * higher, while pixels in rendered pictures count down from the top. The overlay tests mostly hand
 * such points straight to a panel's pointer methods, then read the result from the overlay and its
 * callbacks. The last test follows a window and an area between overlay and card and into the
 * start callback.
 */
#include "Recorder/RecorderSetup.h"
#include "Platform/Settings/UserDefaults.h"

#include "Core/Recording/RecordingMath.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Recorder/RecorderChooserControls.h"

#include "ControlTestSupport.h"
#include "FakeChooserDevices.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/WindowLevels.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zevrin;

namespace {

// The screen the overlay tests run on, from (0, 0) in global points.
Rect setupScreen()
{
    return ScreenSpace::frame(QGuiApplication::primaryScreen());
}

struct DragCase
{
    const char* name;
    Rect area;
    Point press;
    Point to;
    Rect expected;
};

// The right edge is at 1000 and the top at 800, so a 300 by 200 area can start no further than
// (700, 600).
const Rect dragBounds(0, 0, 1000, 800);

} // namespace

// Handles count clockwise from the top left: 0 there, 3 at the right, 5 at the bottom, 7 at the
// left. They reach 9 points inwards as well as outwards, so they must be tried before the inside,
// where the same press would move the area.
TEST(SetupDrag, PressFindsHandleBeforeInsideBeforeOutside)
{
    const Rect area(100, 100, 300, 200);
    EXPECT_EQ(SetupDrag::press(area, {100, 300}).kind, SetupDrag::Kind::resize); // top left
    EXPECT_EQ(SetupDrag::press(area, {109, 291}).handle, 0);
    EXPECT_EQ(SetupDrag::press(area, {250, 109}).handle, 5); // bottom, just inside
    EXPECT_EQ(SetupDrag::press(area, {400, 200}).handle, 3);
    EXPECT_EQ(SetupDrag::press(area, {111, 200}).kind, SetupDrag::Kind::move);
    EXPECT_EQ(SetupDrag::press(area, {250, 200}).kind, SetupDrag::Kind::move);
    EXPECT_EQ(SetupDrag::press(area, {91, 200}).handle, 7);                   // 9 out: left
    EXPECT_EQ(SetupDrag::press(area, {90, 200}).kind, SetupDrag::Kind::draw); // 10 out
    EXPECT_EQ(SetupDrag::press(area, {500, 500}).kind, SetupDrag::Kind::draw);
}

// Three limits meet here: the screen, a smallest size of 200 by 120, and whole points. A move
// keeps the size and shifts the area back, a resize holds the opposite edges still, and a draw
// grows from the press towards the pointer.
TEST(SetupDrag, StepsKeepTheAreaOnTheScreenAndAtLeastItsSmallestSize)
{
    // The fraction case moves by (0.4, 0.6) and rounds outwards: x 100.4 to 400.4 becomes 100 to
    // 401, hence 301 wide. Resizing the top left to (390, 110) keeps the right edge at 400 and the
    // bottom at 100, so the left edge stops at 400 - 200 = 200 and the top at 100 + 120 = 220. The
    // small draw goes right and down, so its top stays at 500 and its bottom lands at 500 - 120 =
    // 380.
    const DragCase cases[] = {
        {"move inside", {100, 100, 300, 200}, {200, 200}, {250, 150}, {150, 50, 300, 200}},
        {"move past the left and bottom",
         {100, 100, 300, 200},
         {200, 200},
         {0, 0},
         {0, 0, 300, 200}},
        {"move past the right and top",
         {100, 100, 300, 200},
         {200, 200},
         {2000, 2000},
         {700, 600, 300, 200}},
        {"move by a fraction",
         {100, 100, 300, 200},
         {200, 200},
         {200.4, 200.6},
         {100, 100, 301, 201}},
        {"resize top left outwards",
         {100, 100, 300, 200},
         {100, 300},
         {50, 350},
         {50, 100, 350, 250}},
        {"resize top left past the smallest size",
         {100, 100, 300, 200},
         {100, 300},
         {390, 110},
         {200, 100, 200, 120}},
        {"resize right past the screen",
         {100, 100, 300, 200},
         {400, 200},
         {1200, 500},
         {100, 100, 900, 200}},
        {"resize bottom below the screen",
         {100, 100, 300, 200},
         {250, 100},
         {250, -50},
         {100, 0, 300, 300}},
        {"resize bottom up to the smallest height",
         {100, 100, 300, 200},
         {250, 100},
         {250, 290},
         {100, 180, 300, 120}},
        {"draw down and right", {0, 0, 0, 0}, {500, 500}, {800, 200}, {500, 200, 300, 300}},
        {"draw small grows to the smallest size",
         {0, 0, 0, 0},
         {500, 500},
         {510, 490},
         {500, 380, 200, 120}},
        {"draw up and left", {0, 0, 0, 0}, {500, 500}, {100, 700}, {100, 500, 400, 200}},
        {"draw near the edge stays on the screen",
         {0, 0, 0, 0},
         {950, 780},
         {960, 790},
         {800, 680, 200, 120}},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetupDrag drag = SetupDrag::press(c.area, c.press);
        // An empty area has no edges to take hold of, so the draw is built directly and the row
        // tests dragged alone. The -1 stands for no handle.
        if (c.area.isEmpty())
            drag = SetupDrag{SetupDrag::Kind::draw, c.press, c.area, -1};
        EXPECT_EQ(drag.dragged(c.to, dragBounds), c.expected);
    }
}

// A draw released 5 points from its press still counts as a click, one released 6 points away does
// not. The click gives a 640 by 360 area centred on the release point; otherwise the drawn
// rectangle is kept.
TEST(SetupDrag, ReleaseNearThePressPlacesTheClickSizeCutToTheScreen)
{
    const SetupDrag draw{SetupDrag::Kind::draw, {500, 400}, {}, -1};
    const Rect drawn(500, 280, 200, 120);
    const Rect screen(0, 0, 1000, 800);
    // 3 across and 4 up is 5 points: 503 - 320 = 183 and 404 - 180 = 224.
    EXPECT_EQ(draw.released({503, 404}, drawn, screen), Rect(183, 224, 640, 360));
    EXPECT_EQ(draw.released({506, 400}, drawn, screen), drawn); // 6 points away: a drag
    const SetupDrag corner{SetupDrag::Kind::draw, {10, 790}, {}, -1};
    // Centred on (10, 790) the area would run from x -310 to 330 and from y 610 to 970. It is cut
    // at 0 and 800, not shifted, so 330 by 190 is left.
    EXPECT_EQ(corner.released({10, 790}, drawn, screen), Rect(0, 610, 330, 190));
    const SetupDrag move{SetupDrag::Kind::move, {500, 400}, drawn, -1};
    EXPECT_EQ(move.released({500, 400}, drawn, screen), drawn); // only a drawn area is placed
}

// A remembered area counts only when the screen holds all of it; one hanging over the edge is
// dropped whole, not trimmed.
TEST(SetupOverlay, RemembersAnAreaOneScreenHoldsElseCentresSixtyPercent)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const Rect visible = ScreenSpace::visibleFrame(screen);
    const Rect centred = SetupOverlay::defaultArea(visible);
    // A visible frame of 1000 by 800 at the origin would give (200, 160, 600, 480): 500 - 300 and
    // 400 - 240 for the corner, then 0.6 of each side.
    EXPECT_EQ(centred,
              Rect(visible.midX() - 0.3 * visible.width(), visible.midY() - 0.3 * visible.height(),
                   0.6 * visible.width(), 0.6 * visible.height())
                  .integral());

    const Rect inside(10, 10, 300, 200);
    EXPECT_EQ(SetupOverlay(SetupOverlay::Kind::region, screen, inside, {}, WindowLevels::shared(),
                           ScreenGrabber::shared())
                  .region(),
              inside);
    const Rect across(setupScreen().maxX() - 100, 10, 300, 200);
    EXPECT_EQ(SetupOverlay(SetupOverlay::Kind::region, screen, across, {}, WindowLevels::shared(),
                           ScreenGrabber::shared())
                  .region(),
              centred);
    EXPECT_EQ(SetupOverlay(SetupOverlay::Kind::region, screen, std::nullopt, {},
                           WindowLevels::shared(), ScreenGrabber::shared())
                  .region(),
              centred);
}

// The kind decides which of three things counts: the screen, the chosen window or the region.
// Switching does not erase the region, which is still there after two changes of kind.
TEST(SetupOverlay, AreaTargetAndLabelFollowTheKind)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // The odd sides, 333 by 201, are there for the label, which shows the even size of the video.
    const PickableWindow editor{7, Rect(100, 100, 333, 201), "Editor", "notes", 55};
    SetupOverlay overlay(SetupOverlay::Kind::screen, screen, Rect(10, 10, 300, 200), {editor},
                         WindowLevels::shared(), ScreenGrabber::shared());
    std::vector<std::optional<Rect>> areas;
    overlay.onArea = [&](std::optional<Rect> area) { areas.push_back(area); };
    overlay.listWindows = [&] { return std::vector<PickableWindow>{editor}; };

    overlay.redraw();
    overlay.redraw(); // unchanged: reported once
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0], setupScreen());
    ASSERT_TRUE(overlay.target());
    EXPECT_EQ(overlay.target()->kind, RecordingTarget::Kind::screen);
    const Size screenPixels =
        RecordingMath::videoSize(setupScreen().size, screen->devicePixelRatio());
    EXPECT_EQ(overlay.label(), QStringLiteral("●  This screen  ·  %1 × %2")
                                   .arg(screenPixels.width)
                                   .arg(screenPixels.height));

    overlay.setKind(SetupOverlay::Kind::window);
    // The window given to the constructor can be picked but is not chosen yet. So there is no
    // target, the area is reported without a value, and the label keeps its marks around two blank
    // texts.
    EXPECT_FALSE(overlay.target());
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[1], std::nullopt);
    EXPECT_EQ(overlay.label(), QStringLiteral("●    ·  "));
    overlay.setWindow(editor);
    ASSERT_TRUE(overlay.target());
    EXPECT_EQ(overlay.target()->window, 7u);
    EXPECT_EQ(overlay.target()->frame, editor.frame);
    // The recording's size: sides made even.
    EXPECT_EQ(overlay.label(), QStringLiteral("●  Editor  ·  332 × 200"));

    overlay.setKind(SetupOverlay::Kind::region);
    EXPECT_EQ(overlay.target()->kind, RecordingTarget::Kind::region);
    EXPECT_EQ(overlay.target()->frame, Rect(10, 10, 300, 200));
    EXPECT_EQ(overlay.label(), QStringLiteral("●  This area  ·  300 × 200"));
    // Screen, none, window, region: one report for each change, without a further call to redraw.
    EXPECT_EQ(areas.size(), 4u);
}

TEST(SetupOverlay, PanelGesturesPickAndDrawAndRightClickCancels)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const PickableWindow front{1, Rect(100, 100, 200, 150), "Front", "", 10};
    const PickableWindow back{2, Rect(50, 50, 400, 300), "Back", "", 11};
    // The list runs from front to back. Both windows cover (150, 150), but only the back one
    // covers (60, 60).
    SetupOverlay overlay(SetupOverlay::Kind::window, screen, Rect(10, 10, 300, 200), {front, back},
                         WindowLevels::shared(), ScreenGrabber::shared());
    int changes = 0;
    int cancels = 0;
    int areaReports = 0;
    overlay.onChange = [&] { ++changes; };
    overlay.onCancel = [&] { ++cancels; };
    overlay.onArea = [&](std::optional<Rect>) { ++areaReports; };
    overlay.show();
    ASSERT_EQ(overlay.panels().size(), std::size_t(QGuiApplication::screens().size()));
    SetupView& view = *overlay.panels().front();
    EXPECT_EQ(areaReports, 1);

    view.pointerMoved({150, 150});
    EXPECT_EQ(overlay.hover()->id, 1u); // the front one wins
    view.pointerMoved({60, 60});
    EXPECT_EQ(overlay.hover()->id, 2u);
    view.pressed({160, 160});
    EXPECT_EQ(overlay.window()->id, 1u);
    EXPECT_EQ(changes, 1);
    // A press beside the windows keeps the earlier choice and reports no change.
    view.pressed({600, 500}); // no window there
    EXPECT_EQ(overlay.window()->id, 1u);
    EXPECT_EQ(changes, 1);

    overlay.setKind(SetupOverlay::Kind::region);
    // The region ends at (310, 210), so this press is outside it and starts a draw.
    view.pressed({400, 300});
    EXPECT_TRUE(view.dragging());
    view.dragged({402, 301});
    view.released({402, 302}); // a click
    EXPECT_FALSE(view.dragging());
    // The release is 2 across and 2 up from the press, about 2.8 points, so it is a click centred
    // on (402, 302): 402 - 320 = 82 and 302 - 180 = 122.
    EXPECT_EQ(overlay.region(), Rect(82, 122, 640, 360).intersection(setupScreen()).integral());
    // The change of kind and the whole gesture add up to a single change.
    EXPECT_EQ(changes, 2);

    QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(cancels, 1);
}

TEST(SetupOverlay, Pictures)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const Rect frame = setupScreen();
    const PickableWindow window{3, Rect(60, 80, 300, 200), "Files", "Home", 10};
    const PickableWindow hovered{4, Rect(420, 200, 260, 220), "Editor", "", 11};
    SetupOverlay overlay(SetupOverlay::Kind::region, screen,
                         Rect(frame.midX() - 200, frame.midY() - 120, 400, 240), {window, hovered},
                         WindowLevels::shared(), ScreenGrabber::shared());
    overlay.listWindows = [&] { return std::vector<PickableWindow>{window, hovered}; };
    overlay.show();
    SetupView& view = *overlay.panels().front();
    const QDir folder(QCoreApplication::applicationDirPath());
    const auto picture = [&](const char* name) {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        // A bright backdrop stands for the screen beneath.
        image.fill(QColor(120, 170, 230));
        // The window background is left out of the render, so a place the view does not paint
        // keeps the backdrop's exact colour.
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_TRUE(image.save(folder.filePath(QString::fromUtf8(name))));
        return image;
    };

    const QImage region = picture("SetupOverlay-region.png");
    // Rows count down, so the middle is at maxY - midY and 60 more lies below it. The region
    // reaches 120 below its middle, so the sample is inside.
    const QPointF inside(frame.midX() - frame.minX(), frame.maxY() - frame.midY() + 60);
    EXPECT_EQ(region.pixelColor(inside.toPoint()), QColor(120, 170, 230)); // clear
    const QColor dimmed = region.pixelColor(5, 5);
    EXPECT_LT(dimmed.blue(), 150); // dimmed
    EXPECT_GT(dimmed.blue(), 100); // not black

    overlay.setKind(SetupOverlay::Kind::window);
    overlay.setWindow(window);
    // Inside the second window but outside the chosen one, so the picture shows a hovered and a
    // chosen window at once.
    view.pointerMoved({500, 300});
    ASSERT_TRUE(overlay.hover());
    const QImage windowPicture = picture("SetupOverlay-window.png");
    // The dashed outline of the window under the pointer, on its left edge.
    const int dashX = int(hovered.frame.minX() - frame.minX()) + 1;
    const int dashTop = int(frame.maxY() - hovered.frame.maxY());
    int light = 0;
    for (int y = dashTop; y < dashTop + 40; ++y)
        light += windowPicture.pixelColor(dashX, y).red() > 180 ? 1 : 0;
    EXPECT_GT(light, 10);
    EXPECT_LT(light, 35);

    overlay.setKind(SetupOverlay::Kind::screen);
    const QImage whole = picture("SetupOverlay-screen.png");
    // With the whole screen as the area nothing is dimmed, not even the corner.
    EXPECT_EQ(whole.pixelColor(5, 5), QColor(120, 170, 230));
}

// Neither a start nor a cancel closes the setup: it stays open through two starts and an Escape
// until close is called, which lets one setup serve for the window, the area and the cancel.
TEST(RecorderSetup, StartAnswersTheTargetAndTheChoiceOnlyWhenThereIsATarget)
{
    zevrin::testing::FakeChooserDevices devices;
    QTemporaryDir settingsDir;
    // The settings live in a fresh folder, so no area from an earlier run can decide where the
    // first region lies.
    zevrin::UserDefaults settings(settingsDir.filePath("settings.json"), zevrin::Clock::system());
    RecorderSetup setup(devices, settings, WindowLevels::shared(), ScreenGrabber::shared());
    const PickableWindow window{9, Rect(100, 100, 300, 200), "Files", "", 10};
    setup.listWindows = [&] { return std::vector<PickableWindow>{window}; };
    std::vector<std::pair<RecordingTarget, RecorderChoice>> starts;
    int cancels = 0;
    setup.onStart = [&](RecordingTarget t, RecorderChoice c) { starts.emplace_back(t, c); };
    setup.onCancel = [&] { ++cancels; };

    RecorderChoice choice;
    choice.kind = RecorderChoice::Kind::window;
    setup.show(QGuiApplication::primaryScreen(), choice);
    ChooserCard* card = setup.chooser().card();
    ASSERT_NE(card, nullptr);
    QTest::keyClick(card, Qt::Key_Return); // no window yet
    EXPECT_TRUE(starts.empty());

    // A window picked on the overlay shows in the card; one picked in the card on the overlay.
    setup.overlay()->panels().front()->pressed({150, 150});
    ASSERT_TRUE(card->chosenWindow());
    EXPECT_EQ(card->chosenWindow()->id, 9u);
    QTest::keyClick(card, Qt::Key_Return);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].first.window, 9u);
    EXPECT_EQ(starts[0].second.kind, RecorderChoice::Kind::window);

    QTest::keyClick(card, Qt::Key_Right); // to the area
    EXPECT_EQ(setup.overlay()->kind(), RecorderChoice::Kind::region);
    const Rect region = setup.overlay()->region();
    // The card is asked for again, so the test does not depend on the pointer from before the
    // change of kind.
    QTest::keyClick(setup.chooser().card(), Qt::Key_Enter);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1].first.kind, RecordingTarget::Kind::region);
    EXPECT_EQ(starts[1].first.frame, region);

    QTest::keyClick(setup.chooser().card(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);

    // The next setup starts from the last area.
    setup.overlay()->panels().front()->pressed({40, 40});
    setup.overlay()->panels().front()->dragged({400, 300});
    setup.overlay()->panels().front()->released({400, 300});
    // Read back instead of calculated: what matters is that exactly this rectangle survives the
    // close, whatever the screen's size made of the gesture.
    const Rect drawn = setup.overlay()->region();
    setup.close();
    EXPECT_FALSE(setup.isOpen());
    EXPECT_EQ(setup.chooser().card(), nullptr);
    // The card goes with the close, while the setup keeps the region and gives it to the next
    // overlay.
    EXPECT_EQ(setup.lastRegion(), drawn);
    choice.kind = RecorderChoice::Kind::region;
    setup.show(QGuiApplication::primaryScreen(), choice);
    EXPECT_EQ(setup.overlay()->region(), drawn);
}
