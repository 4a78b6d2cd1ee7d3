// The recording control bar on the real display: above another program's window, back on top
// when that window is raised again, and never in the application's own screen grabs.

#include "Foundation/Controls/BrandControls.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/WindowLevels.h"
#include "Recorder/RecorderControlBar.h"
#include "X11TestSupport.h"

#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace z = zevrin;
using namespace zevrin::test;

namespace {

const QRgb foreignColour = qRgb(30, 150, 70);

bool nearColour(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <=
           30;
}

int pixelsOf(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += nearColour(image.pixelColor(x, y), QColor(colour));
    return count;
}

} // namespace

TEST(RecorderControlBarX11, AboveAForeignWindowAndOutOfOurGrabs)
{
    // Override-redirect, so that it lands exactly where asked.
    ForeignWindow foreign(QRect(200, 200, 700, 450), foreignColour,
                          ForeignWindow::Managed::overrideRedirect);
    foreign.map();
    foreign.raise();
    ASSERT_TRUE(waitFor([&] {
        return nearColour(screenPixel({500, 300}), QColor(foreignColour));
    }));

    z::ManualClock clock;
    z::RecorderControlBar bar(clock, z::WindowLevels::shared());
    // The recorded area lies inside the foreign window, the bar 10 points above it.
    const z::Rect area = z::ScreenSpace::current().fromQt(QRectF(250, 320, 600, 300));
    bar.show(area, QGuiApplication::primaryScreen());
    z::BrandPaint::setAppearance(bar.view(), false);
    QWidget* panel = bar.panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    EXPECT_EQ(panel->geometry(), QRect(434, 266, 232, 44));
    const auto barId = static_cast<std::uint32_t>(panel->winId());

    // Between the time and the pause button the bar's paper shows over the foreign window.
    const QPoint onBar = panel->geometry().topLeft() + QPoint(90, 22);
    const QColor paper = z::Brand::paper.resolved(false);
    EXPECT_TRUE(waitFor([&] { return nearColour(screenPixel(onBar), paper); }))
        << screenPixel(onBar).name().toStdString();
    EXPECT_GT(stackPosition(barId), stackPosition(foreign.id()));

    // Raised again by its program, the foreign window goes back beneath the bar.
    foreign.raise();
    EXPECT_TRUE(waitFor([&] { return stackPosition(barId) > stackPosition(foreign.id()); }));

    // Our own grab without our unshared windows sees the foreign window where the bar is.
    z::ScreenGrabber grabber;
    if (!grabber.canLeaveWindowsOut())
        GTEST_SKIP() << "no Composite extension";
    const std::vector<std::uint32_t> unshared = z::RecordedWindows::unsharedWindowIds();
    EXPECT_NE(std::find(unshared.begin(), unshared.end(), barId), unshared.end());
    const QRect under = panel->geometry();
    EXPECT_TRUE(waitFor([&] {
        const z::GrabResult grab = grabber.grabScreenWithout(under, unshared);
        return grab.ok() && pixelsOf(grab.image, foreignColour) == under.width() * under.height();
    }));
    bar.close();
}

TEST(RecorderControlBarX11, DimmedWhileSavingWithAndWithoutACompositor)
{
    ForeignWindow foreign(QRect(200, 200, 700, 450), foreignColour,
                          ForeignWindow::Managed::overrideRedirect);
    foreign.map();
    foreign.raise();
    ASSERT_TRUE(waitFor([&] {
        return nearColour(screenPixel({500, 300}), QColor(foreignColour));
    }));

    z::ManualClock clock;
    z::RecorderControlBar bar(clock, z::WindowLevels::shared());
    bar.show(z::ScreenSpace::current().fromQt(QRectF(250, 320, 600, 300)),
             QGuiApplication::primaryScreen());
    z::BrandPaint::setAppearance(bar.view(), false);
    QWidget* panel = bar.panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    // The paper between the time and the pause button, and the filled stop button beside its
    // symbol.
    const QPoint onPaper = panel->geometry().topLeft() + QPoint(90, 22);
    const QPoint onStop = panel->geometry().topLeft() + QPoint(150, 22);
    const QColor paper = z::Brand::paper.resolved(false);
    const QColor ink = z::Brand::ink.resolved(false);
    ASSERT_TRUE(waitFor([&] {
        return nearColour(screenPixel(onPaper), paper) && nearColour(screenPixel(onStop), ink);
    }));

    bar.markBusy();
    // Half of the bar over what is beneath: the foreign window where a compositor blends, and
    // black where none does, as the server shows a half transparent pixel at half its colour.
    const QColor under = testDesktopHasCompositor() ? QColor(foreignColour) : QColor(Qt::black);
    const auto half = [&under](const QColor& colour) {
        return QColor((colour.red() + under.red()) / 2, (colour.green() + under.green()) / 2,
                      (colour.blue() + under.blue()) / 2);
    };
    EXPECT_TRUE(waitFor([&] {
        return nearColour(screenPixel(onPaper), half(paper)) &&
               nearColour(screenPixel(onStop), half(ink));
    })) << "paper "
        << screenPixel(onPaper).name().toStdString() << ", stop "
        << screenPixel(onStop).name().toStdString();
    bar.close();
}
