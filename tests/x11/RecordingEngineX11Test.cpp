// The recording engine on the real display: an area over another program's changing window,
// recorded with a pause, then read back as a player would.

#include "ClientWindow.h"
#include "ForeignClient.h"
#include "MediaProbe.h"
#include "MoviePictures.h"
#include "RecordingEngineFakes.h"
#include "RecordingRun.h"
#include "X11TestSupport.h"
#include "audio/PulseTestServer.h"

#include "Core/Recording/RecordingMath.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/WindowLevels.h"
#include "Recorder/PickableWindow.h"
#include "Recorder/RecorderControlBar.h"
#include "Recorder/RecordingEngineLive.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cmath>
#include <numbers>

namespace zevrin {
namespace {

namespace fs = std::filesystem;
using namespace test;

// A settings store without a microphone pick, so the system's default microphone is recorded.
const UserDefaults& noPicks()
{
    static QTemporaryDir dir;
    static UserDefaults store(dir.filePath("settings.json"), Clock::system());
    return store;
}

// The real screen capture, scheduled and stamped on `clock`.
RecordingSources realSources(Clock& clock = Clock::system())
{
    return RecordingSources::system(noPicks(), clock, ScreenGrabber::shared());
}

// Repaints a window of another program from this process's own connection: its background
// colour changes and the server clears it to the new one.
class BackgroundPainter
{
public:
    explicit BackgroundPainter(std::uint32_t window)
        : c_(xcb_connect(nullptr, nullptr)), window_(window)
    {
    }
    ~BackgroundPainter() { xcb_disconnect(c_); }
    void paint(QRgb colour)
    {
        const std::uint32_t pixel = colour & 0xffffffu;
        xcb_change_window_attributes(c_, window_, XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(c_, 0, window_, 0, 0, 0, 0);
        xcb_flush(c_);
    }

private:
    xcb_connection_t* c_;
    std::uint32_t window_;
};

// A window of another program that draws nothing (no background either) and shows only a
// small square at its top left. Its contents elsewhere are whatever the server put there when
// it was mapped: what the screen showed beneath it then. A capture that painted all of it
// would bring back pixels that are no longer anywhere on the screen.
class ShapedUnpainted
{
public:
    ShapedUnpainted(QRect geometry, int shown) : c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root,
                          std::int16_t(geometry.x()), std::int16_t(geometry.y()),
                          std::uint16_t(geometry.width()), std::uint16_t(geometry.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_OVERRIDE_REDIRECT, values);
        const xcb_rectangle_t square{0, 0, std::uint16_t(shown), std::uint16_t(shown)};
        xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                             XCB_CLIP_ORDERING_UNSORTED, window_, 0, 0, 1, &square);
        xcb_map_window(c_, window_);
        xcb_flush(c_);
    }
    ~ShapedUnpainted() { xcb_disconnect(c_); }
    std::uint32_t id() const { return window_; }

private:
    xcb_connection_t* c_;
    xcb_window_t window_ = 0;
};

std::vector<std::string> hiddenFiles(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().starts_with("."))
            names.push_back(entry.path().filename().string());
    return names;
}

