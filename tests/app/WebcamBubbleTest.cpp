// The webcam bubble: its sizes and places as numbers, then the real windows offscreen over
// FFmpeg's generated pictures (test machines have no camera): the first show, the menu, the
// wheel, the handle's hover check, the hand-off to the engine's feed and a camera that fails.

#include "Recorder/WebcamBubble.h"

#include "Foundation/Preferences.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"
#include "support/CallLog.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>

namespace zevrin {
namespace {

using Shape = CamShape;
namespace G = WebcamGeometry;

// --- Numbers ----------------------------------------------------------------------------------

TEST(WebcamGeometry, FirstShowStoresAQuarterOfTheShorterSideWithinLimits)
{
    const struct
    {
        Rect area;
        double side;
    } cases[] = {
        {Rect(0, 0, 1000, 600), 144}, // 0.24 × 600
        {Rect(0, 0, 3840, 2160), 220}, {Rect(0, 0, 400, 300), 130},
        {Rect(0, 0, 100, 80), 130},   // stored as 130, shown smaller (below)
        {Rect(0, 0, 1000, 602), 144}, // 144.48 rounded
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area.size.width);
        EXPECT_EQ(G::firstSide(c.area), c.side);
    }
}

TEST(WebcamGeometry, SideIsClampedToTheShapeAndTheArea)
{
    const std::optional<Rect> none;
    const struct
    {
        double side;
        Shape shape;
        std::optional<Rect> area;
        double expected;
    } cases[] = {
        {130, Shape::circle, Rect(0, 0, 100, 80), 64}, // 80 − 16: the lower limit gives way
        {10, Shape::circle, none, 90},
        {900, Shape::rounded, none, 520},
        {300, Shape::circle, none, 300},
        {600, Shape::wide, Rect(0, 0, 1000, 200), 184 * G::wideAspect}, // height limits it
        {600, Shape::tall, Rect(0, 0, 200, 1000), 184 / G::tallAspect}, // width limits it
        {40, Shape::wide, Rect(0, 0, 10, 10), 24},                      // tiny area: 24 at least
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        EXPECT_DOUBLE_EQ(G::clampSize(c.side, c.shape, c.area), c.expected);
    }
}

TEST(WebcamGeometry, ShapesTurnTheSideIntoWholeSizes)
{
    EXPECT_EQ(G::box(Shape::wide, 320), (Size{320, 180}));
    EXPECT_EQ(G::box(Shape::tall, 200), (Size{150, 200}));
    EXPECT_EQ(G::box(Shape::circle, 144), (Size{144, 144}));
    EXPECT_EQ(G::box(Shape::wide, 100), (Size{100, 56})); // 56.25
    EXPECT_EQ(G::radius(Shape::circle, Size{120, 120}), 60);
    EXPECT_DOUBLE_EQ(G::radius(Shape::rounded, Size{200, 200}), 36);
    EXPECT_EQ(G::radius(Shape::wide, Size{320, 180}), 16);
    EXPECT_EQ(G::shapeFromSetting(2), Shape::wide);
    EXPECT_EQ(G::shapeFromSetting(7), Shape::circle);
    EXPECT_EQ(G::shapeFromSetting(1.5), Shape::circle);
    EXPECT_EQ(G::shapeFromSetting(std::nullopt), Shape::circle);
}

TEST(WebcamGeometry, InsideKeepsTheMarginOrCentresWhatDoesNotFit)
{
    const Rect area(100, 100, 400, 300); // box 108…492 × 108…392
    const struct
    {
        const char* what;
        Rect rect;
        std::optional<Rect> area;
        Rect expected;
    } cases[] = {
        {"already inside", Rect(200, 200, 100, 100), area, Rect(200, 200, 100, 100)},
        {"out to the right and top", Rect(450, 350, 100, 100), area, Rect(392, 292, 100, 100)},
        {"out to the left and bottom", Rect(20, -40, 100, 100), area, Rect(108, 108, 100, 100)},
        {"wider than the box", Rect(0, 150, 500, 100), area, Rect(50, 150, 500, 100)},
        {"fractions made whole", Rect(200.4, 200.6, 100, 100), area, Rect(200, 200, 101, 101)},
        {"no area", Rect(-50, -50, 100, 100), std::nullopt, Rect(-50, -50, 100, 100)},
        {"area without room", Rect(-50, -50, 100, 100), Rect(0, 0, 16, 40),
         Rect(-50, -50, 100, 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(G::inside(c.rect, c.area), c.expected);
    }
}

TEST(WebcamGeometry, FollowKeepsTheDistanceToTheNearerEdgesOrJumpsToTheCorner)
{
    const Rect before(0, 0, 1000, 600);
    const Size box{100, 100};
    const struct
    {
        const char* what;
        std::optional<Rect> before;
        Rect after;
        Rect current;
        Point expected;
    } cases[] = {
        // 24 from the right edge and 24 from the bottom stay so after a move of 100.
        {"right half, moved right", before, before.offsetBy(100, 0), Rect(876, 24, 100, 100),
         Point{976, 24}},
        // Near the left and top edges: 30 from the left, 40 below the top.
        {"left and top, grown", before, Rect(0, 0, 1200, 800), Rect(30, 460, 100, 100),
         Point{30, 660}},
        {"exactly on the centre line counts as left and bottom", before, before.offsetBy(50, 50),
         Rect(450, 250, 100, 100), Point{500, 300}},
        {"outside the old area but within its own size", before, before.offsetBy(100, 0),
         Rect(1040, 24, 100, 100), Point{1100 - 100, 24}},
        {"far to the right", before, before.offsetBy(100, 0), Rect(1201, 24, 100, 100),
         Point{1100 - 100 - 24, 24}},
        {"far below", before, before, Rect(400, -201, 100, 100), Point{876, 24}},
        {"no old area", std::nullopt, before, Rect(10, 10, 100, 100), Point{876, 24}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(G::follow(c.before, c.after, c.current, box), c.expected);
    }
}

TEST(WebcamGeometry, DragAndWheelSides)
{
    const Rect panel(100, 100, 200, 200);                              // top-left corner (100, 300)
    EXPECT_EQ(G::dragSide(Shape::circle, panel, Point{350, 60}), 250); // dw 250, dh 240
    EXPECT_EQ(G::dragSide(Shape::rounded, panel, Point{50, 500}), 1);  // above and left
    EXPECT_DOUBLE_EQ(G::dragSide(Shape::wide, panel, Point{200, 200}), 100 * G::wideAspect);
    EXPECT_DOUBLE_EQ(G::dragSide(Shape::tall, panel, Point{250, 250}), 150 / 0.75);
    EXPECT_EQ(G::scrollSide(Rect(0, 0, 320, 180), 3, true), 323);
    EXPECT_EQ(G::scrollSide(Rect(0, 0, 150, 200), -2, false), 184);
}

// --- Windows ----------------------------------------------------------------------------------

// A camera that is FFmpeg's generated picture: a test card, or a solid colour.
std::unique_ptr<CameraReader> generatedCamera(const std::string& source,
                                              CameraReader::OnFrame onFrame,
                                              CameraReader::OnEnded onEnded, std::string* error)
{
    return CameraReader::open(CameraReader::generatedFormat, source, std::move(onFrame),
                              std::move(onEnded), error);
}

class WebcamBubbleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings = std::make_unique<UserDefaults>(dir.filePath("s.json"), Clock::system());
    }

    WebcamBubble& make(std::string source = "testsrc2=size=320x240:rate=30,realtime")
    {
        WebcamBubble::Options options;
        options.currentCamera = [this]() -> std::optional<CaptureDevices::Device> {
            if (!camera)
                return std::nullopt;
            return CaptureDevices::Device{*camera, "Test camera " + *camera, *camera};
        };
        // The camera thread's calls are counted once they returned, so a test knows what the
        // bubble made of them has been handed to the main thread.
        options.openCamera = [source, calls = cameraCalls](
                                 const CaptureDevices::Device&, CameraReader::OnFrame onFrame,
                                 CameraReader::OnEnded onEnded, std::string* error) {
            return generatedCamera(
                source,
                [onFrame, calls](const MediaSample& frame) {
                    onFrame(frame);
                    ++calls->frames;
                },
                [onEnded, calls](const std::string& reason) {
                    onEnded(reason);
                    ++calls->ends;
                },
                error);
        };
        options.pointer = [this] { return pointer; };
        options.onCameraLost = lost.recorder();
        bubble = std::make_unique<WebcamBubble>(*settings, clock, levels, std::move(options));
        return *bubble;
    }

    Rect frame() const { return *bubble->frame(); }
    double storedSide() const { return Preferences::webcamSize(*settings).value_or(-1); }

    // Triggers the menu item with this title.
    void pick(const QString& title)
    {
        std::unique_ptr<QMenu> menu = bubble->makeMenu();
        for (QAction* action : menu->actions())
            if (action->text() == title) {
                action->trigger();
                return;
            }
        FAIL() << "no item " << title.toStdString();
    }

    struct CameraCalls
    {
        std::atomic<int> frames = 0;
        std::atomic<int> ends = 0;
    };

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> settings;
    ManualClock clock;
    WindowLevels levels{clock};
    std::shared_ptr<CameraCalls> cameraCalls = std::make_shared<CameraCalls>();
    std::optional<std::string> camera = std::string("cam0");
    Point pointer{-1000, -1000};
    CallLog<std::string> lost;
    std::unique_ptr<WebcamBubble> bubble;
};

using WebcamBubbleWindows = WebcamBubbleFixture;

TEST_F(WebcamBubbleWindows, FirstShowOpensAKeptWindowInTheLowerRightCorner)
{
    WebcamBubble& b = make();
    const Rect area(100, 100, 1000, 600);
    ASSERT_TRUE(b.show(area));
    EXPECT_EQ(storedSide(), 144);
    EXPECT_EQ(frame(), Rect(100 + 1000 - 144 - 24, 124, 144, 144));
    EXPECT_EQ(levels.level(b.panel()), WebcamBubble::level);
    EXPECT_EQ(levels.level(b.handle()), WebcamBubble::handleLevel);
    EXPECT_EQ(WindowLevels::shared().level(b.panel()), std::nullopt);
    EXPECT_EQ(RecordedWindows::windowIdentifier(b.panel()), RecordedWindows::identifier);
    EXPECT_EQ(RecordedWindows::sharingType(b.panel()), SharingType::readOnly);
    EXPECT_EQ(RecordedWindows::sharingType(b.handle()), SharingType::none);
    // The handle overlaps the lower right corner, invisible until the pointer comes near.
    EXPECT_EQ(b.handle()->size(), QSize(22, 22));
    EXPECT_EQ(b.handle()->windowOpacity(), 0);
    EXPECT_EQ(b.bubble(), (std::pair{frame(), Shape::circle}));

    // A second show changes nothing.
    EXPECT_FALSE(b.show(Rect(0, 0, 400, 300)));
    EXPECT_EQ(frame(), Rect(100 + 1000 - 144 - 24, 124, 144, 144));

    b.close();
    EXPECT_FALSE(b.isShown());
    EXPECT_EQ(b.bubble(), std::nullopt);
    // The stored side and the area stay for the next show.
    EXPECT_EQ(b.area(), area);
    ASSERT_TRUE(b.show(Rect(0, 0, 3840, 2160)));
    EXPECT_EQ(storedSide(), 144);
}

TEST_F(WebcamBubbleWindows, ASmallAreaShowsASmallerBubbleThanItStores)
{
    WebcamBubble& b = make();
    settings->setInteger("webcamShape", 0);
    ASSERT_TRUE(b.show(Rect(0, 0, 100, 80)));
    EXPECT_EQ(storedSide(), 130);
    EXPECT_EQ(frame(), Rect(12, 8, 64, 64)); // 24 in from the right, centred upwards
}

TEST_F(WebcamBubbleWindows, NoCameraOrACameraThatCannotBeOpenedShowsNothing)
{
    camera.reset();
    EXPECT_FALSE(make().show(Rect(0, 0, 800, 600)));
    EXPECT_FALSE(bubble->isShown());

    camera = std::string("busy");
    EXPECT_FALSE(make("nosuchsource=1").show(Rect(0, 0, 800, 600)));
    EXPECT_FALSE(bubble->isShown());
}

TEST_F(WebcamBubbleWindows, MenuAndWheelResizeAroundTheCentreAndStoreTheLargerSide)
{
    WebcamBubble& b = make();
    ASSERT_TRUE(b.show(Rect(0, 0, 1000, 600)));
    const Point centre = frame().center();

    std::unique_ptr<QMenu> menu = b.makeMenu();
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles,
              (QStringList{"Circle", "Square", "Wide", "Tall", "-", "Small", "Medium", "Large"}));
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    EXPECT_FALSE(menu->actions()[2]->isChecked());

    pick("Small");
    EXPECT_EQ(storedSide(), 130);
    EXPECT_EQ(frame(), Rect(centre.x - 65, centre.y - 65, 130, 130));
    pick("Large");
    EXPECT_EQ(storedSide(), 320);
    EXPECT_EQ(frame(), Rect(1000 - 8 - 320, 8, 320, 320)); // centred, then pushed inside

    // A shape change keeps the stored side.
    pick("Tall");
    EXPECT_EQ(b.shape(), Shape::tall);
    EXPECT_EQ(settings->number("webcamShape"), 3);
    EXPECT_EQ(frame().size, (Size{240, 320}));
    EXPECT_EQ(storedSide(), 320);

    // A tall bubble stores its height; a trackpad gives points, a wheel eight per line.
    const struct
    {
        double delta;
        bool precise;
        double stored;
    } turns[] = {{10, true, 330}, {-2, false, 314}, {-1000, true, 90}, {1000, false, 520}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.stored);
        b.scroll(turn.delta, turn.precise);
        EXPECT_EQ(storedSide(), turn.stored);
        EXPECT_EQ(frame().height(), turn.stored);
    }

