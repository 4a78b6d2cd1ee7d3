// The frame functions on synthetic frames: which spans and boxes get covered at a time, where a
// box lands, how the covers look, the crop and the scaler's pass-through cases.

#include "Export/TrimFrames.h"
#include "Platform/Graphics/ImageOps.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>

namespace zevrin {
namespace {

// Fine stripes everywhere (the busiest picture for a cover to flatten), one pixel wide.
QImage stripedFrame(QSize size)
{
    QImage image(size, ImageOps::format);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(250, 250, 250) : qRgb(10, 10, 10));
    return image;
}

// Spread of the green channel as mean of squares minus square of the mean; the striped frame has
// equal channels, so green stands for all three. Half the pixels at 10 and half at 250 give 31300
// - 130 * 130 = 14400, the value an uncovered area comes near. The area must not be empty, since n
// divides.
double variance(const QImage& image, const QRect& area)
{
    double sum = 0, squares = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const double v = qGreen(image.pixel(x, y));
            sum += v;
            squares += v * v;
        }
    const double n = static_cast<double>(area.width()) * area.height();
    return squares / n - (sum / n) * (sum / n);
}

BlurSegment span(double start, double end, std::vector<BlurBox> boxes,
                 BlurSegment::Style style = BlurSegment::Style::blur)
{
    return BlurSegment{start, end, std::move(boxes), style};
}

// Boxes are fractions of the frame as left, top, width and height: on a 200 x 100 frame this one
// is 100 x 50 pixels.
const BlurBox topLeftQuarter{0, 0, 0.5, 0.5};

TEST(TrimFrames, SpansCountAtBothEndsAndOnlyWithBoxes)
{
    const QImage frame = stripedFrame(QSize(200, 100));
    struct Case
    {
        const char* name;
        std::vector<BlurSegment> blurs;
        double t;
        bool covered;
    };
    const std::vector<Case> cases = {
        {"start equals t", {span(1, 2, {topLeftQuarter})}, 1.0, true},
        {"end equals t", {span(1, 2, {topLeftQuarter})}, 2.0, true},
        {"before", {span(1, 2, {topLeftQuarter})}, 0.999, false},
        {"after", {span(1, 2, {topLeftQuarter})}, 2.001, false},
        {"no boxes", {span(0, 5, {})}, 1.0, false},
        {"second span counts", {span(0, 0.5, {}), span(0.5, 3, {topLeftQuarter})}, 1.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage out = TrimFrames::hidden(frame, c.t, c.blurs);
        if (c.covered) {
            EXPECT_LT(variance(out, QRect(10, 10, 80, 30)), 50);
            EXPECT_EQ(out.copy(100, 0, 100, 100), frame.copy(100, 0, 100, 100));
        } else {
            // Equal pixels would also pass for a copy; an equal cache key shows that the result
            // still shares the input's data.
            EXPECT_EQ(out.cacheKey(), frame.cacheKey()); // the input itself
        }
    }
}

TEST(TrimFrames, BoxesLandFromTheTopLeftAndAreCutToTheFrame)
{
    const QImage frame = stripedFrame(QSize(200, 100));
    struct Case
    {
        const char* name;
        BlurBox box;
        QRect pixels;
    };
    // Edges, not sizes, are rounded: 0.101 * 200 = 20.2 goes down to 20 and 0.301 * 200 = 60.2 up
    // to 61, hence 41 columns. The third box would end at column 280 and is cut at 200, which
    // leaves 20.
    const std::vector<Case> cases = {
        {"top of the picture", {0.1, 0, 0.2, 0.1}, QRect(20, 0, 40, 10)},
        {"rounded outward", {0.101, 0.205, 0.2, 0.1}, QRect(20, 20, 41, 11)},
        {"over the right edge", {0.9, 0.5, 0.5, 0.5}, QRect(180, 50, 20, 50)},
        {"outside", {1.2, 0.2, 0.1, 0.1}, QRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrimFrames::boxPixels(c.box, frame.size()), c.pixels);
        const QImage out = TrimFrames::hidden(frame, 0, {span(0, 1, {c.box})});
        if (c.pixels.isEmpty()) {
            EXPECT_EQ(out, frame);
            continue;
        }
        EXPECT_LT(variance(out, c.pixels.adjusted(2, 2, -2, -2).intersected(c.pixels)), 400);
        // The rows just outside the box are untouched.
        if (c.pixels.bottom() + 1 < 100) {
            // QRect::bottom() is the last row inside, so the next row is the first that must stay
            // as it was. A box that reaches row 99 has no such row.
            EXPECT_EQ(out.copy(0, c.pixels.bottom() + 1, 200, 1),
                      frame.copy(0, c.pixels.bottom() + 1, 200, 1));
        }
    }
}

TEST(TrimFrames, EachStyleCoversItsOwnBoxesFromTheIncomingFrame)
{
    const QImage frame = stripedFrame(QSize(480, 240));
    const BlurBox left{0, 0, 0.25, 0.5};
    const BlurBox right{0.75, 0, 0.25, 0.5};
    const auto out = TrimFrames::hidden(
        frame, 1,
        {span(0, 2, {left}, BlurSegment::Style::pixelate), span(0, 2, {right}),
         span(0.5, 1.5, {BlurBox{0.1, 0.1, 0.1, 0.1}}, BlurSegment::Style::pixelate)});
    // Two spans of one style share one cover: the second box shows the same cells as one
    // pixellation of the whole frame would.
    const QImage cells = TrimFrames::cover(frame, BlurSegment::Style::pixelate, {frame.rect()});
    EXPECT_EQ(out.copy(0, 0, 120, 120), cells.copy(0, 0, 120, 120));
    EXPECT_EQ(out.copy(48, 24, 48, 24), cells.copy(48, 24, 48, 24));
    // The reference blurs the whole frame, so equality up to the box's edge means the blur there
    // draws on the frame's own pixels beyond the box, not on a cut-out piece or on the pixellated
    // result.
    const QImage blurred = TrimFrames::cover(frame, BlurSegment::Style::blur, {frame.rect()});
    EXPECT_EQ(out.copy(360, 0, 120, 120), blurred.copy(360, 0, 120, 120));
    EXPECT_EQ(out.copy(0, 130, 480, 110), frame.copy(0, 130, 480, 110));
}

TEST(TrimFrames, CoverStrengthFollowsTheFrameWidth)
{
    // 40 is 1920 / 48 and 38.4 is 1920 / 50. The same ratios would give only 10 at width 480 and
    // 6.4 at width 320, yet 12 is expected for both: small frames get a stronger cover than their
    // width alone would give.
    EXPECT_DOUBLE_EQ(TrimFrames::pixelCell(480), 12);
    EXPECT_DOUBLE_EQ(TrimFrames::pixelCell(1920), 40);
    EXPECT_DOUBLE_EQ(TrimFrames::blurSigma(320), 12);
    EXPECT_DOUBLE_EQ(TrimFrames::blurSigma(1920), 38.4);
    // 12-pixel cells counted from the bottom-left corner of a 480 x 100 frame: rows 88..99
    // form one cell, 76..87 the next.
    const QImage frame = stripedFrame(QSize(480, 100));
    // Stripes average to the same grey in every full cell, so neighbours could not be told apart.
    // Here red grows with x and green with y, and both stay below 256.
    QImage gradient = frame;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 480; ++x)
            gradient.setPixel(x, y, qRgb(x / 2, y * 2, 0));
    const QImage cells =
        TrimFrames::cover(gradient, BlurSegment::Style::pixelate, {gradient.rect()});
    EXPECT_EQ(cells.pixel(0, 88), cells.pixel(11, 99));
    // 100 is not a multiple of 12. Cells counted from the top would run from row 84 to 95 and put
    // rows 87 and 88 together, so this pair fixes the corner the grid starts from.
    EXPECT_NE(cells.pixel(0, 87), cells.pixel(0, 88));
    EXPECT_NE(cells.pixel(11, 88), cells.pixel(12, 88));
}