TEST(RecordingEngine, RecordsAnAreaOfAnotherProgramWithPointerAndPause)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area(400, 300, 320, 240);
    const QColor red(255, 0, 0), green(0, 200, 0), magenta(255, 0, 255);

    ClientWindow client(area, QColor(40, 60, 160));
    ASSERT_TRUE(client.waitUntilViewable());
    BackgroundPainter painter(client.id());
    int shade = 0;
    QTimer animate;
    QObject::connect(&animate, &QTimer::timeout, &animate, [&] {
        shade = (shade + 7) % 120;
        painter.paint(qRgb(40, 60 + shade, 160));
    });
    animate.start(15);

    SolidFloatingWindow own(25, QRect(420, 320, 60, 60), red);
    SolidFloatingWindow kept(25, QRect(600, 420, 60, 40), green);
    RecordedWindows::setWindowIdentifier(&kept, RecordedWindows::identifier);
    own.show();
    kept.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&kept));
    // Exposed is not yet painted: the first picture of the movie must already have it.
    ASSERT_TRUE(
        waitFor([&] { return countNear(screenArea(kept.geometry()), green, 40) == 60 * 40; }));

    auto pointer = std::make_shared<PointerFeed>();
    QImage arrow(16, 16, QImage::Format_ARGB32_Premultiplied);
    arrow.fill(magenta);
    pointer->setValue(PointerFeed::Now{100, 180, arrow, 16, 16, 0, 0});

    // The capture and the tone run on the test's clock, moved one frame at a time: the movie
    // must then last exactly the time recorded, the pause cut out.
    ManualClock clock;
    auto toneUntil = std::make_shared<std::atomic<double>>(0);
    RecordingSources sources = realSources(clock);
    sources.openSound = LiveTone::opener(clock, toneUntil);
    RecordingEngineLive engine(sources, clock);
    QTemporaryDir dir;
    const fs::path folder(dir.path().toStdString());
    RecordingEngine::Options options;
    options.systemAudio = true;
    options.pointer = pointer;
    ASSERT_TRUE(prepareAndWait(
        engine, RecordingTarget::area(screen, ScreenSpace::current().fromQt(QRectF(area))), options,
        folder / ".recording-x.mp4"));

    // The capture's ticks fall due every 1/30 s from when it started, which is now. Each step
    // moves the clock just past a time and waits until the capture has dealt with every tick
    // due by then (grabbed, skipped or found passed), so each frame is stamped on its tick. The
    // pause starts and ends half-way between ticks and lasts exactly a second: the frames after
    // it then go on the same 1/30 s grid as the frames before it.
    const double start = clock.now();
    const auto ticksDealtWith = [&engine] {
        const auto stats = engine.stats();
        return stats.framesCaptured + stats.framesDroppedAtCapture + stats.framesSkipped +
               stats.framesRepeated + stats.ticksMissed;
    };
    const auto moveTo = [&](double seconds) {
        clock.advance(start + seconds + 1e-6 - clock.now());
        const auto due = std::int64_t(std::floor(seconds * 30 + 1e-3)) + 1;
        return waitFor([&] { return ticksDealtWith() >= due; });
    };
    const auto frames = [&](int from, int to) {
        for (int k = from; k <= to; ++k)
            if (!moveTo(k / 30.0))
                return false;
        return true;
    };
    ASSERT_TRUE(moveTo(0));
    engine.go();
    engine.stats(); // `go` is stamped on the engine's queue: a round trip before time moves
    ASSERT_TRUE(frames(1, 30));
    ASSERT_TRUE(moveTo(1.0 + 1 / 60.0));
    engine.pause();
    ASSERT_TRUE(moveTo(2.0 + 1 / 60.0));
    engine.resume();
    ASSERT_TRUE(frames(61, 90));
    // The tone's last 20 ms are out, and through the engine's queue, before the stop.
    ASSERT_TRUE(waitFor([&] { return toneUntil->load() >= start + 3.0 - 1e-3; }));
    const auto stats = engine.stats();
    const double beforePause = 1.0 + 1 / 60.0;
    const double recorded = 2.0;

    const fs::path saveTo = folder / "Zevrin_1.mp4";
    const fs::path clean = folder / "rec-clean" / "Zevrin_1.mov";
    ASSERT_TRUE(stopAndWait(engine, saveTo, clean));
    EXPECT_TRUE(hiddenFiles(folder).empty());

    const auto movie = probeMovie(saveTo);
    ASSERT_EQ(movie.streams.size(), 2u);
    EXPECT_EQ(movie.streams[0].codec, "h264");
    EXPECT_EQ(movie.streams[0].width, 320);
    EXPECT_EQ(movie.streams[0].height, 240);
    EXPECT_EQ(movie.streams[1].codec, "aac");
    // Pictures from both sides of the pause, each at its tick's time less the pause: all on one
    // 1/30 s grid from 0 to the time recorded (the container rounds to its time base). A frame
    // may be missing where the encoder fell behind, never one out of place.
    const auto counts = [&] {
        return std::to_string(stats.written.videoWritten) + " written, " +
               std::to_string(stats.written.videoDropped) + " dropped";
    };
    ASSERT_FALSE(movie.videoFrameSeconds.empty());
    EXPECT_NEAR(movie.videoFrameSeconds.front(), 0, 1e-3) << counts();
    // The last tick's picture may have been left out as unchanged, and a still is written only
    // where the screen stood still longer; the grid below is what shows the pause cut exactly.
    EXPECT_LE(movie.videoFrameSeconds.back(), recorded + 1e-3) << counts();
    EXPECT_GE(movie.videoFrameSeconds.back(), recorded - 3 / 30.0 - 1e-3) << counts();
    for (std::size_t i = 0; i < movie.videoFrameSeconds.size(); ++i) {
        const double t = movie.videoFrameSeconds[i];
        EXPECT_NEAR(t, std::round(t * 30) / 30, 1e-3) << i;
        if (i > 0) {
            ASSERT_GT(t, movie.videoFrameSeconds[i - 1]) << i;
        }
    }
    EXPECT_TRUE(std::any_of(movie.videoFrameSeconds.begin(), movie.videoFrameSeconds.end(),
                            [&](double t) { return t > beforePause; }));
    EXPECT_NEAR(movie.streams[0].durationSeconds, movie.videoFrameSeconds.back() + 1 / 30.0, 1e-3);

    const auto mainPictures = moviePictures(saveTo, 10);
    const auto cleanPictures = moviePictures(clean, 10);
    ASSERT_FALSE(mainPictures.empty());
    ASSERT_FALSE(cleanPictures.empty());
    for (const QImage& picture : mainPictures) {
        EXPECT_EQ(countNear(picture, red, 60), 0) << "our own window was recorded";
        EXPECT_GT(countNear(picture, green, 40), 60 * 40 / 2) << "the kept window is missing";
        EXPECT_GT(countNear(picture, magenta, 50), 16 * 16 / 2) << "no pointer";
    }
    for (const QImage& picture : cleanPictures) {
        EXPECT_EQ(countNear(picture, magenta, 50), 0) << "the clean copy has the pointer";
        EXPECT_GT(countNear(picture, green, 40), 60 * 40 / 2);
    }
    // The window of the other program moved on while it was recorded.
    EXPECT_NE(mainPictures.front().pixel(10, 230), mainPictures.back().pixel(10, 230));
}