    pick("Wide");
    pick("Medium");
    // 200 × 113, a point higher when its centre falls between two points and it is made whole.
    EXPECT_EQ(frame().width(), 200);
    EXPECT_NEAR(frame().height(), 113, 1);
    EXPECT_EQ(storedSide(), 200);
}

TEST_F(WebcamBubbleWindows, DragsAndAreaChangesKeepTheBubbleInside)
{
    WebcamBubble& b = make();
    ASSERT_TRUE(b.show(Rect(0, 0, 1000, 600)));
    // Dragged partly out at the top left: snapped back with 8 points to spare.
    b.panel()->move(-60, -60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame().minX() == 8; }, 2000));
    EXPECT_EQ(frame().maxY(), 600 - 8);

    // The handle's drag keeps the top-left corner.
    const Rect before = frame();
    b.dragHandle(Point{before.minX() + 200, before.maxY() - 150});
    EXPECT_EQ(frame(), Rect(before.minX(), before.maxY() - 200, 200, 200));
    EXPECT_EQ(storedSide(), 200);

    // The area shrinks: the bubble stays near its top-left edges and shrinks to fit.
    b.follow(Rect(0, 300, 300, 200));
    EXPECT_EQ(frame(), Rect(8, 300 + 8, 184, 184));
    EXPECT_EQ(storedSide(), 200);
}

