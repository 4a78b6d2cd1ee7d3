// A decoded frame turned into a picture, at sizes where the converter's vector code writes whole
// blocks of pixels past the end of a short row: the picture it writes into must have room for
// them, or the heap behind the picture is overwritten.

#include "Platform/Media/FrameImage.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace zevrin {
namespace {

struct FrameFree
{
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// A mid-grey picture in the decoders' most common layout.
std::unique_ptr<AVFrame, FrameFree> greyFrame(int width, int height)
{
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    std::memset(frame->data[0], 128, size_t(frame->linesize[0]) * size_t(height));
    for (int plane : {1, 2})
        std::memset(frame->data[plane], 128,
                    size_t(frame->linesize[plane]) * size_t((height + 1) / 2));
    return frame;
}

struct FrameSizes
{
    QSize frame;
    QSize picture;
};

TEST(FrameImage, NeverWritesPastTheMemoryOfAPictureItIsHanded)
{
    const FrameSizes cases[] = {{{1, 2}, {}},        {{10, 2}, {}},    {{24, 2}, {}},
                                {{29, 8}, {}},       {{33, 5}, {}},    {{64, 48}, {24, 2}},
                                {{64, 48}, {13, 9}}, {{640, 360}, {}}, {{642, 360}, {}}};
    constexpr size_t guard = 256;
    constexpr unsigned char untouched = 0xEE;
    for (const FrameSizes& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.width() << "x" << c.frame.height() << " to "
                                        << c.picture.width() << "x" << c.picture.height());
        const auto frame = greyFrame(c.frame.width(), c.frame.height());
        ASSERT_TRUE(frame);
        const QSize size = c.picture.isEmpty() ? c.frame : c.picture;
        // A picture whose rows are exactly as wide as it is, followed by a guard.
        const qsizetype stride = qsizetype(size.width()) * 4;
        std::vector<unsigned char> memory(size_t(stride * size.height()) + guard, untouched);
        SwsHandle scaler;
        QImage image;
        {
            QImage spare(memory.data(), size.width(), size.height(), stride, QImage::Format_RGB32);
            image = frameImage(*frame, c.picture, scaler, std::move(spare));
        }
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), size);
        EXPECT_TRUE(std::all_of(memory.end() - guard, memory.end(),
                                [](unsigned char byte) { return byte == untouched; }));
        const QRgb corner = image.pixel(size.width() - 1, size.height() - 1);
        EXPECT_NEAR(qGray(corner), 130, 3);
    }
}

TEST(FrameImage, AStreamOfFramesReusesOnePicture)
{
    for (const QSize size : {QSize(24, 2), QSize(640, 360)}) {
        const auto frame = greyFrame(size.width(), size.height());
        ASSERT_TRUE(frame);
        SwsHandle scaler;
        QImage first = frameImage(*frame, QSize(), scaler);
        ASSERT_FALSE(first.isNull());
        const uchar* memory = first.constBits();
        const QImage second = frameImage(*frame, QSize(), scaler, std::move(first));
        EXPECT_EQ(second.constBits(), memory) << size.width() << "x" << size.height();
        EXPECT_NEAR(qGray(second.pixel(0, 0)), 130, 3);
    }
}

} // namespace
} // namespace zevrin
