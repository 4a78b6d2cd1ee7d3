// The look drawn into synthetic frames: halo and rings from an event log, the framed look's
// geometry, corners, shadow strength and backdrops. With ZEVRIN_FRAME_PNGS set to a folder, a
// few composed frames are written there to be looked at.

#include "Export/LookArt.h"
#include "Export/TrimFrames.h"
#include "Platform/Graphics/ImageOps.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>

#include <cmath>

namespace zevrin {
namespace {

QImage plainFrame(QSize size, QColor colour)
{
    QImage image(size, ImageOps::format);
    image.fill(colour);
    return image;
}

// A frame with something to recognise: a dark title bar, text and a blue panel.
QImage sampleFrame(QSize size)
{
    QImage image = plainFrame(size, QColor(245, 245, 240));
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width(), size.height() / 12, QColor(40, 44, 52));
    painter.fillRect(size.width() / 2, size.height() / 4, size.width() / 3, size.height() / 2,
                     QColor(60, 120, 220));
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(size.height() / 20);
    painter.setFont(font);
    painter.drawText(QRect(size.width() / 20, size.height() / 6, size.width(), size.height() / 8),
                     QStringLiteral("Release notes, December"));
    return image;
}

RecEvents eventLog(std::vector<RecEvents::Event> events)
{
    return RecEvents("clip.mp4", RecEvents::Area{1000, 500}, std::move(events));
}

// Equal up to the scaler's rounding.
bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
           std::abs(qBlue(a) - qBlue(b)) <= 2;
}

