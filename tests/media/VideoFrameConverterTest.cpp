#include "Platform/Media/VideoFrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <QPainter>
#include <gtest/gtest.h>

#include <cstdlib>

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
    VideoFrameConverter converter;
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

} // namespace
} // namespace zevrin
