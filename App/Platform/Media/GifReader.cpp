/*
 * Walks a GIF record by record to count its frames, add up their delays and draw the first one,
 * without decoding the later pictures. Each graphics control block sets the delay and transparent
 * index for the image after it, and both are reset once that image is handled. Every image's data
 * must be drawn or skipped in full, since the next record starts right behind it. Damage ends the
 * walk but keeps what was gathered, so a truncated file still reports the frames found before the
 * break.
 */
#include "Platform/Media/GifReader.h"

#include "Platform/FileSystem/UniqueFd.h"

#include <QFile>

#include <gif_lib.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <system_error>
#include <vector>

namespace zevrin::GifReader {

namespace {

// giflib keeps a small record per frame it has seen; a minute of GIF at 50 frames a second is
// 3,000 frames, so this is far above any real file and still bounds that memory.
constexpr int maxFrames = 100000;

struct GifCloser
{
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// Steps over the compressed blocks without decompressing them. giflib returns a null block at the
// end of the data.
bool skipImageData(GifFileType* gif)
{
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) != GIF_OK)
        return false;
    while (block != nullptr)
        if (DGifGetCodeNext(gif, &block) != GIF_OK)
            return false;
    return true;
}

// `undecodable` means the image was skipped but the file position is good, so reading can go on;
// `damaged` means it cannot.
enum class Drawn { yes, undecodable, damaged };

// Decodes the current image onto `canvas`. An image without colours is skipped; on damage the
// rows read so far stay.
Drawn drawImage(GifFileType* gif, QImage& canvas, int transparent)
{
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    // The product is taken in 64 bits because two large sides could overflow an int.
    if (map == nullptr || map->Colors == nullptr || desc.Width <= 0 || desc.Height <= 0 ||
        std::int64_t{desc.Width} * desc.Height > maxPixels)
        return skipImageData(gif) ? Drawn::undecodable : Drawn::damaged;
    std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(desc.Height));
    // Interlaced rows are stored in four passes, so this lists each stored row's place in the
    // picture. For a height of 10 the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    if (desc.Interlace) {
        constexpr int offsets[] = {0, 4, 2, 1};
        constexpr int steps[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = offsets[pass]; y < desc.Height; y += steps[pass])
                rows.push_back(y);
    } else {
        for (int y = 0; y < desc.Height; ++y)
            rows.push_back(y);
    }
    for (const int row : rows) {
        if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK)
            return Drawn::damaged;
        // An image may lie partly outside the canvas. Rows outside are still read, because the
        // decoder delivers them in sequence, but are not drawn.
        const int y = desc.Top + row;
        if (y < 0 || y >= canvas.height())
            continue;
        auto* out = reinterpret_cast<QRgb*>(canvas.scanLine(y));
        for (int x = 0; x < desc.Width; ++x) {
            const int cx = desc.Left + x;
            const int index = line[static_cast<std::size_t>(x)];
            // Skipped pixels keep the canvas's transparent fill. The index check also stops a
            // pixel value beyond the colour table from reading past its end.
            if (cx < 0 || cx >= canvas.width() || index == transparent || index >= map->ColorCount)
                continue;
            const GifColorType& c = map->Colors[index];
            out[cx] = qRgb(c.Red, c.Green, c.Blue);
        }
    }
    return Drawn::yes;
}

} // namespace

Facts read(const QString& path, QSize maxPicture)
{
    Facts facts;
    UniqueFd fd;
    try {
        // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; the S_ISREG check
        // below then turns away anything but a regular file.
        fd = UniqueFd::open(QFile::encodeName(path).toStdString(), O_RDONLY | O_NONBLOCK);
    } catch (const std::system_error&) {
        return facts;
    }
    struct stat info
    {
    };
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return facts;
    int error = 0;
    GifHandle gif(DGifOpenFileHandle(fd.get(), &error));
    if (!gif)
        return facts;
    (void)fd.release(); // giflib closes it

    const int width = gif->SWidth;
    const int height = gif->SHeight;
    // An unusable size only prevents drawing; frames and delays are still counted.
    const bool sizeUsable = width > 0 && height > 0 && width <= maxSide && height <= maxSide &&
                            std::int64_t{width} * height <= maxPixels;
    if (sizeUsable)
        facts.size = QSize(width, height);

    double delay = -1; // the next frame's, from its control block; negative: none given
    int transparent = NO_TRANSPARENT_COLOR;
    bool firstDone = false;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) != GIF_OK)
            break;
        if (type == TERMINATE_RECORD_TYPE)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) != GIF_OK)
                break;
            // The first byte is the block's length and the payload follows it; a graphics control
            // block needs four bytes.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4) {
                GraphicsControlBlock block{};
                if (DGifExtensionToGCB(ext[0], ext + 1, &block) == GIF_OK) {
                    // Delays are in hundredths of a second, so 5 gives 0.05; zero takes the
                    // default.
                    delay = block.DelayTime > 0 ? block.DelayTime / 100.0 : defaultDelaySeconds;
                    transparent = block.TransparentColor;
                }
            }
            bool damaged = false;
            // The remaining sub-blocks must be consumed even when the extension is of no interest,
            // to reach the next record.
            while (ext != nullptr)
                if (DGifGetExtensionNext(gif.get(), &ext) != GIF_OK) {
                    damaged = true;
                    break;
                }
            if (damaged)
                break;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            break;
        if (DGifGetImageDesc(gif.get()) != GIF_OK)
            break;
        ++facts.frames;
        // Counted before the pixel data is read, so a frame with damaged data still adds its time.
        facts.seconds += delay >= 0 ? delay : defaultDelaySeconds;
        delay = -1;
        bool read = false;
        if (!firstDone && sizeUsable) {
            QImage canvas(width, height, QImage::Format_ARGB32);
            if (!canvas.isNull()) {
                canvas.fill(Qt::transparent);
                const Drawn drawn = drawImage(gif.get(), canvas, transparent);
                read = drawn != Drawn::damaged;
                if (drawn == Drawn::yes)
                    facts.first = std::move(canvas);
            } else {
                read = skipImageData(gif.get());
            }
        } else {
            read = skipImageData(gif.get());
        }
        // Set even when drawing failed: a later frame never stands in for the first.
        firstDone = true;
        transparent = NO_TRANSPARENT_COLOR;
        if (!read || facts.frames >= maxFrames)
            break;
    }
    // A file can count as opened and still have no picture, in which case the size is cleared too.
    facts.opened = facts.frames > 0;
    if (facts.first.isNull())
        facts.size = QSize();
    // Only shrinks, and leaves `size` at the GIF's own dimensions: 800x400 limited to 200x200
    // gives a 200x100 picture with `size` still 800x400.
    if (!facts.first.isNull() && !maxPicture.isEmpty() &&
        (facts.first.width() > maxPicture.width() || facts.first.height() > maxPicture.height()))
        facts.first = facts.first.scaled(maxPicture, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return facts;
}

} // namespace zevrin::GifReader
