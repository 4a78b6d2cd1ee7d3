// A whole recording through the recorder as the application makes it: the real controller, its
// windows, engine, pointer recorder, event log and webcam bubble, on the real display, with the
// pointer, clicks and keys made through XTest. Only the camera is generated, and the setup hands
// over a chosen area at once instead of being dragged. What the editor later opens must be
// there: the movie, the copy without the pointer, the webcam movie, and the three side files.

#include "ClientWindow.h"
#include "MoviePictures.h"
#include "RecordingRun.h"
#include "X11TestSupport.h"

#include "Core/Recording/RecordingMath.h"
#include "Editor/RecordingSideFiles.h"
#include "Foundation/AppServices.h"
#include "Foundation/Panels/Toast.h"
#include "Foundation/Preferences.h"
#include "Input/TapInput.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/WindowLevels.h"
#include "Recorder/PointerRecorder.h"
#include "Recorder/RecEventRecorder.h"
#include "Recorder/RecorderController.h"
#include "Recorder/WebcamBubble.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

namespace zevrin {
namespace {

namespace fs = std::filesystem;
using namespace test;

// The setup card and overlay as far as the controller meets them: the area is chosen already,
// and Start is the test's to press.
class ChosenAreaSetup final : public RecorderSetupHook
{
public:
    explicit ChosenAreaSetup(Rect area) : area_(area) {}
    Events events;
    void open(QScreen*, const RecorderChoice&, Events given) override { events = std::move(given); }
    std::optional<Rect> area() const override { return area_; }

private:
    Rect area_;
};

bool hasEvent(const RecEvents& log, const std::string& kind, double x, double y)
{
    return std::any_of(log.events.begin(), log.events.end(), [&](const RecEvents::Event& e) {
        return e.k == kind && e.x == x && e.y == y;
    });
}

TEST(RecorderControllerX11, OwnPointerRecordingOfAnAreaSavesEverySideFile)
{
    QTemporaryDir dir;
    UserDefaults settings(dir.filePath("settings.json"), Clock::system());
    Toast toast(Clock::system());
    NotificationCenter notifications;
    const QString folder = dir.filePath("Videos");
    const AppServices services{settings,
                               toast,
                               notifications,
                               Clock::system(),
                               ScreenGrabber::shared(),
                               WindowLevels::shared(),
                               folder};

    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect areaQt(300, 200, 400, 300);
    const Rect area = ScreenSpace::current().fromQt(QRectF(areaQt));
    // Another program's window under the area takes the clicks and keys.
    ClientWindow client(areaQt, QColor(30, 30, 30));
    ASSERT_TRUE(client.waitUntilViewable());

    RecorderChoice choice;
    choice.kind = RecorderChoice::Kind::region;
    choice.microphone = false;
    choice.systemAudio = false;
    choice.webcam = true;
    choice.clicks = false;
    choice.keys = false;
    Preferences::setRecorderChoice(choice, settings);

    TapInput input(TapThread::shared());
    RecorderController::Parts parts;
    auto setupOwned = std::make_unique<ChosenAreaSetup>(area);
    ChosenAreaSetup* setup = setupOwned.get();
    parts.setup = std::move(setupOwned);
    parts.pointer = std::make_unique<PointerRecorder>(Clock::system());
    auto eventsOwned = std::make_unique<RecEventRecorder>(&input);
    RecEventRecorder* events = eventsOwned.get();
    parts.events = std::move(eventsOwned);
    auto webcamOwned = std::make_unique<WebcamBubble>(
        settings, Clock::system(), WindowLevels::shared(), generatedCamera("0x00c800"));
    WebcamBubble* webcam = webcamOwned.get();
    parts.webcam = std::move(webcamOwned);
    // 2026-03-04 05:06:07 UTC.
    const std::chrono::system_clock::time_point date{std::chrono::seconds(1772600767)};
    parts.date = [date] { return date; };
    std::vector<QString> dialogs;
    parts.dialog = [&](const BrandDialog::Question& q) { dialogs.push_back(q.text); };
    RecorderController controller(services, std::move(parts));

    // The pointer is over the area from the start, away from the bubble at its lower right.
    const QPoint at = areaQt.topLeft() + QPoint(60, 50);
    fakeMotion(at);

    // The stored choice brings the bubble up with the setup, inside the chosen area.
    controller.toggle();
    ASSERT_EQ(controller.state(), RecorderController::State::choosing);
    ASSERT_TRUE(waitFor([&] { return webcam->isShown(); }));
    ASSERT_TRUE(area.contains(*webcam->frame()));
    setup->events.start(RecordingTarget::area(screen, area), choice);
    ASSERT_TRUE(
        waitFor([&] { return controller.state() == RecorderController::State::recording; }, 30000))
        << dialogs.size() << " dialogs" << (dialogs.empty() ? "" : ": ")
        << (dialogs.empty() ? std::string() : dialogs.front().toStdString());
    ASSERT_TRUE(webcam->isFeeding()) << "the engine does not draw the camera";
    const Rect bubble = *webcam->frame();

    fakeButton(XCB_BUTTON_PRESS, 1);
    fakeButton(XCB_BUTTON_RELEASE, 1);
    fakeMotion(at + QPoint(40, 30));
    fakeButton(XCB_BUTTON_PRESS, 3);
    fakeButton(XCB_BUTTON_RELEASE, 3);
    fakeKey('a');
    ASSERT_TRUE(waitFor([&] {
        const auto& kept = events->events();
        return std::any_of(kept.begin(), kept.end(), [](const auto& e) { return e.k == "K"; });
    }));
    // The pointer stays put a while, so the movie shows it and the bubble's camera.
    QTest::qWait(800);

    controller.toggle();
    ASSERT_EQ(controller.state(), RecorderController::State::finishing);
    ASSERT_TRUE(
        waitFor([&] { return controller.state() == RecorderController::State::idle; }, 60000));
    EXPECT_TRUE(dialogs.empty()) << dialogs.front().toStdString();

    const fs::path movie = fs::path(folder.toStdString()) /
                           RecordingMath::fileName(date, RecordingMath::Calendar::local());
    ASSERT_TRUE(fs::is_regular_file(movie));
    const RecordingSideFiles sides = RecordingSideFiles::standard();

    // Positions from the area's top-left corner, y downwards.
    const std::optional<RecEvents> log = sides.events(movie);
    ASSERT_TRUE(log.has_value());
    EXPECT_EQ(log->video, movie.filename().string());
    EXPECT_EQ(log->area, (RecEvents::Area{400, 300}));
    EXPECT_TRUE(hasEvent(*log, "L", 60, 50));
    EXPECT_TRUE(hasEvent(*log, "R", 100, 80));
    EXPECT_TRUE(hasEvent(*log, "K", 100, 80));

    const auto pointer = sides.pointer(movie);
    ASSERT_TRUE(pointer.has_value()) << "no pointer track or no copy without the pointer";
    EXPECT_EQ(pointer->track.area, (RecEvents::Area{400, 300}));
    ASSERT_FALSE(pointer->track.shapes.empty());
    bool sawClickPlace = false;
    for (std::size_t i = 0; i < pointer->track.t.size(); ++i) {
        // The pointer never left the area, so every sample has its cursor picture.
        ASSERT_GE(pointer->track.s[i], 0) << i;
        EXPECT_TRUE(pointer->track.x[i] >= 0 && pointer->track.x[i] <= 400 &&
                    pointer->track.y[i] >= 0 && pointer->track.y[i] <= 300)
            << pointer->track.x[i] << ", " << pointer->track.y[i];
        sawClickPlace |= pointer->track.x[i] == 100 && pointer->track.y[i] == 80;
    }
    EXPECT_TRUE(sawClickPlace);

    const auto camera = sides.camera(movie);
    ASSERT_TRUE(camera.has_value()) << "no camera track or no webcam movie";
    ASSERT_FALSE(camera->track.places.empty());
    const CameraTrack::Place& place = camera->track.places.back();
    EXPECT_EQ(place.x, bubble.minX() - area.minX());
    EXPECT_EQ(place.y, area.maxY() - bubble.maxY());
    EXPECT_EQ(place.w, bubble.width());
    EXPECT_EQ(place.h, bubble.height());

    // The camera is drawn where the track says, in the movie only, not in the clean copy.
    const QColor green(0, 200, 0);
    const QRect inMovie(int(place.x), int(place.y), int(place.w), int(place.h));
    const auto pictures = moviePictures(movie, 10);
    ASSERT_FALSE(pictures.empty());
    EXPECT_GT(countNear(pictures.back().copy(inMovie.adjusted(8, 8, -8, -8)), green, 60),
              (inMovie.width() - 16) * (inMovie.height() - 16) / 2)
        << "no camera at the recorded place";
    for (const QImage& picture : moviePictures(pointer->clean, 10))
        EXPECT_EQ(countNear(picture, green, 60), 0) << "the clean copy has the camera";
    const auto camPictures = moviePictures(camera->movie, 3);
    ASSERT_FALSE(camPictures.empty());
    EXPECT_GT(countNear(camPictures.back(), green, 60),
              camPictures.back().width() * camPictures.back().height() * 9 / 10);
}

} // namespace
} // namespace zevrin
