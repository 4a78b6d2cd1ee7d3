/*
 * Takes pictures of the test display and checks what is in them by size and by counting pixels of
 * known plain colours. The ScreenCapture tests go through captureNow, which turns the asynchronous
 * answer into a returned value. The Screenshots test replaces the clock time and the user's
 * folders, so that file names can be predicted. The last test drives a whole overlay, from typing
 * a text to the saved file, and looks for the text's colour where the editor stood.
 */
#include "ClientWindow.h"
#include "DesktopServices.h"
#include "Foundation/Panels/Toast.h"
#include "Overlay/ScreenCapture.h"
#include "Overlay/Screenshots.h"
#include "OverlayTextSupport.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/ScreenGrabber.h"
#include "X11TestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace zevrin;
using namespace zevrin::test;

namespace {

const QColor clientColour(20, 160, 40);
const QColor panelColour(250, 120, 0);

struct Answer
{
    // Needed because a null image without a failure is also the state before any answer.
    bool arrived = false;
    QImage image;
    std::optional<ScreenCapture::Failure> failure;
};

// On a timeout the EXPECT marks the test as failed and the caller gets the default answer, with a
// null image and no failure. ASSERT cannot be used here, as it returns without a value.
Answer captureNow(QScreen* screen, std::optional<QRectF> rect, std::vector<std::uint32_t> keep)
{
    Answer answer;
    QObject context;
    ScreenCapture::capture(screen, rect, std::move(keep), &context,
                           [&](QImage image, std::optional<ScreenCapture::Failure> failure) {
                               // Filled by position, so this depends on the order of the fields in
                               // Answer.
                               answer = {true, std::move(image), failure};
                           });
    EXPECT_TRUE(waitFor([&] { return answer.arrived; }));
    return answer;
}

} // namespace

TEST(ScreenCapture, KeepsOnlyTheWindowsTheCallerLists)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area(200, 300, 240, 160);
    ClientWindow client(area, clientColour);
    ASSERT_TRUE(client.waitUntilViewable());
    SolidFloatingWindow panel(25, QRect(260, 340, 60, 50), panelColour);
    SolidFloatingWindow toolbar(25, QRect(360, 340, 40, 40), panelColour);
    panel.show();
    toolbar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toolbar));
    ScreenGrabber probe;
    // Both panels lie inside the area and do not overlap, so 3000 + 1600 = 4600 pixels show once
    // both are painted. Without this wait, the zero count below could just mean that they had not
    // appeared yet.
    ASSERT_TRUE(waitFor(
        [&] { return countOf(probe.grabScreen(area).image, panelColour) == 60 * 50 + 40 * 40; }));

    const Answer bare = captureNow(screen, QRectF(area), {});
    ASSERT_FALSE(bare.failure);
    EXPECT_EQ(bare.image.size(), area.size());
    EXPECT_EQ(countOf(bare.image, panelColour), 0);
    // All 240 * 160 = 38400 pixels: where a panel was left out, the client beneath is seen, not a
    // hole.
    EXPECT_EQ(countOf(bare.image, clientColour), area.width() * area.height());

    // The second id belongs to no window made here and must not make the capture fail. The toolbar
    // is not listed, so 3000 panel pixels are expected, not 4600.
    const Answer withPanel =
        captureNow(screen, QRectF(area), {static_cast<std::uint32_t>(panel.winId()), 12345u});
    ASSERT_FALSE(withPanel.failure);
    EXPECT_EQ(countOf(withPanel.image, panelColour), 60 * 50);
}

TEST(ScreenCapture, TakesTheWholeDisplayOrFailsForAnAreaOutsideIt)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const Answer whole = captureNow(screen, std::nullopt, {});
    ASSERT_FALSE(whole.failure);
    // The picture is in device pixels: a 1280x800 screen at ratio 2 gives 2560x1600.
    EXPECT_EQ(whole.image.size(), screen->geometry().size() * screen->devicePixelRatio());

    // Ends at -400 on both axes, so no part of it touches the display.
    const Answer outside = captureNow(screen, QRectF(-500, -500, 100, 100), {});
    ASSERT_TRUE(outside.failure);
    EXPECT_EQ(outside.failure->kind(), ScreenCapture::Failure::Case::noImage);
    EXPECT_TRUE(ScreenCapture::displayID(screen).has_value());
}