// What the setup hands over when the user picks another program's window: the movie has the
// window's size.
TEST(RecordingEngine, APickedWindowOfAnotherProgramIsRecordedAtItsSize)
{
    ForeignClient other;
    ForeignClient::Options look;
    look.title = "picked";
    const xcb_window_t id = other.create(300, 200, 320, 240, look);
    std::optional<PickableWindow> picked;
    ASSERT_TRUE(waitFor([&] {
        for (const PickableWindow& w : PickableWindow::all()) {
            if (w.id == id && w.frame.size.width > 0) {
                picked = w;
                return true;
            }
        }
        return false;
    }));

    auto engine = std::make_unique<RecordingEngineLive>(realSources(), Clock::system());
    QTemporaryDir dir;
    const fs::path folder(dir.path().toStdString());
    ASSERT_TRUE(prepareAndWait(*engine, picked->target(QGuiApplication::primaryScreen()), {},
                               folder / ".recording-w.mp4"));
    engine->go();
    QTest::qWait(700);
    ASSERT_TRUE(stopAndWait(*engine, folder / "Zevrin_w.mp4"));

    const auto movie = probeMovie(folder / "Zevrin_w.mp4");
    ASSERT_FALSE(movie.streams.empty());
    const Size expected = RecordingMath::videoSize(picked->frame.size, 1);
    EXPECT_EQ(movie.streams[0].width, int(expected.width));
    EXPECT_EQ(movie.streams[0].height, int(expected.height));
    // The window itself, not its frame or the screen: within a frame's border of its own size.
    EXPECT_NEAR(movie.streams[0].width, 320, 12);
    EXPECT_NEAR(movie.streams[0].height, 240, 40);
}

