// The content watcher and its window streams over scripted captures: the test plays the capture
// thread, handing frames in as a capture would, and moves a manual clock for the 0.3-second
// check and the 0.25-second settle wait.

#include "StickyInk/ScrollWatch.h"
#include "StickyInk/WindowStream.h"

#include "core/Sticky/SyntheticPage.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

using namespace zevrin;

namespace {

// An 8-bit BGRA capture of a synthetic picture: level q becomes grey 16·q (255 for 16), which
// reduces back to q.
std::vector<std::uint8_t> toBgra8(const synthetic::Image& image, int bytesPerRow)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bytesPerRow * image.h), 0x77);
    for (int y = 0; y < image.h; ++y) {
        for (int x = 0; x < image.w; ++x) {
            const auto c = static_cast<std::uint8_t>(
                std::min<std::uint32_t>(16 * (image.at(x, y) & 0xFF), 255));
            std::uint8_t* p = out.data() + y * bytesPerRow + 4 * x;
            p[0] = p[1] = p[2] = c;
            p[3] = 0xFF;
        }
    }
    return out;
}

// Captures that the test feeds by hand.
struct FakeCaptures
{
    struct Capture final : WindowCapture
    {
        FakeCaptures* owner = nullptr;
        WindowIdentity window;
        StreamSize size;
        FrameHandler onFrame;
        StopHandler onStop;

        ~Capture() override { owner->live.erase(window); }
        void start(FrameHandler frames, StopHandler stop) override
        {
            onFrame = std::move(frames);
            onStop = std::move(stop);
        }
        void resize(int width, int height) override
        {
            size.w = width;
            size.h = height;
        }
        // Hands a picture in, as the capture's thread does; returns once the stream read it.
        void push(const synthetic::Image& image, int padding = 0)
        {
            const int bytesPerRow = 4 * image.w + padding;
            const std::vector<std::uint8_t> bytes = toBgra8(image, bytesPerRow);
            onFrame({bytes, image.w, image.h, bytesPerRow, FramePixels::CaptureFormat::bgra8});
        }
    };

    std::map<WindowIdentity, Capture*> live;
    std::vector<WindowIdentity> made;
    std::function<void(const WindowIdentity&)> whileMaking;

    ScrollWatch::StreamFactory factory()
    {
        return [this](const WindowIdentity& window, StreamSize size) {
            made.push_back(window);
            if (whileMaking)
                whileMaking(window);
            auto capture = std::make_unique<Capture>();
            capture->owner = this;
            capture->window = window;
            capture->size = size;
            live[window] = capture.get();
            return capture;
        };
    }
};

const WindowIdentity windowA{0x400001, 1};
const WindowIdentity windowB{0x500001, 2};

struct Delivered
{
    WindowIdentity window;
    ContentFrame frame;
    double scale;
    int serial;
};

class ScrollWatchFixture : public ::testing::Test
{
protected:
    ManualClock clock;
    FakeCaptures captures;
    std::vector<ListedWindow> windows;
    std::unique_ptr<ScrollWatch> watch;
    std::vector<Delivered> delivered;

    void SetUp() override
    {
        watch = std::make_unique<ScrollWatch>(
            clock, [this] { return WindowSnapshot(windows); }, captures.factory());
        watch->onFrame = [this](const WindowIdentity& window, const ContentFrame& frame,
                                double scale) {
            delivered.push_back({window, frame, scale, watch->serial()});
        };
    }

    void show(const WindowIdentity& id, Rect bounds)
    {
        std::erase_if(windows, [&](const ListedWindow& w) { return w.identity == id; });
        ListedWindow w;
        w.identity = id;
        w.pid = 4242;
        w.bounds = bounds;
        w.onScreen = true;
        windows.push_back(w);
    }

