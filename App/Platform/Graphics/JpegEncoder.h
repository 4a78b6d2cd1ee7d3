#pragma once
// JPEG encoding through libjpeg-turbo: pictures sent over the network, where a small file
// matters more than the last detail. Alpha is dropped; the picture is written as sRGB with the
// usual 4:2:0 colour subsampling. Any thread.

#include <QByteArray>
#include <QImage>

#include <optional>

namespace zevrin::JpegEncoder {

// The picture as JPEG at `quality` (1 ... 100); none for a null picture or a failure of the
// library.
std::optional<QByteArray> encode(const QImage& image, int quality);

} // namespace zevrin::JpegEncoder