// Waits until the engine has written `frames` more pictures.
bool waitForMoreFrames(RecordingEngineLive& engine, std::int64_t frames)
{
    const std::int64_t from = engine.stats().written.videoWritten;
    return waitFor([&] { return engine.stats().written.videoWritten >= from + frames; }, 20000);
}

// Pixels of `part` of a movie's picture that are not within `tolerance` of `colour`, an edge of
// two pixels left aside for the blur of compression.
int notNear(const QImage& picture, QRect part, QColor colour, int tolerance)
{
    const QRect inner = part.adjusted(2, 2, -2, -2);
    return inner.width() * inner.height() - countNear(picture.copy(inner), colour, tolerance);
}

// A window recording holds the picked window and our kept windows, nothing else: another
// program's window that comes over it while it is recorded is in no frame, nor is a window of
// ours that is not kept. Where they cover it, the window's own contents are recorded.
TEST(RecordingEngine, AWindowRecordingShowsNothingThatCoversTheWindow)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect place(300, 200, 320, 240);
    const QColor picked(40, 60, 160), cover(250, 220, 0), green(0, 200, 0), red(255, 0, 0);
    // The pointer is recorded too: an earlier test may have left it over the window.
    fakeMotion(QPoint(1900, 1060));
    ClientWindow window(place, picked);
    ASSERT_TRUE(window.waitUntilViewable());
    SolidFloatingWindow kept(25, QRect(320, 220, 60, 40), green);
    RecordedWindows::setWindowIdentifier(&kept, RecordedWindows::identifier);
    kept.show();
    ASSERT_TRUE(
        waitFor([&] { return countNear(screenArea(kept.geometry()), green, 40) == 60 * 40; }));

    RecordingEngineLive engine(realSources(), Clock::system());
    QTemporaryDir dir;
    const fs::path folder(dir.path().toStdString());
    ASSERT_TRUE(
        prepareAndWait(engine,
                       RecordingTarget::oneWindow(window.id(), screen,
                                                  ScreenSpace::current().fromQt(QRectF(place))),
                       {}, folder / ".recording-c.mp4"));
    engine.go();
    ASSERT_TRUE(waitForMoreFrames(engine, 5));

    // Another program's window slides over the lower right of the picked one; one of ours
    // comes up over its upper right.
    const QRect covering(460, 320, 300, 200);
    ClientWindow other(covering, cover);
    ASSERT_TRUE(other.waitUntilViewable());
    const QRect ownPlace(540, 230, 50, 50);
    SolidFloatingWindow own(25, ownPlace, red);
    own.show();
    ASSERT_TRUE(waitFor([&] {
        return countNear(screenArea(covering.intersected(place)), cover, 40) > 0 &&
               countNear(screenArea(ownPlace), red, 40) == 50 * 50;
    }));
    ASSERT_TRUE(waitForMoreFrames(engine, 15));
    const fs::path saveTo = folder / "Zevrin_c.mp4";
    ASSERT_TRUE(stopAndWait(engine, saveTo));

    const QRect overlap = covering.intersected(place).translated(-place.topLeft());
    const QRect ownOverlap = ownPlace.translated(-place.topLeft());
    int frames = 0;
    forEachMoviePicture(saveTo, [&](const QImage& picture, int index) {
        ++frames;
        ASSERT_EQ(picture.size(), place.size());
        EXPECT_EQ(countNear(picture.copy(overlap), cover, 60), 0)
            << "frame " << index << " shows the window that covers the recorded one";
        EXPECT_EQ(notNear(picture, overlap, picked, 40), 0) << "frame " << index;
        EXPECT_EQ(countNear(picture.copy(ownOverlap), red, 60), 0)
            << "frame " << index << " shows a window of ours";
        EXPECT_EQ(notNear(picture, kept.geometry().translated(-place.topLeft()), green, 40), 0)
            << "frame " << index << " lacks the kept window";
    });
    EXPECT_GE(frames, 20);
}