    // Lets the streams' queues finish and the main thread take what they handed over.
    void catchUp()
    {
        for (int round = 0; round < 3; ++round) {
            for (const auto& [window, capture] : captures.live)
                if (WindowStream* stream = watch->stream(window))
                    stream->flush();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
};

using ScrollWatchStreams = ScrollWatchFixture;

} // namespace

TEST(ScrollWatch, ScaleComesFromTheScreenShowingMostOfTheWindow)
{
    const std::vector<ScrollWatch::Screen> sideBySide{{Rect(0, 0, 1000, 800), 1},
                                                      {Rect(1000, 0, 1000, 800), 2}};
    struct Case
    {
        const char* name;
        Rect window;
        std::vector<ScrollWatch::Screen> screens;
        double scale;
    };
    const Case cases[] = {
        {"inside the first", Rect(100, 100, 400, 300), sideBySide, 1},
        {"mostly on the second", Rect(900, 100, 400, 300), sideBySide, 2},
        {"equal parts: the earlier screen", Rect(800, 100, 400, 300), sideBySide, 1},
        {"equal parts, screens listed the other way",
         Rect(800, 100, 400, 300),
         {sideBySide[1], sideBySide[0]},
         2},
        {"on no screen: the first", Rect(5000, 5000, 10, 10), sideBySide, 1},
        {"no screen at all", Rect(0, 0, 10, 10), {}, 2},
        {"a fractional ratio stays fractional",
         Rect(0, 0, 10, 10),
         {{Rect(0, 0, 100, 100), 1.5}},
         1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScrollWatch::scale(c.window, c.screens), c.scale);
    }
}

TEST(ScrollWatch, CaptureSizeCutsPointsBeforeScaling)
{
    EXPECT_EQ(ScrollWatch::captureSize(Rect(3.5, 7.25, 800.6, 600.4), 2),
              (StreamSize{1600, 1200, 2}));
    EXPECT_EQ(ScrollWatch::captureSize(Rect(0, 0, 640.99, 480.99), 1), (StreamSize{640, 480, 1}));
    // At 1.5 the capture holds the window's device pixels: 1001 x 601 pixels list as
    // 667.33 x 400.67 points and are captured 1000 x 600 from their top-left corner.
    EXPECT_EQ(ScrollWatch::captureSize(Rect(10, 20, 1001 / 1.5, 601 / 1.5), 1.5),
              (StreamSize{1000, 600, 1.5}));
}

TEST_F(ScrollWatchStreams, TheSameSetStartsNoSyncAndAChangeDuringASyncOneMorePass)
{
    show(windowA, Rect(10, 10, 400, 300));
    show(windowB, Rect(500, 10, 400, 300));
    // While the stream of A is being made, B joins the set: one more pass starts B's.
    captures.whileMaking = [this](const WindowIdentity& window) {
        if (window == windowA)
            watch->setWatched({windowA, windowB});
    };
    watch->setWatched({windowA});
    EXPECT_TRUE(watch->syncing());
    catchUp();
    EXPECT_FALSE(watch->syncing());
    EXPECT_EQ(watch->syncPasses(), 2);
    EXPECT_EQ(captures.made, (std::vector<WindowIdentity>{windowA, windowB}));
    EXPECT_NE(watch->stream(windowA), nullptr);
    EXPECT_NE(watch->stream(windowB), nullptr);

    captures.whileMaking = nullptr;
    watch->setWatched({windowA, windowB});
    EXPECT_FALSE(watch->syncing());
    catchUp();
    EXPECT_EQ(watch->syncPasses(), 2);

    // Dropping a window ends its capture; a window off screen gets a stream once it is shown,
    // at the next check.
    const WindowIdentity hidden{0x600001, 3};
    watch->setWatched({windowA, hidden});
    catchUp();
    EXPECT_EQ(watch->stream(windowB), nullptr);
    EXPECT_FALSE(captures.live.contains(windowB));
    EXPECT_EQ(watch->stream(hidden), nullptr);
    show(hidden, Rect(0, 400, 300, 200));
    clock.advance(ScrollWatch::checkSeconds);
    catchUp();
    ASSERT_NE(watch->stream(hidden), nullptr);
    EXPECT_EQ(watch->stream(hidden)->size(), (StreamSize{300, 200, 1}));

    // A capture that ends by itself is dropped, and the next check starts a new one.
    captures.live.at(hidden)->onStop();
    catchUp();
    EXPECT_EQ(watch->stream(hidden), nullptr);
    clock.advance(ScrollWatch::checkSeconds);
    catchUp();
    EXPECT_NE(watch->stream(hidden), nullptr);
    EXPECT_EQ(std::count(captures.made.begin(), captures.made.end(), hidden), 2);
}

TEST_F(ScrollWatchStreams, ChecksRunOnlyWhileSomethingIsWatched)
{
    // An idle program has nothing watched and must not be woken for the check.
    EXPECT_EQ(clock.pending(), 0u);
    show(windowA, Rect(10, 10, 400, 300));
    watch->setWatched({windowA});
    catchUp();
    EXPECT_EQ(clock.pending(), 1u);
    clock.advance(ScrollWatch::checkSeconds);
    catchUp();
    EXPECT_EQ(clock.pending(), 1u) << "the check goes on while a window is watched";

    watch->setWatched({});
    catchUp();
    clock.advance(ScrollWatch::checkSeconds);
    catchUp();
    EXPECT_EQ(clock.pending(), 0u);
    watch->setWatched({windowA});
    catchUp();
    EXPECT_EQ(clock.pending(), 1u) << "watching again starts the check again";
}

TEST_F(ScrollWatchStreams, AResizedWindowGetsItsNewSizeAtTheNextCheck)
{
    show(windowA, Rect(10, 10, 400, 300));
    watch->setWatched({windowA});
    catchUp();
    FakeCaptures::Capture* capture = captures.live.at(windowA);
    // The frames that changed, not the settled ones that follow them.
    const auto changes = [this] {
        std::vector<ContentFrame> out;
        for (const Delivered& d : delivered)
            if (!d.frame.settled)
                out.push_back(d.frame);
        return out;
    };
    const synthetic::Image page = synthetic::textPage(400, 300, 11);
    capture->push(page);
    catchUp();
    ASSERT_EQ(changes().size(), 1u);
    EXPECT_FALSE(changes()[0].prevV);

    // Buffers that do not hold the expected frame are never read.
    capture->onFrame(
        {std::span<const std::uint8_t>(), 400, 300, 1600, FramePixels::CaptureFormat::bgra8});
    const std::vector<std::uint8_t> tooShortRows(400 * 4 * 300);
    capture->onFrame({tooShortRows, 400, 300, 1596, FramePixels::CaptureFormat::bgra8});
    catchUp();
    EXPECT_EQ(changes().size(), 1u);

    show(windowA, Rect(10, 10, 500.7, 320));
    clock.advance(ScrollWatch::checkSeconds);
    catchUp();
    EXPECT_EQ(watch->stream(windowA)->size(), (StreamSize{500, 320, 1}));
    EXPECT_EQ(capture->size, (StreamSize{500, 320, 1}));

    capture->push(synthetic::textPage(400, 300, 12)); // still the old size: dropped
    catchUp();
    EXPECT_EQ(changes().size(), 1u);
    capture->push(synthetic::textPage(500, 320, 13), 64);
    catchUp();
    ASSERT_EQ(changes().size(), 2u);
    EXPECT_EQ(changes()[1].w, 500);
    EXPECT_EQ(changes()[1].h, 320);
    EXPECT_FALSE(changes()[1].prevV); // nothing of the old size to compare with

    // An unchanged size at the next check changes nothing.
    clock.advance(ScrollWatch::checkSeconds);
    catchUp();
    EXPECT_EQ(capture->size, (StreamSize{500, 320, 1}));
}

TEST_F(ScrollWatchStreams, TwoWindowsGetInterleavedSerials)
{
    show(windowA, Rect(10, 10, 400, 300));
    show(windowB, Rect(500, 10, 300, 200));
    watch->setWatched({windowA, windowB});
    catchUp();
    captures.live.at(windowA)->push(synthetic::textPage(400, 300, 1));
    catchUp();
    captures.live.at(windowB)->push(synthetic::textPage(300, 200, 2));
    catchUp();
    captures.live.at(windowA)->push(synthetic::textPage(400, 300, 3));
    catchUp();

    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[0].window, windowA);
    EXPECT_EQ(delivered[1].window, windowB);
    EXPECT_EQ(delivered[2].window, windowA);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(delivered[static_cast<std::size_t>(i)].serial, i + 1);
    EXPECT_EQ(watch->serial(), 3);
    EXPECT_EQ(watch->latest().at(windowA).serial, 3);
    EXPECT_EQ(watch->latest().at(windowB).serial, 2);
    EXPECT_EQ(watch->latest().at(windowB).f.w, 300);

