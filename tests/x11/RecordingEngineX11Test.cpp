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
#include "Recorder/PickableWindow.h"
#include "Recorder/RecordingEngineLive.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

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

    RecordingSources sources = RecordingSources::system(noPicks());
    sources.openSound = LiveTone::opener();
    RecordingEngineLive engine(sources, Clock::system());
    QTemporaryDir dir;
    const fs::path folder(dir.path().toStdString());
    RecordingEngine::Options options;
    options.systemAudio = true;
    options.pointer = pointer;
    ASSERT_TRUE(prepareAndWait(
        engine, RecordingTarget::area(screen, ScreenSpace::current().fromQt(QRectF(area))), options,
        folder / ".recording-x.mp4"));

    // About a second on each side of the pause; a loaded machine stretches each wait, so the
    // movie is held to the time that really passed while it recorded.
    QElapsedTimer leg;
    engine.go();
    leg.start();
    QTest::qWait(1000);
    engine.pause();
    const double beforePause = double(leg.elapsed()) / 1000;
    QTest::qWait(1000);
    engine.resume();
    leg.restart();
    QTest::qWait(1000);
    const auto stats = engine.stats();
    const double recorded = beforePause + double(leg.elapsed()) / 1000;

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
    EXPECT_NEAR(movie.streams[0].durationSeconds, recorded, 0.15);
    // Pictures from both sides of the pause, every frame later than the one before. How many
    // there are depends on how fast the machine grabs and encodes (a sanitized build running the
    // whole suite at once managed seven); the rate itself is the recording benchmark's.
    ASSERT_FALSE(movie.videoFrameSeconds.empty());
    EXPECT_LT(movie.videoFrameSeconds.front(), beforePause - 0.1)
        << stats.written.videoWritten << " written, " << stats.written.videoDropped << " dropped";
    EXPECT_GT(movie.videoFrameSeconds.back(), beforePause + 0.1)
        << stats.written.videoWritten << " written, " << stats.written.videoDropped << " dropped";
    for (std::size_t i = 1; i < movie.videoFrameSeconds.size(); ++i)
        ASSERT_GT(movie.videoFrameSeconds[i], movie.videoFrameSeconds[i - 1]) << i;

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

    auto engine = RecordingEngine::create(noPicks(), Clock::system());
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

TEST(RecordingEngine, WindowThatClosedBeforeTheStartIsReported)
{
    auto client = std::make_unique<ClientWindow>(QRect(100, 100, 200, 150), QColor(10, 10, 10));
    ASSERT_TRUE(client->waitUntilViewable());
    const std::uint32_t id = client->id();
    const Rect frame = ScreenSpace::current().fromQt(QRectF(100, 100, 200, 150));
    client.reset();
    ASSERT_TRUE(syncWithServer());

    auto engine = RecordingEngine::create(noPicks(), Clock::system());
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

        RecordingEngineLive engine(RecordingSources::system(noPicks()), Clock::system());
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
    const auto capture = RecordingSources::system(noPicks()).makeCapture(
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
