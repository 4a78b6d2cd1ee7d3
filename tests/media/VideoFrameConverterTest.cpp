#include "Platform/Media/VideoFrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <QPainter>
#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

namespace zevrin {
namespace {

QImage converterScene(bool withSquare)
{
    QImage image(160, 120, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 160, 120);
    gradient.setColorAt(0, QColor(20, 120, 200));
    gradient.setColorAt(1, QColor(230, 180, 40));
    painter.fillRect(image.rect(), gradient);
    if (withSquare)
        painter.fillRect(QRect(31, 17, 21, 19), QColor(255, 0, 255));
    return image;
}

// Largest difference of one plane between two pictures, and where outside `inside` (chroma
// coordinates halved) a difference shows at all.
int planeDifference(const AVFrame* a, const AVFrame* b, int plane, QRect inside, bool* outside)
{
    const int shift = plane == 0 ? 0 : 1;
    int largest = 0;
    for (int y = 0; y < (a->height >> shift); ++y)
        for (int x = 0; x < (a->width >> shift); ++x) {
            const int d = std::abs(int(a->data[plane][y * a->linesize[plane] + x]) -
                                   int(b->data[plane][y * b->linesize[plane] + x]));
            largest = std::max(largest, d);
            if (d != 0 &&
                !QRect(inside.x() >> shift, inside.y() >> shift, (inside.width() + shift) >> shift,
                       (inside.height() + shift) >> shift)
                     .contains(x, y))
                *outside = true;
        }
    return largest;
}

TEST(VideoFrameConverter, PatchedPictureIsTheWholeConversionOfTheDrawnFrame)
{
    for (const auto method :
         {VideoFrameConverter::Method::scaler, VideoFrameConverter::Method::directRows}) {
        SCOPED_TRACE(method == VideoFrameConverter::Method::scaler ? "scaler" : "direct rows");
        VideoFrameConverter converter(method);
        const auto base = converter.convert(converterScene(false));
        const QImage drawn = converterScene(true);
        const QRect square(31, 17, 21, 19);
        const QRect part(30, 16, 22, 20); // the square out to even edges
        const auto patched = converter.patched(*base, drawn.copy(part), part.topLeft());
        const auto whole = converter.convert(drawn);
        ASSERT_TRUE(base && patched && whole);
        for (int plane = 0; plane < 3; ++plane) {
            bool outside = false;
            EXPECT_LE(planeDifference(patched->frame(), whole->frame(), plane,
                                      square.adjusted(-2, -2, 2, 2), &outside),
                      2)
                << "plane " << plane;
            EXPECT_FALSE(outside) << "plane " << plane;
            // The base itself is untouched.
            bool moved = false;
            EXPECT_GT(planeDifference(base->frame(), patched->frame(), plane,
                                      square.adjusted(-2, -2, 2, 2), &moved),
                      20);
            EXPECT_FALSE(moved);
        }
        // Odd sizes and places are left to the encoder, which converts the whole frame itself.
        EXPECT_EQ(converter.convert(QImage(161, 120, QImage::Format_RGB32)), nullptr);
        EXPECT_EQ(converter.patched(*base, drawn.copy(part), QPoint(31, 16)), nullptr);
        EXPECT_EQ(converter.patched(*base, drawn.copy(part), QPoint(150, 16)), nullptr);
    }
}

TEST(VideoFrameConverter, ColoursAreBt709InLimitedRange)
{
    struct Case
    {
        QRgb colour;
        int y, u, v;
    };
    const Case cases[] = {
        {qRgb(0, 0, 0), 16, 128, 128},        {qRgb(255, 255, 255), 235, 128, 128},
        {qRgb(128, 128, 128), 126, 128, 128}, {qRgb(255, 0, 0), 63, 102, 240},
        {qRgb(0, 255, 0), 173, 42, 26},       {qRgb(0, 0, 255), 32, 240, 118},
    };
    VideoFrameConverter converter(VideoFrameConverter::Method::directRows);
    for (const Case& c : cases) {
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(c.colour);
        const auto picture = converter.convert(image);
        ASSERT_TRUE(picture);
        const AVFrame* f = picture->frame();
        for (const auto& [plane, x, y, want] :
             {std::tuple{0, 7, 3, c.y}, std::tuple{1, 3, 1, c.u}, std::tuple{2, 3, 1, c.v}})
            EXPECT_NEAR(f->data[plane][y * f->linesize[plane] + x], want, 1)
                << std::hex << c.colour << " plane " << plane;
    }
    // Each chroma sample is the mean of its four pixels: one red pixel among three black ones
    // gives a quarter of red's colour, not red's nor black's.
    QImage quarter(2, 2, QImage::Format_RGB32);
    quarter.fill(qRgb(0, 0, 0));
    quarter.setPixel(0, 0, qRgb(255, 0, 0));
    const auto picture = converter.convert(quarter);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->frame()->data[0][0], 63);
    EXPECT_EQ(picture->frame()->data[0][1], 16);
    EXPECT_NEAR(picture->frame()->data[1][0], 122, 1);
    EXPECT_NEAR(picture->frame()->data[2][0], 156, 1);
}

// Every sample of a noisy picture against BT.709 worked out in floating point: wide enough for
// the vector rows (32 pixels at a time) and with a tail of two pixels the plain loop finishes.
TEST(VideoFrameConverter, EverySampleOfAWidePictureMatchesTheFormula)
{
    QImage image(98, 6, QImage::Format_ARGB32);
    std::uint32_t state = 12345;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            // The alpha byte varies too: it must not reach any sample.
            image.setPixel(x, y, state);
        }
    VideoFrameConverter converter(VideoFrameConverter::Method::directRows);
    const auto picture = converter.convert(image);
    ASSERT_TRUE(picture);
    const AVFrame* f = picture->frame();
    const double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
    const auto luma = [&](QRgb c) { return kr * qRed(c) + kg * qGreen(c) + kb * qBlue(c); };
    int worst = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double want = 16 + 219.0 / 255 * luma(image.pixel(x, y));
            worst = std::max(
                worst, int(std::lround(std::abs(f->data[0][y * f->linesize[0] + x] - want) * 100)));
        }
    for (int y = 0; y < image.height() / 2; ++y)
        for (int x = 0; x < image.width() / 2; ++x) {
            double l = 0, b = 0, r = 0;
            for (const QRgb c :
                 {image.pixel(2 * x, 2 * y), image.pixel(2 * x + 1, 2 * y),
                  image.pixel(2 * x, 2 * y + 1), image.pixel(2 * x + 1, 2 * y + 1)}) {
                l += luma(c) / 4;
                b += qBlue(c) / 4.0;
                r += qRed(c) / 4.0;
            }
            const double u = 128 + 224.0 / 255 * (b - l) / (2 * (1 - kb));
            const double v = 128 + 224.0 / 255 * (r - l) / (2 * (1 - kr));
            worst = std::max(
                worst, int(std::lround(std::abs(f->data[1][y * f->linesize[1] + x] - u) * 100)));
            worst = std::max(
                worst, int(std::lround(std::abs(f->data[2][y * f->linesize[2] + x] - v) * 100)));
        }
    // Hundredths of a level: rounding leaves at most half a level, the fixed point a little more.
    EXPECT_LE(worst, 60);
}

} // namespace
} // namespace zevrin
