/*
 * Decodes a whole GIF with giflib and replays it onto one canvas, and measures how far two
 * pictures differ. The canvas carries state from image to image: each one is painted over what the
 * last left behind, the result is stored, and only then is its disposal applied. The delays,
 * localMaps and frames vectors therefore grow in step, one entry per image. A file that cannot be
 * read comes back with ok still false and giflib's text in error.
 */
#include "GifReadBack.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zevrin::test {

GifReadBack readGif(const QString& path)
{
    GifReadBack out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.toLocal8Bit().constData(), &error);
    if (!gif) {
        out.error = QString::fromUtf8(GifErrorString(error));
        return out;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        // The error code lives inside gif, so it is read before DGifCloseFile frees it.
        out.error = QString::fromUtf8(GifErrorString(gif->Error));
        DGifCloseFile(gif, &error);
        return out;
    }
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    QImage canvas(out.width, out.height, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    const auto findLoop = [&](const ExtensionBlock* blocks, int count) {
        // The name and its data are neighbouring blocks, so i stops one short to keep i + 1 valid.
        // The bytes 1, 0, 0 are the sub-block id and a little-endian count of 0; 1, 3, 0 would
        // mean three loops and leave the flag unset.
        for (int i = 0; i + 1 < count; ++i)
            if (blocks[i].Function == APPLICATION_EXT_FUNC_CODE && blocks[i].ByteCount == 11 &&
                std::memcmp(blocks[i].Bytes, "NETSCAPE2.0", 11) == 0 &&
                blocks[i + 1].ByteCount == 3 && blocks[i + 1].Bytes[0] == 1 &&
                blocks[i + 1].Bytes[1] == 0 && blocks[i + 1].Bytes[2] == 0)
                out.loopsForever = true;
    };
    // giflib attaches extensions to the image that follows them and keeps only trailing ones on
    // the file, so both places are searched.
    findLoop(gif->ExtensionBlocks, gif->ExtensionBlockCount);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        findLoop(image.ExtensionBlocks, image.ExtensionBlockCount);
        GraphicsControlBlock control{};
        // Zero initialisation alone would make colour index 0 transparent. NO_TRANSPARENT_COLOR is
        // -1, which no raster byte can equal.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        out.delays.push_back(control.DelayTime);
        const ColorMapObject* map =
            image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        out.localMaps.push_back(image.ImageDesc.ColorMap != nullptr);
        const GifImageDesc& d = image.ImageDesc;
        // Kept for DISPOSE_PREVIOUS. QImage shares its pixels until the first setPixel detaches
        // the canvas, so this copy stays as it was.
        const QImage before = canvas;
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                if (index == control.TransparentColor || !map || index >= map->ColorCount)
                    continue;
                const GifColorType c = map->Colors[index];
                const int cx = d.Left + x;
                const int cy = d.Top + y;
                if (cx < out.width && cy < out.height)
                    canvas.setPixel(cx, cy, qRgb(c.Red, c.Green, c.Blue));
            }
        }
        out.frames.push_back(canvas);
        // Disposal prepares the canvas for the next image, so it runs after the frame is stored.
        // Clearing touches just this image's rectangle: Left 10 and Width 5 blacken columns 10 to
        // 14.
        if (control.DisposalMode == DISPOSE_PREVIOUS)
            canvas = before;
        else if (control.DisposalMode == DISPOSE_BACKGROUND)
            for (int y = d.Top; y < std::min(d.Top + d.Height, out.height); ++y)
                for (int x = d.Left; x < std::min(d.Left + d.Width, out.width); ++x)
                    canvas.setPixel(x, y, qRgb(0, 0, 0));
    }
    out.ok = true;
    DGifCloseFile(gif, &error);
    return out;
}

double psnr(const QImage& a, const QImage& b)
{
    // One common format lets the rows be read as QRgb below.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size() || x.isNull())
        return 0;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const double dr = qRed(p[col]) - qRed(q[col]);
            const double dg = qGreen(p[col]) - qGreen(q[col]);
            const double db = qBlue(p[col]) - qBlue(q[col]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    const double mse = sum / (3.0 * x.width() * x.height());
    if (mse <= 0)
        return 99;
    // With every channel off by 5, mse is 25 and the result about 34.1 dB. An mse of 0 has
    // returned already, since it would divide by zero here.
    return 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace zevrin::test
