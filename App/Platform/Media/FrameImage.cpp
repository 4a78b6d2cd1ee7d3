#include "Platform/Media/FrameImage.h"

#include <cstdlib>

namespace zevrin {
namespace {

// libswscale's vector code writes its output in whole blocks of 16 pixels, so a row whose
// width is not a multiple of 16 gets up to 60 bytes written past its end — past the end of the
// buffer on the last row, into whatever the heap put there (found with a damaged movie whose
// frames were a few pixels wide). Rows padded to whole blocks keep those writes inside the
// picture's own memory.
constexpr qsizetype pixelBlock = 16;

qsizetype paddedStride(int width)
{
    return (qsizetype(width) + pixelBlock - 1) / pixelBlock * pixelBlock * 4;
}

bool hasPaddedRows(const QImage& image)
{
    return image.bytesPerLine() >= paddedStride(image.width());
}

QImage paddedImage(QSize size)
{
    const qsizetype stride = paddedStride(size.width());
    void* data = std::malloc(static_cast<size_t>(stride * size.height()));
    if (!data)
        return {};
    return QImage(
        static_cast<uchar*>(data), size.width(), size.height(), stride, QImage::Format_RGB32,
        [](void* memory) { std::free(memory); }, data);
}

} // namespace

QImage frameImage(const AVFrame& frame, QSize size, SwsHandle& scaler)
{
    return frameImage(frame, size, scaler, QImage());
}

QImage frameImage(const AVFrame& frame, QSize size, SwsHandle& scaler, QImage spare)
{
    if (frame.width <= 0 || frame.height <= 0)
        return {};
    if (size.isEmpty())
        size = QSize(frame.width, frame.height);
    const bool reusable = spare.size() == size && spare.depth() == 32 && spare.isDetached() &&
                          hasPaddedRows(spare) && spare.reinterpretAsFormat(QImage::Format_RGB32);
    QImage image = reusable ? std::move(spare) : paddedImage(size);
    if (image.isNull())
        return {};
    scaler.reset(sws_getCachedContext(
        scaler.release(), frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
        size.width(), size.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler)
        return {};
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
    return image;
}

} // namespace zevrin