void saveForLooking(const QImage& image, const QString& name)
{
    const QByteArray folder = qgetenv("ZEVRIN_FRAME_PNGS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    image.save(QDir(QString::fromLocal8Bit(folder)).filePath(name + ".png"));
}

TEST(LookArt, MarksLeaveTheFrameAloneWithoutLogOrMarks)
{
    const QImage frame = plainFrame(QSize(100, 50), Qt::white);
    const RecEvents log = eventLog({{"L", 1, 500, 250}});
    VideoLook look;
    look.clickRings = true;
    look.pointerHalo = true;
    EXPECT_EQ(LookArt::marks(frame, 1.1, look, std::nullopt).cacheKey(), frame.cacheKey());
    look.clickRings = false;
    look.pointerHalo = false;
    EXPECT_EQ(LookArt::marks(frame, 1.1, look, log).cacheKey(), frame.cacheKey());
}

TEST(LookArt, TheHaloDarkensUnderThePointerUntilItGoesStale)
{
    const QImage frame = plainFrame(QSize(400, 200), Qt::white);
    // H = 200, R = 8: full strength inside 4.4 pixels, gone at 8.
    const RecEvents log = eventLog({{"M", 1, 500, 250}, {"M", 2, 700, 250}});
    VideoLook look;
    look.pointerHalo = true;
    const QImage at = LookArt::marks(frame, 1, look, log);
    EXPECT_NEAR(qRed(at.pixel(200, 100)), 255 * (1 - 0.16), 2);
    EXPECT_EQ(at.pixel(200, 109), qRgb(255, 255, 255));
    // Half way between two events less than 4 s apart: the smoothstep middle, x = 600 of 1000.
    const QImage gliding = LookArt::marks(frame, 1.5, look, log);
    EXPECT_LT(qRed(gliding.pixel(240, 100)), 230);
    EXPECT_EQ(gliding.pixel(200, 100), qRgb(255, 255, 255));
    // Still for 4 seconds after the last event: no halo.
    EXPECT_LT(qRed(LookArt::marks(frame, 5.9, look, log).pixel(280, 100)), 230);
    EXPECT_EQ(LookArt::marks(frame, 6.0, look, log), frame);
}

TEST(LookArt, RingsGrowAndFadeAndAreCachedPerStepAndHeight)
{
    const QImage first = LookArt::ringImage(0, 1000);
    const QImage late = LookArt::ringImage(0.9, 1000);
    ASSERT_FALSE(first.isNull());
    // r = 1.2 % of the height at the click, line 4.5 px: side = ceil((9 + 12) * 2).
    EXPECT_EQ(first.width(), 42);
    EXPECT_GT(late.width(), first.width());
    // Below 0 and above 1 use the end steps; the last step has faded out completely.
    EXPECT_EQ(LookArt::ringImage(-3, 1000).cacheKey(), first.cacheKey());
    const QImage gone = LookArt::ringImage(7, 1000);
    for (int y = 0; y < gone.height(); ++y)
        for (int x = 0; x < gone.width(); ++x)
            ASSERT_EQ(qAlpha(gone.pixel(x, y)), 0);
    const std::size_t before = LookArt::cachedRings();
    for (int i = 0; i <= 200; ++i)
        LookArt::ringImage(i / 200.0, 777);
    EXPECT_EQ(LookArt::cachedRings() - before, 21U);

    // Drawn centred on the click, from the top-left.
    const QImage frame = plainFrame(QSize(1000, 500), Qt::black);
    VideoLook look;
    look.clickRings = true;
    const QImage out =
        LookArt::marks(frame, 1.0, look, eventLog({{"L", 1, 250, 100}, {"K", 1, 0, 0}}));
    // Progress 0 in a 500-pixel frame: radius 6, so the ring passes 6 pixels right of (250, 100).
    EXPECT_GT(qRed(out.pixel(256, 100)), 150);
    EXPECT_EQ(out.pixel(250, 100), qRgb(0, 0, 0));
    EXPECT_EQ(out.pixel(256, 400), qRgb(0, 0, 0));
}

TEST(LookArt, FramedWithoutBackdropIsTheInputItself)
{
    const QImage frame = sampleFrame(QSize(160, 90));
    VideoLook look;
    look.padding = 0.2;
    look.corners = 0.08;
    look.shadow = true;
    EXPECT_EQ(LookArt::framed(frame, look).cacheKey(), frame.cacheKey());
}

TEST(LookArt, FramedPlacesTheVideoInItsContentRectangleOnTheBackdrop)
{
    const QSize size(640, 360);
    const QImage frame = plainFrame(size, QColor(60, 120, 220));
    VideoLook look(VideoLook::Background::white, 0.1, 0, false, false, false);
    const QImage out = LookArt::framed(frame, look);
    ASSERT_EQ(out.size(), size);
    // pad = 0.1 × 360 × 2 = 72: f = 288 / 360 = 0.8, content (64, 36, 512, 288).
    EXPECT_EQ(out.pixel(63, 180), qRgb(255, 255, 255));
    EXPECT_TRUE(near(out.pixel(64, 180), frame.pixel(0, 0)));
    EXPECT_TRUE(near(out.pixel(575, 323), frame.pixel(0, 0)));
    EXPECT_EQ(out.pixel(576, 180), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(320, 35), qRgb(255, 255, 255));
    // Square corners: the content's corner pixel is the video's.
    EXPECT_TRUE(near(out.pixel(64, 36), frame.pixel(0, 0)));

    look.corners = 0.05; // radius 0.05 × 288 = 14.4 pixels
    const QImage rounded = LookArt::framed(frame, look);
    EXPECT_EQ(rounded.pixel(64, 36), qRgb(255, 255, 255));
    EXPECT_TRUE(near(rounded.pixel(64 + 15, 36), frame.pixel(0, 0)));
    EXPECT_TRUE(near(rounded.pixel(320, 180), frame.pixel(0, 0)));
}

TEST(LookArt, TheShadowIsDarkerOnDarkBackdrops)
{
    const QSize size(640, 360);
    const QImage frame = plainFrame(size, Qt::white);
    const auto darkening = [&](VideoLook::Background backdrop, bool shadow) {
        const VideoLook look(backdrop, 0.1, 0.025, shadow, false, false);
        const QImage out = LookArt::framed(frame, look);
        const QImage bare = LookArt::background(backdrop, size);
        // Just below the content's bottom edge (y = 324), where the shadow falls.
        const double under = qGreen(out.pixel(320, 328));
        const double plain = qGreen(bare.pixel(320, 328));
        return (plain - under) / plain;
    };
    EXPECT_NEAR(darkening(VideoLook::Background::soft, false), 0, 1e-9);
    const double light = darkening(VideoLook::Background::soft, true);
    const double dark = darkening(VideoLook::Background::charcoal, true);
    EXPECT_GT(light, 0.02);
    EXPECT_NEAR(dark / light, 0.6 / 0.32, 0.35);
}

TEST(LookArt, BackdropsAreBlackPlainOrAGradientFromTopLeft)
{
    const QSize size(200, 100);
    EXPECT_EQ(LookArt::background(VideoLook::Background::none, size).pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(LookArt::background(VideoLook::Background::soft, size).pixel(150, 80),
              QColor::fromRgbF(0.925f, 0.925f, 0.925f).rgb());
    const QImage ocean = LookArt::background(VideoLook::Background::ocean, size);
    EXPECT_NEAR(qRed(ocean.pixel(0, 0)), 0.55 * 255, 3);
    EXPECT_NEAR(qBlue(ocean.pixel(0, 0)), 0.98 * 255, 3);
    EXPECT_NEAR(qRed(ocean.pixel(199, 99)), 0.33 * 255, 3);
    EXPECT_NEAR(qGreen(ocean.pixel(199, 99)), 0.45 * 255, 3);
}

TEST(LookArt, ComposedFramesForLooking)
{
    const QImage frame = sampleFrame(QSize(1280, 720));
    const RecEvents log = eventLog({{"M", 0.5, 300, 100}, {"L", 1, 520, 130}});
    VideoLook look(VideoLook::Background::dusk, 0.08, 0.025, true, true, true);
    const QImage covered = TrimFrames::hidden(
        frame, 1.1,
        {BlurSegment{0, 2, {BlurBox{0.04, 0.15, 0.3, 0.1}}, BlurSegment::Style::blur},
         BlurSegment{1, 2, {BlurBox{0.45, 0.3, 0.2, 0.3}}, BlurSegment::Style::pixelate}});
    const QImage marked = LookArt::marks(covered, 1.1, look, log);
    const QImage out = LookArt::framed(marked, look);
    saveForLooking(out, "look-dusk");
    look.background = VideoLook::Background::charcoal;
    look.corners = 0.08;
    saveForLooking(LookArt::framed(marked, look), "look-charcoal");
    EXPECT_EQ(out.size(), frame.size());
}

} // namespace
} // namespace zevrin
