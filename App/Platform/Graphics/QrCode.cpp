#include "Platform/Graphics/QrCode.h"

#include <qrencode.h>

#include <memory>

namespace zevrin::QrCode {

namespace {

struct QrFree
{
    void operator()(QRcode* code) const { QRcode_free(code); }
};

} // namespace

std::optional<QImage> image(const QByteArray& text)
{
    if (text.isEmpty())
        return std::nullopt;
    // 8-bit mode keeps every byte as it is; the encoder picks the smallest version that holds it.
    const std::unique_ptr<QRcode, QrFree> code(QRcode_encodeData(
        int(text.size()), reinterpret_cast<const unsigned char*>(text.constData()), 0,
        QR_ECLEVEL_M));
    if (!code || code->width <= 0 || code->data == nullptr)
        return std::nullopt;
    const int modules = code->width;
    const int side = modules + 2 * quietModules;
    QImage picture(side, side, QImage::Format_Grayscale8);
    picture.fill(255);
    for (int y = 0; y < modules; ++y) {
        uchar* row = picture.scanLine(y + quietModules);
        for (int x = 0; x < modules; ++x) {
            // The lowest bit of each byte says whether the module is dark.
            if ((code->data[y * modules + x] & 1) != 0)
                row[x + quietModules] = 0;
        }
    }
    return picture;
}

} // namespace zevrin::QrCode
