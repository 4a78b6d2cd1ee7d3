// The pointer recorder, the event log and the presenter effects on the real display, driven by
// XTest: input seen anywhere through the event-tap thread, the real cursor picture, and a
// click's ripple in a recorded movie.

#include "ClientWindow.h"
#include "KeyboardTestSupport.h"
#include "MoviePictures.h"
#include "RecordingEngineFakes.h"
#include "RecordingRun.h"
#include "X11TestSupport.h"

#include "Foundation/AppServices.h"
#include "Foundation/Panels/Toast.h"
#include "Input/TapInput.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/WindowLevels.h"
#include "Recorder/PointerRecorder.h"
#include "Recorder/PresenterEffects.h"
#include "Recorder/RecEventRecorder.h"
#include "Recorder/RecordingEngineLive.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

namespace zevrin {
namespace {

namespace fs = std::filesystem;
using namespace test;

constexpr std::uint32_t keyA = 'a';

std::vector<std::string> kindsOf(const RecEventRecorder& log)
{
    std::vector<std::string> out;
    for (const auto& event : log.events())
        out.push_back(event.k);
    return out;
}

// Violet-looking pixels: blue well above red and green, whatever lies beneath.
int violetish(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            if (qBlue(p) > 110 && qBlue(p) > qRed(p) + 50 && qBlue(p) > qGreen(p) + 70)
                ++n;
        }
    }
    return n;
}

TEST(RecEventRecorder, LogsRealClicksMovesAndKeysInsideTheArea)
{
    const QRect areaQt(200, 150, 400, 300);
    ClientWindow client(areaQt, QColor(30, 30, 30));
    ASSERT_TRUE(client.waitUntilViewable());
    // One of our control windows inside the area.
    SolidFloatingWindow bar(28, QRect(500, 400, 80, 40), QColor(200, 0, 0));
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));

    TapInput input(TapThread::shared());
    RecEventRecorder log(&input);
    // Events reach every watcher in order, so once this one has seen a middle click (which the
    // log ignores), the log has handled everything before it.
    int middleClicks = 0;
    const auto probe = input.watch([&](const GlobalInput::Event& event) {
        if (event.kind == GlobalInput::Event::Kind::otherDown)
            ++middleClicks;
    });
    const auto handled = [&] {
        const int before = middleClicks;
        fakeButton(XCB_BUTTON_PRESS, 2);
        fakeButton(XCB_BUTTON_RELEASE, 2);
        return waitFor([&] { return middleClicks > before; });
    };
    const auto clickWith = [](std::uint8_t button) {
        fakeButton(XCB_BUTTON_PRESS, button);
        fakeButton(XCB_BUTTON_RELEASE, button);
    };

    // The movie time stands still, so after the first move every further one is too soon.
    std::optional<double> movieTime = 1.0;
    fakeMotion({310, 210});
    // That move is handled before the log starts, so its first move is the next one.
    ASSERT_TRUE(handled());
    log.start(ScreenSpace::current().fromQt(QRectF(areaQt)), [&] { return movieTime; });
    fakeMotion({300, 200});
    ASSERT_TRUE(handled());
    ASSERT_FALSE(log.events().empty());
    EXPECT_EQ(log.events().front(), (RecEvents::Event{"M", 1.0, 100, 50}));

    clickWith(1);
    clickWith(3);
    fakeMotion({100, 100}); // outside the area
    clickWith(1);
    fakeMotion({520, 410}); // over our bar
    clickWith(1);
    fakeMotion({330, 210});
    // A held key is one press however often it comes down again.
    fakeKey(keyA, true);
    fakeKey(keyA, true);
    fakeKey(keyA, true);
    fakeKey(keyA, false);
    ASSERT_TRUE(handled());
    EXPECT_EQ(kindsOf(log), (std::vector<std::string>{"M", "L", "R", "K"}));
    EXPECT_EQ(log.events()[3], (RecEvents::Event{"K", 1.0, 130, 60}));

    // Paused: nothing; resumed: logged at the movie time.
    movieTime.reset();
    clickWith(1);
    fakeKey(keyA, true);
    fakeKey(keyA, false);
    ASSERT_TRUE(handled());
    movieTime = 3.0;
    clickWith(3);
    ASSERT_TRUE(handled());
    EXPECT_EQ(kindsOf(log), (std::vector<std::string>{"M", "L", "R", "K", "R"}));
    EXPECT_EQ(log.events().back().t, 3.0);

    // The shortcut that stops a recording is ours, not the recording's; Shift+A is one press.
    tapChord({Keys::controlLeft, Keys::altLeft, 'r'});
    tapChord({Keys::shiftLeft, keyA});
    ASSERT_TRUE(handled());
    EXPECT_EQ(kindsOf(log), (std::vector<std::string>{"M", "L", "R", "K", "R", "K"}));

    log.stop();
    clickWith(1);
    ASSERT_TRUE(handled());
    EXPECT_EQ(log.events().size(), 6U);
}

