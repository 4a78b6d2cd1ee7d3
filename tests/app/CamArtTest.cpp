// The webcam bubble drawn into offscreen frames: pixels of the picture, the ring, the shadow
// and the frame around them, for the shapes and the inputs that must leave the frame alone.

#include "Export/CamArt.h"

#include <QCoreApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace zevrin {
namespace {

const QColor kCamFrameGrey(90, 90, 90);

QImage camFrame(int width = 320, int height = 240)
{
    QImage frame(width, height, QImage::Format_RGB32);
    frame.fill(kCamFrameGrey);
    return frame;
}

// A camera picture in three bands along its longer side: red, green (the middle half), blue.
QImage bandedCamera(int width, int height)
{
    QImage camera(width, height, QImage::Format_RGB32);
    camera.fill(Qt::green);
    QPainter painter(&camera);
    if (width >= height) {
        painter.fillRect(0, 0, width / 4, height, Qt::red);
        painter.fillRect(width - width / 4, 0, width / 4, height, Qt::blue);
    } else {
        painter.fillRect(0, 0, width, height / 4, Qt::red);
        painter.fillRect(0, height - height / 4, width, height / 4, Qt::blue);
    }
    return camera;
}

bool isColour(const QImage& image, int x, int y, QColor colour, int tolerance = 12)
{
    const QColor c = image.pixelColor(x, y);
    return std::abs(c.red() - colour.red()) <= tolerance &&
           std::abs(c.green() - colour.green()) <= tolerance &&
           std::abs(c.blue() - colour.blue()) <= tolerance;
}

int brightness(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y));
}

