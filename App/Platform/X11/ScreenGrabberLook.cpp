/*
 * Lends finished pictures to a caller's function without copying them, and turns pictures into
 * plain words for analysis. Both look calls end in `lend`, which completes the picture in the
 * server's memory and then calls the function while the grabber is still locked. The word
 * conversion is independent of any grab and needs no lock.
 */
#include "Platform/X11/ScreenGrabberServer.h"

namespace zevrin {

using namespace grabbing;

namespace {

// Lends the shot's pixels to `look` where the server wrote them.
template <class Shot> void lend(Shot& shot, const ScreenGrabber::Look& look)
{
    // The separately composed part goes in before the pointer, which may lie across it and would
    // be painted over.
    shot.putPart();
    const auto stride = static_cast<qsizetype>(shot.size.width()) * 4;
    if (shot.cursor) {
        // Painted over the server's pixels in place: the pointer's pixels come out opaque, the
        // others keep their pad byte, which nobody reads.
        QImage canvas(shot.bits, shot.size.width(), shot.size.height(), stride,
                      QImage::Format_RGB32);
        paintPointer(canvas, shot.origin, shot.cursor.get());
    }
    look(ScreenPixels{shot.bits, shot.size, stride});
}

} // namespace

GrabFailure ScreenGrabber::lookAtScreen(QRect area, const std::vector<std::uint32_t>& leftOut,
                                        CursorInPicture cursor, Deadline deadline, const Look& look)
{
    return take(area, leftOut, {}, cursor, deadline, Keep::copied,
                [&](Shot& shot) { lend(shot, look); });
}

GrabFailure ScreenGrabber::lookAtWindow(QRect area, std::uint32_t window,
                                        const std::vector<std::uint32_t>& kept,
                                        CursorInPicture cursor, Deadline deadline, const Look& look)
{
    MutexLock lock(mutex_);
    return inGrab(area, deadline, [&](Server& s, QRect clipped) ZEVRIN_REQUIRES(mutex_) {
        Shot shot;
        const bool withCursor = cursor == CursorInPicture::shown;
        if (!s.hasComposite) {
            noteNoComposite();
            // An empty hidden region makes this a plain read of the screen.
            s.shoot(shot, clipped, {}, {}, withCursor, deadline);
        } else {
            // `shootOnly` paints from `stack`, so a stale one is read again first.
            if (s.stackDirty)
                s.refreshStack(deadline);
            std::set<xcb_window_t> shown;
            // An id that leads to no top-level window gives 0 and is skipped. Several ids may
            // share one frame, which the set holds once.
            if (xcb_window_t top = s.topLevel(window, deadline))
                shown.insert(top);
            for (std::uint32_t id : kept)
                if (xcb_window_t top = s.topLevel(id, deadline))
                    shown.insert(top);
            s.shootOnly(shot, clipped, shown, withCursor, deadline);
        }
        lend(shot, look);
    });
}

namespace {

// Pixels of 32 bits as words 0x00RRGGBB, row by row.
std::vector<std::uint32_t> pixelWordsOf(const uchar* bits, QSize size, qsizetype bytesPerLine)
{
    // On a little-endian machine the bytes 33 22 11 ff load as 0xff112233 and are masked to
    // 0x00112233.
    const auto w = static_cast<std::size_t>(size.width());
    std::vector<std::uint32_t> words(w * static_cast<std::size_t>(size.height()));
    for (int y = 0; y < size.height(); ++y) {
        const uchar* line = bits + y * bytesPerLine;
        std::uint32_t* out = words.data() + static_cast<std::size_t>(y) * w;
        // Copied row by row because source rows may be padded, while the words are packed.
        std::memcpy(out, line, w * 4);
        for (std::size_t x = 0; x < w; ++x)
            out[x] &= 0x00ffffffu;
    }
    return words;
}

} // namespace

std::vector<std::uint32_t> ScreenGrabber::pixelWords(const QImage& image)
{
    // Other formats are converted first so that each pixel is four bytes wide; a null image ends
    // as an empty list.
    const QImage rgb = image.format() == QImage::Format_RGB32
                           ? image
                           : image.convertToFormat(QImage::Format_RGB32);
    return pixelWordsOf(rgb.constBits(), rgb.size(), rgb.bytesPerLine());
}

std::vector<std::uint32_t> ScreenGrabber::pixelWords(const ScreenPixels& pixels)
{
    return pixelWordsOf(pixels.bits, pixels.size, pixels.bytesPerLine);
}

} // namespace zevrin
