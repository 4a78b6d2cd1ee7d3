// The recorded cursor drawn over frames: its place and size from the track and the size
// factor, the hot spot kept on the recorded position, and the cases that draw nothing.

#include "Export/PointerArt.h"
#include "Platform/Graphics/ImageOps.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <thread>

namespace zevrin {
namespace {

std::vector<std::uint8_t> redSquarePng(int side)
{
    QImage square(side, side, QImage::Format_ARGB32);
    square.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    square.save(&buffer, "PNG");
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Area 100 × 50 points; one 10-point cursor with its hot spot at (2, 3); the pointer rests at
// (50, 25) from 0 s, is outside from 2 s, and shows an undecodable cursor from 3 s.
PointerTrack sampleTrack()
{
    PointerTrack track;
    track.area = RecEvents::Area{100, 50};
    track.shapes = {PointerTrack::Shape{redSquarePng(20), 10, 10, 2, 3},
                    PointerTrack::Shape{{1, 2, 3}, 10, 10, 0, 0}};
    track.add(0, 50, 25, 0);
    track.add(1, 50, 25, 0);
    track.add(2, 50, 25, -1);
    track.add(3, 50, 25, 1);
    return track;
}

QImage whiteFrame()
{
    QImage frame(200, 100, ImageOps::format); // two pixels per point
    frame.fill(Qt::white);
    return frame;
}

bool isRed(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 60;
}

TEST(PointerArt, TheCursorScalesAroundItsHotSpot)
{
    PointerArt art(sampleTrack());
    art.setSmoothValue(false);
    const QImage frame = whiteFrame();
    struct Case
    {
        double factor;
        double left, top, side; // in frame pixels
    };
    // k = 2: the hot spot (2, 3) × 2 × factor lies on the pointer at (100, 50).
    for (const Case& c : {Case{1, 96, 44, 20}, Case{3, 88, 32, 60}}) {
        SCOPED_TRACE(c.factor);
        art.setSizeValue(c.factor);
        const QImage out = art.draw(frame, 0.5);
        const int l = static_cast<int>(c.left), t = static_cast<int>(c.top);
        const int r = static_cast<int>(c.left + c.side) - 1;
        const int b = static_cast<int>(c.top + c.side) - 1;
        EXPECT_TRUE(isRed(out.pixel(l + 1, t + 1)));
        EXPECT_TRUE(isRed(out.pixel(r - 1, b - 1)));
        EXPECT_EQ(out.pixel(l - 2, t + 5), qRgb(255, 255, 255));
        EXPECT_EQ(out.pixel(r + 2, t + 5), qRgb(255, 255, 255));
        EXPECT_EQ(out.pixel(l + 5, b + 2), qRgb(255, 255, 255));
    }
}

TEST(PointerArt, NothingIsDrawnOutsideTheAreaForBadCursorsOrBeforeTheTrack)
{
    PointerArt art(sampleTrack());
    const QImage frame = whiteFrame();
    EXPECT_EQ(art.draw(frame, 2.5).cacheKey(), frame.cacheKey()); // outside the area
    EXPECT_EQ(art.draw(frame, 3.5).cacheKey(), frame.cacheKey()); // cursor did not decode
    EXPECT_EQ(art.draw(frame, -1).cacheKey(), frame.cacheKey());  // before the first sample
    PointerTrack flat = sampleTrack();
    flat.area.w = 0;
    EXPECT_EQ(PointerArt(flat).draw(frame, 0.5).cacheKey(), frame.cacheKey());
}

TEST(PointerArt, DrawsOnSeveralThreadsWhileTheLookChanges)
{
    PointerArt art(sampleTrack());
    const QImage frame = whiteFrame();
    std::atomic<int> drawn{0};
    std::vector<std::thread> workers;
    for (int k = 0; k < 3; ++k)
        workers.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                if (isRed(art.draw(frame, 0.5).pixel(100, 50)))
                    ++drawn;
        });
    for (int i = 0; i < 50; ++i) {
        art.setSizeValue(1 + (i % 3));
        art.setSmoothValue(i % 2 == 0);
    }
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(drawn.load(), 150);
}

} // namespace
} // namespace zevrin