TEST(CamArt, LeavesTheFrameAloneForATinyRectangleOrNoCamera)
{
    const QImage camera = bandedCamera(64, 48);
    struct Case
    {
        const char* name;
        QImage camera;
        Rect rect;
    };
    const double nan = std::nan("");
    const std::vector<Case> cases = {
        {"four wide", camera, Rect(20, 20, 4, 100)},
        {"four high", camera, Rect(20, 20, 100, 4)},
        {"negative size", camera, Rect(120, 120, -4, -100)},
        {"empty camera", QImage(), Rect(20, 20, 100, 100)},
        {"not a number", camera, Rect(nan, 20, 100, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage frame = camFrame();
        const QImage before = frame.copy();
        CamArt::bubble(c.camera, frame, c.rect, 10, 1);
        EXPECT_EQ(frame, before);
    }
}

// Cover, never letter-boxed: the picture fills the bubble and the longer sides are cut.
TEST(CamArt, ACameraOfAnotherShapeFillsTheBubbleCutOnItsLongerSides)
{
    struct Case
    {
        const char* name;
        QImage camera;
        Rect rect;
    };
    const std::vector<Case> cases = {
        {"wide camera, square bubble", bandedCamera(160, 80), Rect(100, 60, 100, 100)},
        {"tall camera, square bubble", bandedCamera(80, 160), Rect(100, 60, 100, 100)},
        {"wide camera, wide bubble", bandedCamera(400, 100), Rect(40, 80, 200, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage frame = camFrame();
        CamArt::bubble(c.camera, frame, c.rect, 0, 1);
        const int left = int(c.rect.minX()), top = int(c.rect.minY());
        const int right = int(c.rect.maxX()) - 1, bottom = int(c.rect.maxY()) - 1;
        const int midX = int(c.rect.midX()), midY = int(c.rect.midY());
        // Just inside the ring on every side: the middle band, neither the cut bands nor the
        // frame showing through.
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{
                 {left + 4, midY}, {right - 4, midY}, {midX, top + 4}, {midX, bottom - 4}})
            EXPECT_TRUE(isColour(frame, x, y, Qt::green)) << x << "," << y;
        // The ring itself.
        EXPECT_TRUE(isColour(frame, left + 1, midY, Qt::white));
        EXPECT_TRUE(isColour(frame, midX, bottom - 1, Qt::white));
    }
}

TEST(CamArt, ARadiusBeyondHalfTheShorterSideGivesACircleOrACapsule)
{
    QImage camera(64, 64, QImage::Format_RGB32);
    camera.fill(Qt::green);
    for (const Rect rect : {Rect(100, 60, 100, 100), Rect(60, 60, 200, 100)}) {
        SCOPED_TRACE(rect.width());
        QImage frame = camFrame();
        CamArt::bubble(camera, frame, rect, 1000, 1);
        const int left = int(rect.minX()), top = int(rect.minY());
        // The corner is outside: no ring and no picture there, only the shadow's shade.
        EXPECT_LT(brightness(frame, left + 4, top + 4), 100);
        // A capsule's straight top edge, and the round ends' outermost points, carry the ring.
        EXPECT_TRUE(isColour(frame, int(rect.midX()), top + 1, Qt::white));
        EXPECT_TRUE(isColour(frame, left + 1, int(rect.midY()), Qt::white));
        // Halfway between the corner and the centre along the diagonal of the end's circle: in.
        const double r = rect.height() / 2;
        const int inX = int(left + r - r * 0.6), inY = int(top + r - r * 0.6);
        EXPECT_TRUE(isColour(frame, inX, inY, Qt::green));
    }
}

TEST(CamArt, ARadiusBelowTheRingGivesSquareInnerCornersInARoundedRing)
{
    QImage frame = camFrame();
    QImage green(32, 32, QImage::Format_RGB32);
    green.fill(Qt::green);
    CamArt::bubble(green, frame, Rect(100, 60, 100, 100), 5, 2);
    // Ring 6 pixels wide; the inner radius max(5 - 6, 0) is square.
    EXPECT_TRUE(isColour(frame, 106, 66, Qt::green));
    EXPECT_TRUE(isColour(frame, 103, 110, Qt::white));
    // The outer corner is rounded.
    EXPECT_FALSE(isColour(frame, 100, 60, Qt::white, 40));
}

TEST(CamArt, TheShadowFallsDownwardsAndStaysNearTheBubble)
{
    QImage frame = camFrame();
    frame.fill(Qt::white);
    CamArt::bubble(bandedCamera(64, 64), frame, Rect(100, 60, 100, 100), 20, 2);
    // 8 pixels below the bubble is darker than 8 pixels above it.
    EXPECT_LT(brightness(frame, 150, 168), brightness(frame, 150, 52) - 8);
    EXPECT_LT(brightness(frame, 150, 168), 250);
    // Beyond the shadow's reach (30 points) nothing changed.
    EXPECT_EQ(frame.pixelColor(150, 60 + 100 + 62), QColor(Qt::white));
    EXPECT_EQ(frame.pixelColor(100 - 62, 110), QColor(Qt::white));
}

TEST(CamArt, ABubbleOverTheFramesEdgeIsCutAndNeverGrowsTheFrame)
{
    for (const Rect rect : {Rect(-40, -30, 100, 100), Rect(260, 180, 100, 100)}) {
        SCOPED_TRACE(rect.minX());
        QImage frame = camFrame();
        CamArt::bubble(bandedCamera(64, 64), frame, rect, 20, 2);
        EXPECT_EQ(frame.size(), QSize(320, 240));
        EXPECT_EQ(frame.format(), QImage::Format_RGB32);
        const int x = std::clamp(int(rect.midX()), 0, 319);
        const int y = std::clamp(int(rect.midY()), 0, 239);
        EXPECT_TRUE(isColour(frame, x, y, Qt::green));
    }
}

TEST(CamArt, RoundRectCoversTheRectanglesPixelsWithRoundedCorners)
{
    const QImage image = CamArt::roundRect(Rect(10.5, 20, 40, 20), 100, Qt::red);
    ASSERT_EQ(image.size(), QSize(41, 20));
    EXPECT_EQ(image.offset(), QPoint(10, 20));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(image.pixelColor(20, 10), QColor(Qt::red));
    // Half the shorter side at most: the middle of each short side is filled.
    EXPECT_GT(qAlpha(image.pixel(1, 10)), 128);
    EXPECT_TRUE(CamArt::roundRect(Rect(0, 0, 0, 10), 2, Qt::red).isNull());
}

// Many threads drawing bubbles of several sizes at once (the recorder and an export) get the
// pictures one thread alone would draw.
TEST(CamArt, ThreadsDrawingAtOnceGetTheSamePictures)
{
    const QImage camera = bandedCamera(64, 48);
    const std::vector<Rect> rects = {Rect(20, 20, 60, 60),   Rect(100, 40, 120, 90),
                                     Rect(30, 120, 80, 45),  Rect(150, 100, 50, 50),
                                     Rect(10, 10, 200, 150), Rect(200, 20, 90, 90),
                                     Rect(40, 40, 70, 30),   Rect(60, 60, 100, 100)};
    std::vector<QImage> expected;
    for (const Rect& rect : rects) {
        QImage frame = camFrame();
        CamArt::bubble(camera, frame, rect, 18, 1.5);
        expected.push_back(frame);
    }
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round)
                for (std::size_t i = 0; i < rects.size(); ++i) {
                    QImage frame = camFrame();
                    CamArt::bubble(camera, frame, rects[(i + std::size_t(t)) % rects.size()], 18,
                                   1.5);
                    if (frame != expected[(i + std::size_t(t)) % rects.size()])
                        ++mismatches[std::size_t(t)];
                }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// A picture to look at: the four bubble shapes over a light and a dark background.
TEST(CamArt, RendersALookingPicture)
{
    QImage frame(640, 360, QImage::Format_RGB32);
    frame.fill(QColor(230, 230, 235));
    QPainter(&frame).fillRect(320, 0, 320, 360, QColor(40, 44, 52));
    const QImage camera = bandedCamera(320, 180);
    CamArt::bubble(camera, frame, Rect(40, 40, 120, 120), 1000, 2);
    CamArt::bubble(camera, frame, Rect(200, 40, 120, 120), 24, 2);
    CamArt::bubble(camera, frame, Rect(360, 60, 192, 108), 24, 2);
    CamArt::bubble(camera, frame, Rect(60, 200, 90, 120), 24, 1);
    CamArt::bubble(camera, frame, Rect(560, 250, 120, 120), 1000, 2);
    EXPECT_TRUE(frame.save(QCoreApplication::applicationDirPath() + "/CamArt-look.png"));
}

} // namespace
} // namespace zevrin