// A recorded window that is minimised (unmapped) is not closed: the recording goes on past the
// engine's check for a closed window, its place black meanwhile, the kept windows still in it.
TEST(RecordingEngine, AWindowThatIsHiddenIsRecordedAsBlackAndTheRecordingGoesOn)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect place(300, 200, 320, 240);
    const QColor picked(40, 60, 160), green(0, 200, 0);
    // The pointer is recorded too: an earlier test may have left it over the window.
    fakeMotion(QPoint(1900, 1060));
    ClientWindow window(place, picked);
    ASSERT_TRUE(window.waitUntilViewable());
    SolidFloatingWindow kept(25, QRect(320, 220, 60, 40), green);
    RecordedWindows::setWindowIdentifier(&kept, RecordedWindows::identifier);
    kept.show();
    ASSERT_TRUE(
        waitFor([&] { return countNear(screenArea(kept.geometry()), green, 40) == 60 * 40; }));

    RecordingEngineLive engine(realSources(), Clock::system());
    std::optional<RecordingEngine::Error> stopped;
    engine.onStopped = [&](const RecordingEngine::Error& error) { stopped = error; };
    QTemporaryDir dir;
    const fs::path folder(dir.path().toStdString());
    ASSERT_TRUE(
        prepareAndWait(engine,
                       RecordingTarget::oneWindow(window.id(), screen,
                                                  ScreenSpace::current().fromQt(QRectF(place))),
                       {}, folder / ".recording-h.mp4"));
    engine.go();
    ASSERT_TRUE(waitForMoreFrames(engine, 5));
    window.unmap();
    ASSERT_TRUE(syncWithServer());
    // At most 30 frames a second: these take longer than the engine's two-second check.
    ASSERT_TRUE(waitForMoreFrames(engine, 75));
    EXPECT_FALSE(stopped.has_value());
    const fs::path saveTo = folder / "Zevrin_h.mp4";
    ASSERT_TRUE(stopAndWait(engine, saveTo));

    const QRect keptPart = kept.geometry().translated(-place.topLeft());
    std::vector<QImage> last;
    forEachMoviePicture(saveTo, [&](const QImage& picture, int) {
        last.push_back(picture);
        if (last.size() > 5)
            last.erase(last.begin());
    });
    ASSERT_EQ(last.size(), 5u);
    for (const QImage& picture : last) {
        EXPECT_EQ(countNear(picture, picked, 40), 0);
        EXPECT_GT(countNear(picture, QColor(0, 0, 0), 20),
                  place.width() * place.height() - keptPart.width() * keptPart.height() - 2000);
        EXPECT_EQ(notNear(picture, keptPart, green, 40), 0);
    }
}

