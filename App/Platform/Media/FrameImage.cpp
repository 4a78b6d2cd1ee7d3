#include "Platform/Media/FrameImage.h"

namespace zevrin {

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
                          spare.reinterpretAsFormat(QImage::Format_RGB32);
    QImage image = reusable ? std::move(spare) : QImage(size, QImage::Format_RGB32);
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