    // Frames of a window no longer watched are dropped, and its latest frame is forgotten.
    watch->setWatched({windowA});
    watch->deliver(windowB, delivered[1].frame, 1);
    EXPECT_EQ(watch->serial(), 3);
    EXPECT_FALSE(watch->latest().contains(windowB));
}

// --- The stream alone ---

namespace {

struct StreamRig
{
    ManualClock clock;
    FakeCaptures captures;
    FakeCaptures::Capture* capture = nullptr;
    std::mutex mutex;
    std::vector<ContentFrame> frames; // guarded by mutex
    std::unique_ptr<WindowStream> stream;

    StreamRig(int w, int h)
    {
        auto made = captures.factory()(windowA, StreamSize{w, h, 2});
        capture = static_cast<FakeCaptures::Capture*>(made.get());
        stream = std::make_unique<WindowStream>(
            std::move(made), StreamSize{w, h, 2}, clock,
            [this](ContentFrame frame, double scale) {
                EXPECT_EQ(scale, 2);
                std::lock_guard lock(mutex);
                frames.push_back(std::move(frame));
            },
            [] {});
        stream->start();
    }

    void advance(double seconds)
    {
        clock.advance(seconds);
        stream->flush();
    }

    std::vector<ContentFrame> taken()
    {
        std::lock_guard lock(mutex);
        return std::exchange(frames, {});
    }
};

int settledCount(const std::vector<ContentFrame>& frames)
{
    return static_cast<int>(std::count_if(frames.begin(), frames.end(),
                                          [](const ContentFrame& f) { return f.settled; }));
}

} // namespace