TEST_F(WebcamBubbleWindows, HandleFollowsThePointerAndHidingLeavesItAlone)
{
    WebcamBubble& b = make();
    ASSERT_TRUE(b.show(Rect(0, 0, 1000, 600)));
    const Rect f = frame();

    clock.advance(0.1);
    EXPECT_FALSE(b.handleWanted());
    pointer = Point{f.maxX() + 17, f.minY() - 17}; // within 18 points
    clock.advance(0.1);
    EXPECT_TRUE(b.handleWanted());
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.handle()->windowOpacity() == 1; }, 1000));
    pointer = Point{f.maxX() + 19, f.midY()};
    clock.advance(0.1);
    EXPECT_FALSE(b.handleWanted());

    // Hidden: the ticks leave the handle alone; shown again it stays invisible until the
    // pointer comes near.
    pointer = f.center();
    b.setHidden(true);
    EXPECT_FALSE(b.panel()->isVisible());
    EXPECT_EQ(b.bubble(), std::nullopt);
    clock.advance(0.3);
    EXPECT_FALSE(b.handleWanted());
    pointer = Point{-1000, -1000};
    b.setHidden(false);
    EXPECT_TRUE(b.panel()->isVisible());
    EXPECT_EQ(b.handle()->windowOpacity(), 0);
    clock.advance(0.1);
    EXPECT_FALSE(b.handleWanted());
    pointer = f.center();
    clock.advance(0.1);
    EXPECT_TRUE(b.handleWanted());

    // Closed: no more ticks.
    b.close();
    clock.advance(1);
    EXPECT_FALSE(b.isShown());
}

