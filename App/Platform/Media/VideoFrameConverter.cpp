#include "Platform/Media/VideoFrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstring>

namespace zevrin {

int YuvPicture::width() const
{
    return frame_->width;
}

int YuvPicture::height() const
{
    return frame_->height;
}

namespace {

FrameHandle newPicture(int width, int height)
{
    FrameHandle frame = makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    frame->color_primaries = AVCOL_PRI_BT709;
    frame->color_trc = AVCOL_TRC_BT709;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return {};
    return frame;
}

bool convertible(const QImage& image)
{
    const auto format = image.format();
    return !image.isNull() && image.width() % 2 == 0 && image.height() % 2 == 0 &&
           (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
            format == QImage::Format_ARGB32_Premultiplied);
}

// BT.709 in limited range, as the encoder's own conversion, in 15-bit fixed point: luma
// 16 + 219/255 (Kr R + Kg G + Kb B); each chroma row sums to zero, so grey stays at 128.
constexpr int bt709LumaR = 5983, bt709LumaG = 20127, bt709LumaB = 2032;
constexpr int bt709BlueR = -3298, bt709BlueG = -11094, bt709BlueB = 14392;
constexpr int bt709RedR = 14392, bt709RedG = -13073, bt709RedB = -1319;

// Two rows of BGRA words into two luma rows and one row of each chroma plane, whose samples are
// the means of their 2 x 2 pixels. Plain loops the compiler turns into vector code; GCC asks
// for its fuller cost model to do so at -O2.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("vect-cost-model=dynamic")))
#endif
void convertBgraRowPair(const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom,
                    int width, std::uint8_t* __restrict lumaTop,
                    std::uint8_t* __restrict lumaBottom, std::uint8_t* __restrict blue,
                    std::uint8_t* __restrict red)
{
    constexpr int lumaBias = (16 << 15) + (1 << 14);
    for (int x = 0; x < width; ++x)
        lumaTop[x] = std::uint8_t((bt709LumaR * top[4 * x + 2] + bt709LumaG * top[4 * x + 1] +
                                   bt709LumaB * top[4 * x] + lumaBias) >>
                                  15);
    for (int x = 0; x < width; ++x)
        lumaBottom[x] =
            std::uint8_t((bt709LumaR * bottom[4 * x + 2] + bt709LumaG * bottom[4 * x + 1] +
                          bt709LumaB * bottom[4 * x] + lumaBias) >>
                         15);
    // Sums of four pixels: two more bits, taken off with the rounding.
    constexpr int chromaBias = (128 << 17) + (1 << 16);
    for (int x = 0; x < width / 2; ++x) {
        const int b = top[8 * x] + top[8 * x + 4] + bottom[8 * x] + bottom[8 * x + 4];
        const int g = top[8 * x + 1] + top[8 * x + 5] + bottom[8 * x + 1] + bottom[8 * x + 5];
        const int r = top[8 * x + 2] + top[8 * x + 6] + bottom[8 * x + 2] + bottom[8 * x + 6];
        blue[x] =
            std::uint8_t((bt709BlueR * r + bt709BlueG * g + bt709BlueB * b + chromaBias) >> 17);
        red[x] = std::uint8_t((bt709RedR * r + bt709RedG * g + bt709RedB * b + chromaBias) >> 17);
    }
}

} // namespace

void VideoFrameConverter::convertDirect(const QImage& image, QPoint at, AVFrame* out)
{
    const auto x = std::size_t(at.x());
    const auto y = std::size_t(at.y());
    const auto stride = [&](int plane) { return std::size_t(out->linesize[plane]); };
    for (int row = 0; row < image.height(); row += 2) {
        const auto luma = y + std::size_t(row);
        const auto chroma = luma / 2;
        convertBgraRowPair(
            image.constScanLine(row), image.constScanLine(row + 1), image.width(),
            out->data[0] + luma * stride(0) + x, out->data[0] + (luma + 1) * stride(0) + x,
            out->data[1] + chroma * stride(1) + x / 2, out->data[2] + chroma * stride(2) + x / 2);
    }
}

bool VideoFrameConverter::convertRows(const QImage& image, QPoint at, AVFrame* out)
{
    if (method_ == Method::directRows) {
        convertDirect(image, at, out);
        return true;
    }
    const QSize size = image.size();
    if (!sws_ || swsSize_ != size) {
        // Little-endian 0xAARRGGBB words are B, G, R, A bytes: FFmpeg's BGRA. The same
        // coefficients as the encoder's own conversion.
        sws_.reset(sws_getContext(size.width(), size.height(), AV_PIX_FMT_BGRA, size.width(),
                                  size.height(), AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr,
                                  nullptr));
        if (!sws_)
            return false;
        sws_setColorspaceDetails(sws_.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
        swsSize_ = size;
    }
    const std::uint8_t* source[1] = {image.constBits()};
    const int sourceStride[1] = {int(image.bytesPerLine())};
    if (at.isNull() && size == QSize(out->width, out->height)) {
        sws_scale(sws_.get(), source, sourceStride, 0, size.height(), out->data, out->linesize);
        return true;
    }
    // The scaler writes whole vectors past a row's end, so a part is converted on its own and
    // then copied in row by row.
    if (!part_ || part_->width != size.width() || part_->height != size.height()) {
        part_ = newPicture(size.width(), size.height());
        if (!part_)
            return false;
    }
    sws_scale(sws_.get(), source, sourceStride, 0, size.height(), part_->data, part_->linesize);
    const auto x = std::size_t(at.x());
    const auto y = std::size_t(at.y());
    for (int plane = 0; plane < 3; ++plane) {
        const std::size_t shift = plane == 0 ? 0 : 1;
        const std::size_t width = std::size_t(size.width()) >> shift;
        for (int row = 0; row < (size.height() >> shift); ++row)
            std::memcpy(out->data[plane] +
                            ((y >> shift) + std::size_t(row)) * std::size_t(out->linesize[plane]) +
                            (x >> shift),
                        part_->data[plane] + std::size_t(row) * std::size_t(part_->linesize[plane]),
                        width);
    }
    return true;
}

bool VideoFrameConverter::isFree(const std::shared_ptr<YuvPicture>& picture, int width, int height)
{
    // Held only by the pool, and its pixels by no encoder: free to be written again.
    const AVFrame* frame = picture->frame();
    return picture.use_count() == 1 && frame->width == width && frame->height == height &&
           av_buffer_is_writable(frame->buf[0]) != 0;
}

std::shared_ptr<YuvPicture> VideoFrameConverter::blank(int width, int height)
{
    for (auto& picture : pool_)
        if (isFree(picture, width, height))
            return picture;
    FrameHandle frame = newPicture(width, height);
    if (!frame)
        return nullptr;
    auto picture = std::make_shared<YuvPicture>(std::move(frame));
    if (pool_.size() < maxPool)
        pool_.push_back(picture);
    return picture;
}

void VideoFrameConverter::reserve(QSize size, int count)
{
    if (size.isEmpty() || size.width() % 2 != 0 || size.height() % 2 != 0)
        return;
    int ready = 0;
    for (const auto& picture : pool_)
        if (isFree(picture, size.width(), size.height()))
            ++ready;
    for (; ready < count && pool_.size() < maxPool; ++ready) {
        FrameHandle frame = newPicture(size.width(), size.height());
        if (!frame)
            return;
        for (AVBufferRef* buffer : frame->buf)
            if (buffer)
                std::memset(buffer->data, 0, buffer->size);
        pool_.push_back(std::make_shared<YuvPicture>(std::move(frame)));
    }
}

std::shared_ptr<const YuvPicture> VideoFrameConverter::convert(const QImage& image)
{
    if (!convertible(image))
        return nullptr;
    auto picture = blank(image.width(), image.height());
    if (!picture || !convertRows(image, QPoint(0, 0), picture->frame()))
        return nullptr;
    return picture;
}

std::shared_ptr<const YuvPicture> VideoFrameConverter::patched(const YuvPicture& base,
                                                               const QImage& part, QPoint at)
{
    const QRect region(at, part.size());
    if (!convertible(part) || at.x() % 2 != 0 || at.y() % 2 != 0 ||
        !QRect(0, 0, base.width(), base.height()).contains(region))
        return nullptr;
    auto picture = blank(base.width(), base.height());
    if (!picture || av_frame_copy(picture->frame(), base.frame()) < 0)
        return nullptr;
    if (!convertRows(part, at, picture->frame()))
        return nullptr;
    return picture;
}

} // namespace zevrin