TEST(WindowStream, SettlesOnceAQuarterSecondAfterTheLastLargeChange)
{
    StreamRig rig(480, 360);
    const synthetic::Image document = synthetic::textPage(480, 2000, 5);

    // Scrolling by 30 rows every 0.2 seconds: every frame a large change, none settles.
    for (int step = 0; step < 6; ++step) {
        if (step > 0)
            rig.advance(0.2);
        rig.capture->push(synthetic::crop(document, 0, 30 * step, 480, 360));
    }
    rig.stream->flush();
    std::vector<ContentFrame> frames = rig.taken();
    EXPECT_EQ(frames.size(), 6u);
    EXPECT_EQ(settledCount(frames), 0);
    ASSERT_EQ(frames[5].shifts.size(), 1u);
    EXPECT_EQ(frames[5].shifts[0].dy, -30);

    // Identical pixels end after hashing: nothing is handed on.
    rig.capture->push(synthetic::crop(document, 0, 150, 480, 360));
    rig.stream->flush();
    EXPECT_TRUE(rig.taken().empty());

    // A small change 0.1 s after the last large one neither settles nor delays the wait, and
    // the settled frame carries it.
    rig.advance(0.1);
    synthetic::Image small = synthetic::crop(document, 0, 150, 480, 360);
    for (int x = 200; x < 260; ++x)
        small.at(x, 10) = synthetic::level(3);
    rig.capture->push(small);
    rig.stream->flush();
    frames = rig.taken();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].smallChange());
    EXPECT_FALSE(frames[0].settled);

    rig.advance(0.14);
    EXPECT_TRUE(rig.taken().empty());
    rig.advance(0.01 + 1e-9);
    frames = rig.taken();
    ASSERT_EQ(frames.size(), 1u);
    const ContentFrame& settled = frames[0];
    EXPECT_TRUE(settled.settled);
    ASSERT_TRUE(settled.segs);
    EXPECT_FALSE(settled.segs->hash.empty());
    EXPECT_EQ(settled.segs->w, 480);
    const auto smallImage = ContentFrame::brightnessBgra8(toBgra8(small, 4 * 480), 480, 360, 1920);
    EXPECT_EQ(settled.v, ContentFrame::make(*smallImage, 480, 360)->v);

    // Exactly one settled frame, however long the window stays quiet.
    rig.advance(5);
    EXPECT_TRUE(rig.taken().empty());
}

TEST(WindowStream, ASmallChangeWithNothingWaitingSettlesNothing)
{
    StreamRig rig(480, 360);
    const synthetic::Image page = synthetic::textPage(480, 360, 8);
    rig.capture->push(page); // the first frame: a large change
    rig.advance(WindowStream::settleSeconds);
    std::vector<ContentFrame> frames = rig.taken();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(frames[1].settled);

    synthetic::Image small = page;
    small.at(100, 100) = synthetic::level(0);
    rig.capture->push(small);
    rig.advance(1);
    frames = rig.taken();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_FALSE(frames[0].settled);
}

// Frames above splitPixels are reduced by two threads; the result must be the frame one thread
// makes, scroll included.
TEST(WindowStream, LargeFramesSplitOverTwoThreadsGiveTheSameFrames)
{
    const int w = 2600;
    const int h = 1600;
    ASSERT_GT(static_cast<long long>(w) * h, WindowStream::splitPixels);
    StreamRig rig(w, h);
    const synthetic::Image document = synthetic::textPage(w, h + 90, 31);
    const synthetic::Image first = synthetic::crop(document, 0, 0, w, h);
    const synthetic::Image second = synthetic::crop(document, 0, 90, w, h);
    rig.capture->push(first, 16);
    rig.capture->push(second);
    rig.stream->flush();
    const std::vector<ContentFrame> frames = rig.taken();
    ASSERT_EQ(frames.size(), 2u);

    const auto firstImage = ContentFrame::brightnessBgra8(toBgra8(first, 4 * w), w, h, 4 * w);
    const auto secondImage = ContentFrame::brightnessBgra8(toBgra8(second, 4 * w), w, h, 4 * w);
    const auto firstFrame = ContentFrame::make(*firstImage, w, h);
    const auto secondFrame =
        ContentFrame::make(*secondImage, w, h, ContentFrame::Previous{*firstImage, *firstFrame});
    EXPECT_EQ(frames[0], *firstFrame);
    EXPECT_EQ(frames[1], *secondFrame);
    ASSERT_EQ(frames[1].shifts.size(), 1u);
    EXPECT_EQ(frames[1].shifts[0].dy, -90);
}
