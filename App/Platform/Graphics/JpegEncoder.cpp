/*
 * Compresses a picture to JPEG in memory with the TurboJPEG API: bring the pixels to 32-bit RGB,
 * compress into a buffer the library allocates, then copy that into a QByteArray. Each failing
 * step ends in nullopt.
 */
#include "Platform/Graphics/JpegEncoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <memory>

namespace zevrin::JpegEncoder {

std::optional<QByteArray> encode(const QImage& image, int quality)
{
    if (image.isNull())
        return std::nullopt;
    // Pixels 0xffRRGGBB go to the library as they are (it skips the fourth byte); others are
    // converted once.
    const QImage pixels = image.format() == QImage::Format_RGB32
                              ? image
                              : image.convertToFormat(QImage::Format_RGB32);
    if (pixels.isNull())
        return std::nullopt;
    // RGB32 pixels are native 32-bit words, so in memory a little-endian machine has blue first
    // and the unused byte last.
    const int format = Q_BYTE_ORDER == Q_BIG_ENDIAN ? TJPF_XRGB : TJPF_BGRX;

    const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitCompress(), tjDestroy);
    if (!handle)
        return std::nullopt;
    // Null with size 0 makes the library allocate the output, hence tjFree on both paths below.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int status = tjCompress2(handle.get(), pixels.constBits(), pixels.width(),
                                   static_cast<int>(pixels.bytesPerLine()), pixels.height(), format,
                                   &out, &size, TJSAMP_420, std::clamp(quality, 1, 100), 0);
    if (status != 0 || !out) {
        tjFree(out);
        return std::nullopt;
    }
    QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    tjFree(out);
    return bytes;
}

} // namespace zevrin::JpegEncoder
