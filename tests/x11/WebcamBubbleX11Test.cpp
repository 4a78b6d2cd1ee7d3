// A recording with the webcam bubble on the real display, the camera being FFmpeg's generated
// picture: the bubble's feeder hands the frames to the engine, which draws the bubble into the
// main movie only and writes the webcam movie; the bubble window itself stays out of both
// pictures while the engine draws the camera.

#include "MediaProbe.h"
#include "MoviePictures.h"
#include "RecordingRun.h"
#include "X11TestSupport.h"

#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/WindowLevels.h"
#include "Recorder/RecordingEngineLive.h"
#include "Recorder/WebcamBubble.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace zevrin {
namespace {

namespace fs = std::filesystem;
using namespace test;

int countGreen(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.green() > 150 && c.red() < 70 && c.blue() < 70)
                ++n;
        }
    return n;
}

TEST(WebcamBubbleX11, RecordingDrawsTheCameraIntoTheMainMovieOnlyAndWritesTheWebcamMovie)
{
    QTemporaryDir dir;
    UserDefaults settings(dir.filePath("settings.json"), Clock::system());
    WebcamBubble bubble(settings, Clock::system(), WindowLevels::shared(),
                        generatedCamera("0x00c800"));

    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect qtArea(400, 300, 320, 240);
    const Rect area = ScreenSpace::current().fromQt(QRectF(qtArea));
    ASSERT_TRUE(bubble.show(area));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bubble.panel()));
    // The window shows the camera on screen, inside the recorded area.
    ASSERT_TRUE(waitFor([&] { return countGreen(bubble.panel()->grab().toImage()) > 2000; }));
    ASSERT_TRUE(area.contains(*bubble.frame()));

    auto pointer = std::make_shared<PointerFeed>();
    pointer->setValue(PointerFeed::Now{10, 10, QImage(), 0, 0, 0, 0});
    auto feed = std::make_shared<CameraFeed>();
    // Where the pointer recorder would say the bubble is: the top-left quarter of the area.
    feed->setPlace(CameraFeed::Place{Rect(20, 20, 100, 100), 50});
    bubble.startFeeding(feed);

    RecordingEngineLive engine(
        RecordingSources::system(settings, Clock::system(), ScreenGrabber::shared()),
        Clock::system());
    const fs::path folder(dir.path().toStdString());
    RecordingEngine::Options options;
    options.pointer = pointer;
    options.camera = feed;
    ASSERT_TRUE(prepareAndWait(engine, RecordingTarget::area(screen, area), options,
                               folder / ".recording-w.mp4"));
    ASSERT_TRUE(engine.camera());
    engine.go();
    QTest::qWait(1500);

    const fs::path saveTo = folder / "Zevrin_w.mp4";
    const fs::path clean = folder / "rec-clean" / "Zevrin_w.mov";
    const fs::path cam = folder / "rec-clean" / "Zevrin_w.cam.mov";
    const ::testing::AssertionResult stopped = stopAndWait(engine, saveTo, clean, cam);
    bubble.stopFeeding();
    EXPECT_EQ(RecordedWindows::windowIdentifier(bubble.panel()), RecordedWindows::identifier);
    ASSERT_TRUE(stopped);

    // The webcam movie: the camera's own pictures, mirrored green.
    const auto camMovie = probeMovie(cam);
    ASSERT_EQ(camMovie.streams.size(), 1u);
    EXPECT_EQ(camMovie.streams[0].codec, "h264");
    EXPECT_GE(camMovie.decodedVideoFrames, 10);
    const auto camPictures = moviePictures(cam, 10);
    ASSERT_FALSE(camPictures.empty());
    EXPECT_GT(countGreen(camPictures.back()),
              camPictures.back().width() * camPictures.back().height() * 9 / 10);

    const auto mainPictures = moviePictures(saveTo, 10);
    const auto cleanPictures = moviePictures(clean, 10);
    ASSERT_FALSE(mainPictures.empty());
    ASSERT_FALSE(cleanPictures.empty());
    // Some frames may come before the first camera frame; the last ones have the bubble.
    const QImage& last = mainPictures.back();
    EXPECT_GT(countGreen(last.copy(20, 20, 100, 100)), 100 * 100 / 2) << "no bubble drawn";
    // The bubble window itself (lower right) is not in either picture.
    EXPECT_LT(countGreen(last), 100 * 100) << "the bubble window was recorded";
    for (const QImage& picture : cleanPictures)
        EXPECT_EQ(countGreen(picture), 0) << "the clean copy has the camera";
}

} // namespace
} // namespace zevrin