// Pixels within `tolerance` of `colour`.
int bubblePixelsNear(const QImage& image, QColor colour, int tolerance)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}

TEST_F(WebcamBubbleWindows, RendersTheCameraCutToItsShapeWithARing)
{
    // Left half green, right half blue: the bubble shows it mirrored. Drawn into one picture
    // rather than stacked from two, which FFmpeg does on slice threads of its own.
    WebcamBubble& b = make("color=c=0x0000ff:size=320x120:rate=30,"
                           "drawbox=x=0:y=0:w=160:h=120:color=0x00c800:t=fill,realtime");
    ASSERT_TRUE(b.show(Rect(0, 0, 1000, 600)));
    const QColor green(0, 200, 0), blue(0, 0, 255);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return bubblePixelsNear(b.panel()->grab().toImage(), green, 40) > 100; }, 5000));

    const struct
    {
        const char* item;
        QSize size;
        bool cornerClear;
    } looks[] = {{"Circle", {144, 144}, true}, {"Wide", {144, 81}, false}};
    for (const auto& look : looks) {
        SCOPED_TRACE(look.item);
        pick(look.item);
        QTest::qWait(50);
        const QImage image = b.panel()->grab().toImage();
        image.save(dir.filePath(QString("bubble-%1.png").arg(look.item)));
        ASSERT_EQ(image.width(), look.size.width());
        ASSERT_NEAR(image.height(), look.size.height(), 1);
        // The corner is see-through for a circle; the wide shape's 16-point corner leaves it
        // too, but not a point 14 in along the edge.
        EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
        EXPECT_EQ(image.pixelColor(14, 1).alpha() == 0, look.cornerClear);
        // A white ring along the edge, the picture inside, mirrored: blue now on the left.
        const QColor ring = image.pixelColor(look.size.width() / 2, 1);
        EXPECT_GT(ring.lightness(), 230);
        const int midY = look.size.height() / 2;
        EXPECT_LT(std::abs(image.pixelColor(20, midY).blue() - 255), 40);
        EXPECT_LT(std::abs(image.pixelColor(look.size.width() - 20, midY).green() - 200), 40);
        EXPECT_GT(bubblePixelsNear(image, blue, 40), look.size.width() * look.size.height() / 4);
    }
}

