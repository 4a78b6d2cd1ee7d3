#pragma once
// QR codes of short texts (the phone pen's link), made with libqrencode.
//
// The picture has one pixel per module, black on white, with a quiet zone of two modules on
// every side so that a camera finds the code even on a card that is not white; the caller scales
// it by whole factors with smoothing off, so the modules stay sharp.

#include <QByteArray>
#include <QImage>

#include <optional>

namespace zevrin::QrCode {

inline constexpr int quietModules = 2;

// The code of `text` (its bytes as they are, usually UTF-8) at error correction level M, in
// QImage::Format_Grayscale8; none for an empty text or when the encoder fails (a text too long
// for any version).
std::optional<QImage> image(const QByteArray& text);

} // namespace zevrin::QrCode