TEST(PointerRecorder, SamplesTheRealPointerAndCursor)
{
    const QRect areaQt(200, 150, 400, 300);
    PointerRecorder recorder(Clock::system());
    fakeMotion({260, 190});
    recorder.start(ScreenSpace::current().fromQt(QRectF(areaQt)));
    std::optional<double> movieTime = 0.5;
    recorder.setVideoTime([&] { return movieTime; });
    recorder.sample();
    const auto now = recorder.feed()->value();
    ASSERT_TRUE(now.has_value());
    EXPECT_DOUBLE_EQ(now->x, 60);
    EXPECT_DOUBLE_EQ(now->y, 40);
    EXPECT_FALSE(now->image.isNull());
    EXPECT_GT(now->w, 0);
    ASSERT_EQ(recorder.track().shapes.size(), 1U);
    EXPECT_FALSE(recorder.track().shapes[0].png.empty());

    // Beyond 40 points: stored with no shape, nothing drawn.
    fakeMotion({100, 190});
    movieTime = 0.6;
    recorder.sample();
    EXPECT_FALSE(recorder.feed()->value().has_value());
    EXPECT_EQ(recorder.track().s.back(), -1);
    EXPECT_DOUBLE_EQ(recorder.track().x.back(), -100);
    recorder.stop();
}

TEST(PresenterEffects, AClickRippleIsInTheRecordedMovie)
{
    QTemporaryDir dir;
    ManualClock clock;
    UserDefaults store(dir.filePath("settings.json"), clock);
    Toast toast(clock);
    NotificationCenter notifications;
    store.setBool("showClicks", true);
    TapInput input(TapThread::shared());
    PresenterEffects fx(AppServices{store, toast, notifications, clock, ScreenGrabber::shared(),
                                    WindowLevels::shared()},
                        &input);
    ASSERT_FALSE(fx.panels().empty());

    const QRect areaQt(400, 300, 320, 240);
    ClientWindow client(areaQt, QColor(0, 0, 0));
    ASSERT_TRUE(client.waitUntilViewable());
    // The click lands on the other program; the ripple shows over it. The effects' own clock
    // stands still a tenth of a second into the ripple, so the movie catches it.
    click(areaQt.center());
    PresenterPanel* panel = fx.panelFor(QGuiApplication::primaryScreen());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(waitFor([&] { return !panel->ripples().empty(); }));
    clock.advance(0.1);
    fx.tick();
    syncWithServer();
    const QRect around(areaQt.center() - QPoint(40, 40), QSize(80, 80));
    ASSERT_TRUE(waitFor([&] { return violetish(screenArea(around)) > 20; }));

    RecordingSources sources =
        RecordingSources::system(store, Clock::system(), ScreenGrabber::shared());
    sources.openSound = LiveTone::opener();
    RecordingEngineLive engine(sources, Clock::system());
    const fs::path folder(dir.path().toStdString());
    ASSERT_TRUE(prepareAndWait(engine,
                               RecordingTarget::area(QGuiApplication::primaryScreen(),
                                                     ScreenSpace::current().fromQt(QRectF(areaQt))),
                               RecordingEngine::Options{}, folder / ".recording-fx.mp4"));
    engine.go();
    QTest::qWait(600);
    ASSERT_TRUE(stopAndWait(engine, folder / "Ripple.mp4"));
    const auto pictures = moviePictures(folder / "Ripple.mp4", 5);
    ASSERT_FALSE(pictures.empty());
    for (const QImage& picture : pictures) {
        const QImage middle =
            picture.copy(QRect(picture.rect().center() - QPoint(40, 40), QSize(80, 80)));
        EXPECT_GT(violetish(middle), 20) << "the ripple is not in the recording";
    }
}

} // namespace
} // namespace zevrin