TEST_F(WebcamBubbleWindows, FeedingHandsMirroredMonotonicFramesToTheFeedInsteadOfTheWindow)
{
    WebcamBubble& b = make();
    ASSERT_TRUE(b.show(Rect(0, 0, 1000, 600)));
    auto feed = std::make_shared<CameraFeed>();
    CallLog<MediaSample> frames;
    feed->setReceiver(frames.recorder());

    b.startFeeding(feed);
    EXPECT_TRUE(b.isFeeding());
    EXPECT_EQ(RecordedWindows::windowIdentifier(b.panel()), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.size() >= 6; }, 5000));
    b.stopFeeding();
    EXPECT_EQ(RecordedWindows::windowIdentifier(b.panel()), RecordedWindows::identifier);

    const auto got = frames.values();
    const double now = Clock::system().now();
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].kind(), MediaSample::Kind::video);
        EXPECT_EQ(got[i].image().format(), QImage::Format_RGB32); // BGRA in memory
        EXPECT_LE(got[i].presentationTime(), now);
        if (i > 0) {
            EXPECT_GT(got[i].presentationTime(), got[i - 1].presentationTime());
        }
    }
    ASSERT_TRUE(feed->frame().has_value());
    // No frame reaches the feed once feeding stopped, while the camera goes on: a frame the
    // feeder still held is passed on by the time the camera's next call returned.
    const int stoppedAt = cameraCalls->frames;
    ASSERT_TRUE(QTest::qWaitFor([&] { return cameraCalls->frames >= stoppedAt + 1; }, 5000));
    const std::size_t after = frames.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cameraCalls->frames >= stoppedAt + 4; }, 5000));
    EXPECT_EQ(frames.size(), after);
}

TEST_F(WebcamBubbleWindows, ACameraThatStopsHidesTheBubbleAndSaysSoOnce)
{
    // Ten frames, then the input ends, as when the camera is pulled out.
    WebcamBubble& b = make("testsrc2=size=160x120:rate=30:duration=0.33,realtime");
    ASSERT_TRUE(b.show(Rect(0, 0, 1000, 600)));
    auto feed = std::make_shared<CameraFeed>();
    b.startFeeding(feed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lost.size() == 1; }, 5000));
    EXPECT_TRUE(b.isHidden());
    EXPECT_EQ(b.bubble(), std::nullopt);
    EXPECT_FALSE(feed->frame().has_value());
    // Once the camera's end has returned, all it handed to the main thread is delivered by one
    // pass over the posted events.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cameraCalls->ends == 1; }, 5000));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(lost.size(), 1u);
}

TEST_F(WebcamBubbleWindows, SwitchingCamerasKeepsTheSameOneOrOpensTheNew)
{
    WebcamBubble& b = make();
    EXPECT_FALSE(b.useCurrentCamera()); // closed
    ASSERT_TRUE(b.show(Rect(0, 0, 1000, 600)));
    EXPECT_TRUE(b.useCurrentCamera());
    EXPECT_EQ(b.cameraName(), QStringLiteral("Test camera cam0"));
    camera = std::string("cam1");
    EXPECT_TRUE(b.useCurrentCamera());
    EXPECT_EQ(b.cameraName(), QStringLiteral("Test camera cam1"));
    camera.reset();
    EXPECT_FALSE(b.useCurrentCamera());
    EXPECT_TRUE(b.isShown());
}

} // namespace
} // namespace zevrin