TEST(TrimFrames, CropCutsEvenPixelsFromTheTopLeft)
{
    QImage frame(400, 300, ImageOps::format);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            frame.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 100));
    const CropRect crop{0.1, 0.2, 0.5, 0.4};
    const QImage out = TrimFrames::cropped(frame, crop);
    const CropRect::Pixels p = crop.pixels(400, 300);
    ASSERT_EQ(out.size(), QSize(p.w, p.h));
    EXPECT_EQ(out.size(), QSize(200, 120));
    // Blue separates columns 256 and up from those where red repeats, and rows 60 and 179 have
    // greens no other row has. The two opposite corners therefore pin the offset (40, 60) and rule
    // out a flip.
    EXPECT_EQ(out.pixel(0, 0), frame.pixel(40, 60));
    EXPECT_EQ(out.pixel(199, 119), frame.pixel(239, 179));
}

TEST(TrimFrames, ScaledPassesThroughWithoutASizeOrAPicture)
{
    const QImage frame = stripedFrame(QSize(64, 48));
    EXPECT_EQ(TrimFrames::scaled(frame, std::nullopt).cacheKey(), frame.cacheKey());
    const QImage empty;
    EXPECT_TRUE(TrimFrames::scaled(empty, QSize(10, 10)).isNull());
    // 64 x 48 is 4:3 and 30 x 20 is 3:2: the requested size is met exactly, without keeping the
    // proportions.
    EXPECT_EQ(TrimFrames::scaled(frame, QSize(30, 20)).size(), QSize(30, 20));
}

} // namespace
} // namespace zevrin