// A full-screen recording never holds our windows that are left out of recordings, from its
// first frame on: neither one that stood on the screen before it started (the toolbar, with
// "hideToolbarInRecordings" on) nor the control bar, which comes up as it starts. Where they
// stand, the movie shows what lies beneath them.
TEST(RecordingEngine, AFullScreenRecordingHasNoneOfOurControlsFromItsFirstFrame)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QColor beneathColour(30, 150, 70), red(255, 0, 0);
    const QRect beneathPlace(200, 150, 900, 600);
    ClientWindow beneath(beneathPlace, beneathColour);
    ASSERT_TRUE(beneath.waitUntilViewable());
    const QRect toolbarPlace(260, 200, 160, 60);
    SolidFloatingWindow toolbar(25, toolbarPlace, red);
    RecordedWindows::setSharingType(&toolbar, SharingType::none);
    toolbar.show();
    ASSERT_TRUE(waitFor([&] { return countNear(screenArea(toolbarPlace), red, 40) == 160 * 60; }));
    // Beneath the toolbar, another program's window that shows only a corner outside it, as
    // our ink panels do without a compositor; it was mapped over the toolbar, which then went
    // back above it.
    ShapedUnpainted shaped(toolbarPlace.adjusted(-20, -20, 20, 20), 10);
    const auto toolbarId = static_cast<std::uint32_t>(toolbar.winId());
    ASSERT_TRUE(waitFor([&] { return stackPosition(shaped.id()) >= 0; }));
    WindowLevels::shared().raise(&toolbar);
    ASSERT_TRUE(waitFor([&] { return stackPosition(toolbarId) > stackPosition(shaped.id()); }));

    RecordingEngineLive engine(realSources(), Clock::system());
    QTemporaryDir dir;
    const fs::path folder(dir.path().toStdString());
    ASSERT_TRUE(prepareAndWait(engine, RecordingTarget::wholeScreen(screen), {},
                               folder / ".recording-f.mp4"));
    engine.go();
    // As the recorder does: the bar comes up the moment the recording starts.
    ManualClock clock;
    RecorderControlBar bar(clock, WindowLevels::shared());
    bar.show(ScreenSpace::current().fromQt(QRectF(300, 400, 600, 300)), screen);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.panel()));
    const QRect barPlace = bar.panel()->geometry();
    ASSERT_TRUE(beneathPlace.contains(barPlace));
    ASSERT_TRUE(waitFor([&] {
        return countNear(screenArea(barPlace), beneathColour, 40) <
               barPlace.width() * barPlace.height() / 2;
    }));
    ASSERT_TRUE(waitForMoreFrames(engine, 20));
    const fs::path saveTo = folder / "Zevrin_f.mp4";
    ASSERT_TRUE(stopAndWait(engine, saveTo));
    bar.close();

    int frames = 0;
    forEachMoviePicture(saveTo, [&](const QImage& picture, int index) {
        ++frames;
        EXPECT_EQ(notNear(picture, toolbarPlace, beneathColour, 40), 0)
            << "frame " << index << " shows the toolbar";
        EXPECT_EQ(notNear(picture, barPlace, beneathColour, 40), 0)
            << "frame " << index << " shows the control bar";
    });
    EXPECT_GE(frames, 20);
}

TEST(RecordingEngine, WindowThatClosedBeforeTheStartIsReported)
{
    auto client = std::make_unique<ClientWindow>(QRect(100, 100, 200, 150), QColor(10, 10, 10));
    ASSERT_TRUE(client->waitUntilViewable());
    const std::uint32_t id = client->id();
    const Rect frame = ScreenSpace::current().fromQt(QRectF(100, 100, 200, 150));
    client.reset();
    ASSERT_TRUE(syncWithServer());

    auto engine = std::make_unique<RecordingEngineLive>(realSources(), Clock::system());
    QTemporaryDir dir;
    bool done = false;
    std::optional<RecordingEngine::Error> error;
    engine->prepare(RecordingTarget::oneWindow(id, QGuiApplication::primaryScreen(), frame), {},
                    fs::path(dir.path().toStdString()) / ".recording-y.mp4",
                    [&](std::optional<RecordingEngine::Error> e) {
                        error = std::move(e);
                        done = true;
                    });
    ASSERT_TRUE(waitFor([&] { return done; }, 20000));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(RecordingEngine::describe(*error),
              RecordingEngine::Failure::noWindow().description());
}

