// The teleprompter on the real display during a recording of the screen: the presenter sees the
// card over another program's window, and the movie shows that window where the card is.

#include "ClientWindow.h"
#include "MoviePictures.h"
#include "RecordingRun.h"
#include "X11TestSupport.h"

#include "Foundation/Controls/BrandControls.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/KeyboardFocus.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/WindowLevels.h"
#include "Recorder/RecordingEngine.h"
#include "Recorder/RecordingEngineLive.h"
#include "Recorder/RecordingTarget.h"
#include "Recorder/Teleprompter.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace zevrin {
namespace {

namespace fs = std::filesystem;
using namespace test;

bool closeTo(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Share of the pixels of `image` within `tolerance` of `colour`.
double shareNear(const QImage& image, const QColor& colour, int tolerance)
{
    long near = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            near += closeTo(image.pixelColor(x, y), colour, tolerance);
    return double(near) / (double(image.width()) * image.height());
}

TEST(TeleprompterX11, SeenOnTheScreenButNotInTheRecordedMovie)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QColor behind(40, 60, 160);
    ClientWindow client(QRect(300, 250, 700, 400), behind);
    ASSERT_TRUE(client.waitUntilViewable());

    QTemporaryDir dir;
    UserDefaults settings(dir.filePath("settings.json"), Clock::system());
    const QRect cardArea(380, 300, 520, 240);
    settings.setString(
        "prompterFrame",
        Teleprompter::rectString(ScreenSpace::current().fromQt(QRectF(cardArea))).toStdString());
    settings.setString("prompterScript", "Read this line while the screen is being recorded.");
    Teleprompter prompter(settings, Clock::system(), WindowLevels::shared());
    prompter.show(screen, PrompterHook::Mode::reading, PrompterHook::Focus::leave);
    BrandPaint::setAppearance(prompter.view(), false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(prompter.panel()));
    ASSERT_EQ(prompter.panel()->geometry(), cardArea);

    // Left out of screenshots as well as recordings, and never kept in a recording.
    const auto cardId = static_cast<std::uint32_t>(prompter.panel()->winId());
    const std::vector<std::uint32_t> unshared = RecordedWindows::unsharedWindowIds();
    const std::vector<std::uint32_t> kept = RecordedWindows::recordedWindowIds();
    EXPECT_NE(std::find(unshared.begin(), unshared.end(), cardId), unshared.end());
    EXPECT_EQ(std::find(kept.begin(), kept.end(), cardId), kept.end());

    // The presenter sees the card's paper over the other program's window.
    const QPoint onPaper = cardArea.topLeft() + QPoint(cardArea.width() / 2, 41);
    const QColor paper = Brand::paper.resolved(false);
    EXPECT_TRUE(waitFor([&] { return closeTo(screenPixel(onPaper), paper, 12); }))
        << screenPixel(onPaper).name().toStdString();

    std::unique_ptr<RecordingEngine> engine = std::make_unique<RecordingEngineLive>(
        RecordingSources::system(settings, Clock::system(), ScreenGrabber::shared()),
        Clock::system());
    const fs::path folder(dir.path().toStdString());
    ASSERT_TRUE(prepareAndWait(*engine, RecordingTarget::wholeScreen(screen), {},
                               folder / ".recording-p.mp4"));
    engine->go();
    prompter.setRunning(true);
    QTest::qWait(1200);
    prompter.setRunning(false);
    const fs::path movie = folder / "Zevrin_p.mp4";
    ASSERT_TRUE(stopAndWait(*engine, movie));

    // Still on the screen after the recording.
    EXPECT_TRUE(closeTo(screenPixel(onPaper), paper, 12));

    const auto pictures = moviePictures(movie, 10);
    ASSERT_FALSE(pictures.empty());
    // The movie has the screen's pixels, one to one with the desktop's points here.
    const QRect inMovie = cardArea.translated(-screen->geometry().topLeft());
    for (const QImage& picture : pictures) {
        ASSERT_EQ(picture.size(), screen->geometry().size());
        const QImage under = picture.copy(inMovie);
        EXPECT_GT(shareNear(under, behind, 30), 0.97) << "the card was recorded";
        // A stray pixel of the window behind may come near the paper's colour through the
        // movie's compression; the card itself would cover most of the area.
        EXPECT_LT(shareNear(under, paper, 30), 0.01);
    }
    prompter.close();
}

TEST(TeleprompterX11, TakesTheKeyboardForTypingAndGivesItBack)
{
    ForeignWindow editor(QRect(20, 20, 200, 100), qRgb(200, 200, 200));
    editor.map();
    ASSERT_TRUE(waitFor([&] { return stackPosition(editor.id()) >= 0; }));
    editor.focus();
    ASSERT_TRUE(waitFor([&] { return KeyboardFocus::current() == editor.id(); }));

    QTemporaryDir dir;
    UserDefaults settings(dir.filePath("settings.json"), Clock::system());
    Teleprompter prompter(settings, Clock::system(), WindowLevels::shared());
    int escapes = 0;
    prompter.onEscape = [&] {
        ++escapes;
        return true;
    };
    prompter.show(QGuiApplication::primaryScreen(), PrompterHook::Mode::editing,
                  PrompterHook::Focus::script);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(prompter.panel()));
    const auto cardId = static_cast<std::uint32_t>(prompter.panel()->winId());
    ASSERT_TRUE(waitFor([&] { return KeyboardFocus::current() == cardId; }))
        << "focus on " << KeyboardFocus::current();

    fakeKey('h');
    fakeKey('i');
    fakeKey(0xff1b); // Escape: the owner's
    EXPECT_TRUE(waitFor([&] { return prompter.view()->script() == "hi" && escapes == 1; }))
        << prompter.view()->script().toStdString() << ", Esc " << escapes;
    EXPECT_EQ(settings.string("prompterScript"), "hi");

    // Reading needs no keyboard: back to the window that had it.
    prompter.ready();
    EXPECT_TRUE(waitFor([&] { return KeyboardFocus::current() == editor.id(); }))
        << "focus on " << KeyboardFocus::current();

    // The edit button takes it again; closing gives it back.
    prompter.view()->editButton()->press();
    EXPECT_TRUE(waitFor([&] { return KeyboardFocus::current() == cardId; }));
    prompter.close();
    EXPECT_TRUE(waitFor([&] { return KeyboardFocus::current() == editor.id(); }))
        << "focus on " << KeyboardFocus::current();
}

} // namespace
} // namespace zevrin