TEST(Screenshots, WritesAPngOfTheDisplayAndOffersItOnTheClipboard)
{
    QTemporaryDir home;
    Screenshots::Hooks hooks;
    hooks.screenUnderMouse = [] { return QGuiApplication::primaryScreen(); };
    hooks.inkHidden = [] { return true; };
    ManualClock clock;
    Toast toast(clock);
    Screenshots shots(hooks, clock, toast);
    // Points both folders into the temporary directory, so the pictures land there and not in the
    // real home.
    shots.userDirs = [&] {
        RecordingsFolder::UserDirs dirs;
        dirs.home = home.path().toStdString();
        dirs.configHome = dirs.home / ".config";
        return dirs;
    };
    const QDateTime when(QDate(2026, 3, 5), QTime(14, 7, 9));
    // With the time frozen, both shots want the same name; the second must get " 2" before the
    // extension rather than overwrite the first.
    shots.now = [&] { return when; };
    QStringList saved;
    QObject::connect(&shots, &Screenshots::saved, [&](const QString& p) { saved << p; });
    shots.takeScreenshot();
    shots.takeScreenshot();
    ASSERT_TRUE(waitFor([&] { return saved.size() == 2; }));
    EXPECT_TRUE(saved[0].endsWith("Pictures/Zevrin/Zevrin_20260305_140709.png"));
    EXPECT_TRUE(saved[1].endsWith("Pictures/Zevrin/Zevrin_20260305_140709 2.png"));
    const QSize display = QGuiApplication::primaryScreen()->size();
    for (const QString& path : saved)
        EXPECT_EQ(QImage(path, "PNG").size(), display);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(mime->hasFormat(QStringLiteral("image/png")));
}

// The overlay's screenshot of a text still being typed: the text is committed first and shows
// in the picture as a finished text, with and without a compositor.
TEST(OverlayManager, AScreenshotShowsATextStillBeingTypedAsFinished)
{
    QTemporaryDir home;
    const QByteArray userHome = qgetenv("HOME");
    // Set before the services and the overlay are built. The guard restores it on an early ASSERT
    // return too, and only after the overlay is destroyed, as it was declared earlier.
    qputenv("HOME", home.path().toUtf8());
    const auto restore = qScopeGuard([&] { qputenv("HOME", userHome); });
    test::DesktopServices desktop;
    OverlayManager overlay(OverlayManager::Creation::withPanels, desktop.services());
    const auto& entry = overlay.entries().begin()->second;
    const QColor green(0x10, 0xC0, 0x30);
    const TextEditor* editor = typeNewText(overlay, green, {600, 500});
    ASSERT_NE(editor, nullptr);
    // Copied now because the screenshot ends the editing; the editor pointer is not used after
    // that.
    const QRect typed = editor->geometry();

    // Stopped, the compositor cannot show the finished text: the picture has it only if taken
    // from the overlay's own contents.
    std::optional<StoppedCompositor> compositor;
    if (testDesktopHasCompositor()) {
        compositor.emplace();
        ASSERT_TRUE(compositor->stopped());
    }
    overlay.takeScreenshot();
    // Checked without waiting: the text must be committed by the time takeScreenshot returns, even
    // though the file comes later.
    EXPECT_FALSE(entry.canvas->isEditingText());
    const QDir folder(home.filePath(QStringLiteral("Pictures/Zevrin")));
    ASSERT_TRUE(
        waitFor([&] { return !folder.entryList({QStringLiteral("Zevrin_*.png")}).empty(); }));
    const QImage shot(folder.filePath(folder.entryList({QStringLiteral("Zevrin_*.png")}).front()),
                      "PNG");
    ASSERT_FALSE(shot.isNull());
    int inked = 0;
    const QImage text = shot.copy(typed);
    for (int y = 0; y < text.height(); ++y) {
        for (int x = 0; x < text.width(); ++x) {
            const QColor c = text.pixelColor(x, y);
            // Sums the three channel differences from (16, 192, 48). A pixel of (40, 180, 60)
            // differs by 24 + 12 + 12 = 48 and counts; one blended halfway to white differs by
            // about 250 and does not.
            inked += std::abs(c.red() - green.red()) + std::abs(c.green() - green.green()) +
                                 std::abs(c.blue() - green.blue()) <
                             60
                         ? 1
                         : 0;
        }
    }
    EXPECT_GT(inked, 300);
    // Lets the compositor go before the overlay leaves draw mode and is torn down.
    compositor.reset();
    overlay.setDrawMode(false);
}