// The two sounds through the real sound server: a tone played into the default sink (system
// sound, heard through its monitor) and another into the sink behind the default microphone.
// Mixed, they share one track; kept apart, each has its own.
TEST(RecordingEngine, SystemSoundAndMicrophoneAreMixedOrKeptApart)
{
    constexpr double systemHz = 660;
    constexpr double micHz = 1320;
    for (const auto mix : {RecordingEngine::Mix::together, RecordingEngine::Mix::apart}) {
        const bool together = mix == RecordingEngine::Mix::together;
        SCOPED_TRACE(together ? "together" : "apart");
        std::string toneError;
        auto server = PulseTestServer::connect(&toneError);
        ASSERT_TRUE(server) << toneError;
        const auto system = server->playTone("test_sink", systemHz, 8);
        const auto mic = server->playTone("mic_sink", micHz, 8);
        ASSERT_TRUE(system->started());
        ASSERT_TRUE(mic->started());

        RecordingEngineLive engine(realSources(), Clock::system());
        QTemporaryDir dir;
        const fs::path folder(dir.path().toStdString());
        RecordingEngine::Options options;
        options.systemAudio = true;
        options.microphone = true;
        ASSERT_TRUE(prepareAndWait(
            engine,
            RecordingTarget::area(QGuiApplication::primaryScreen(), Rect(100, 100, 320, 240)),
            options, folder / ".recording-s.mp4"));
        engine.go();
        QTest::qWait(2500);
        const fs::path saveTo = folder / "Zevrin_s.mp4";
        ASSERT_TRUE(stopAndWait(engine, saveTo, std::nullopt, std::nullopt, mix));

        const auto movie = probeMovie(saveTo);
        ASSERT_EQ(movie.streams.size(), together ? 2u : 3u);
        int rate = 0;
        const auto first = decodeAudioMono(saveTo, 1, &rate);
        if (together) {
            // Both are heard. How clean each comes through the server's streams varies with the
            // machine's load (a busy machine drops fragments, and the clicks take their share of
            // the power); a tone that is not there measures below 0.001.
            EXPECT_GT(tonePower(first, rate, systemHz), 0.02);
            EXPECT_GT(tonePower(first, rate, micHz), 0.02);
        } else {
            const auto second = decodeAudioMono(saveTo, 2, &rate);
            EXPECT_GT(tonePower(first, rate, systemHz), 0.02);
            EXPECT_LT(tonePower(first, rate, micHz), 0.005);
            EXPECT_GT(tonePower(second, rate, micHz), 0.02);
            EXPECT_LT(tonePower(second, rate, systemHz), 0.005);
        }
    }
}

TEST(RecordingEngine, TheScreenCaptureGrabsOnlyWhatTheMovieHasRoomFor)
{
    // While the movie's queue is full no tick is grabbed, only counted; then the frames come
    // again, their pixels lent where the server wrote them.
    std::atomic<bool> room{false};
    std::atomic<int> frames{0}, lentWithPixels{0};
    RecordingScreenSource::Spec spec;
    spec.area = QRect(0, 0, 64, 48);
    spec.wanted = [&] { return room.load(); };
    std::string error;
    const auto capture = realSources().makeCapture(
        spec,
        [&](const MediaSample& frame, RecordingScreenSource::Pixels pixels,
            RecordingScreenSource::InFlight) {
            ++frames;
            if (pixels == RecordingScreenSource::Pixels::lent &&
                frame.image().size() == spec.area.size())
                ++lentWithPixels;
        },
        &error);
    ASSERT_TRUE(capture) << error;
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture->framesSkipped() >= 3; }, 10000));
    EXPECT_EQ(frames.load(), 0);
    room = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.load() >= 3; }, 10000));
    EXPECT_EQ(lentWithPixels.load(), frames.load());
}

} // namespace
} // namespace zevrin
