/*
 * Turns a run of equal-sized pictures into GIF bytes, storing for each frame just the rectangle
 * that differs from what the canvas already shows. `add` compares the picture with
 * `Impl::written`, has libimagequant reduce the changed part to a palette and indices, and
 * `writeFrame` gives those to giflib. Giflib calls back into `output`, which passes the bytes to
 * the sink. `written` links one frame to the next, so frames must be added in display order. The
 * constructor writes the file's head and `finish` its end; after `finish`, `add` and a second
 * `finish` throw.
 */
#include "Platform/Media/GifWriter.h"

#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace zevrin {

namespace {

// These deleters let a `unique_ptr` give each C object back to the library that made it, so a
// throw halfway through a frame still releases what that frame had allocated.
struct LiqAttrFree
{
    void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct LiqImageFree
{
    void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct LiqResultFree
{
    void operator()(liq_result* r) const { liq_result_destroy(r); }
};
struct GifMapFree
{
    void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};
using LiqAttr = std::unique_ptr<liq_attr, LiqAttrFree>;
using LiqImage = std::unique_ptr<liq_image, LiqImageFree>;
using LiqResult = std::unique_ptr<liq_result, LiqResultFree>;
using GifMap = std::unique_ptr<ColorMapObject, GifMapFree>;

// Pixels as libimagequant reads them: R, G, B, A bytes.
using Rgba = std::array<std::uint8_t, 4>;

// A GIF colour table has a power of two entries, and giflib refuses to make a map of another size.
// Rounds up from 2: 1 gives 2, 5 gives 8, 256 stays 256.
int colourMapSize(int colours)
{
    int size = 2;
    while (size < colours)
        size *= 2;
    return size;
}

} // namespace

// Giflib keeps a plain pointer to this object for its callback, so it must stay at one address
// while `gif` is open; the writer's `unique_ptr` sees to that.
struct GifWriter::Impl
{
    int width = 0;
    int height = 0;
    Sink sink;
    Options options;
    LiqAttr attr;
    // Null once `finish` has closed it; `add`, `finish` and the destructor test this before
    // touching giflib.
    GifFileType* gif = nullptr;
    // Set while a sink call failed (giflib cannot carry our exception through its C frames).
    std::optional<std::string> sinkError;
    bool finished = false;
    int frames = 0;
    // What each pixel's colour was when it was last written; the next frame is compared
    // against this, so slow drift below the threshold cannot pile up unseen.
    std::vector<Rgba> written;

    // Giflib's write callback. It must return `count` for success; a smaller number makes the
    // giflib call under way report an error, which `check` then turns into an exception.
    static int output(GifFileType* file, const GifByteType* bytes, int count)
    {
        auto* self = static_cast<Impl*>(file->UserData);
        // After one failed write the rest are refused as well, so the sink never gets bytes that
        // follow a gap. An empty sink, as the destructor leaves it, also refuses.
        if (self->sinkError || !self->sink)
            return 0;
        try {
            self->sink(bytes, static_cast<std::size_t>(count));
        } catch (const std::exception& e) {
            self->sinkError = e.what();
            return 0;
        } catch (...) {
            self->sinkError = "the GIF's bytes could not be stored";
            return 0;
        }
        return count;
    }

    // The sink's own message wins over `what`, because giflib knows only that a write fell short.
    [[noreturn]] void fail(const char* what) const
    {
        throw GifWriteError(sinkError ? *sinkError : std::string(what));
    }
    void check(int result, const char* what) const
    {
        if (result != GIF_OK)
            fail(what);
    }

    void writeLoopBlock()
    {
        static const char netscape[] = "NETSCAPE2.0";
        // Sub-block 1: loop count 0, little-endian, meaning forever.
        static const GifByteType loop[3] = {1, 0, 0};
        // The block has to come before the first image. Its 11 bytes are the 8 of the application
        // name and the 3 of its code; the string's closing zero is left out.
        check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "loop block");
        check(EGifPutExtensionBlock(gif, 11, netscape), "loop block");
        check(EGifPutExtensionBlock(gif, 3, loop), "loop block");
        check(EGifPutExtensionTrailer(gif), "loop block");
    }

    // The rectangle of pixels that changed since they were written, or nothing.
    std::optional<QRect> changed(const std::vector<Rgba>& pixels) const
    {
        // The first frame must cover the whole canvas. Compared with the zeroed `written`, a black
        // picture would otherwise pass as unchanged, since `differs` ignores alpha.
        if (frames == 0)
            return QRect(0, 0, width, height);
        // The bounds start inside out, so `right` is still -1 when no pixel differs. Changes at
        // (3, 5) and (7, 2) give left 3, right 7, top 2, bottom 5.
        int left = width, right = -1, top = height, bottom = -1;
        for (int y = 0; y < height; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            for (int x = 0; x < width; ++x) {
                if (differs(pixels[row + std::size_t(x)], written[row + std::size_t(x)])) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        if (right < 0)
            return std::nullopt;
        // Both corners belong to the rectangle: 3 to 7 is a width of 5.
        return QRect(QPoint(left, top), QPoint(right, bottom));
    }

    // A step equal to the threshold still counts as the same: with 2, a channel going from 100 to
    // 102 matches and 103 differs.
    bool differs(const Rgba& a, const Rgba& b) const
    {
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a[std::size_t(c)]) - int(b[std::size_t(c)])) > options.changeThreshold)
                return true;
        return false;
    }

    // `indices` holds the rows of `area` without gaps, `area.width()` to a row. The control block
    // must precede the image descriptor, as it applies to the image that follows it.
    void writeFrame(const QRect& area, const std::vector<GifByteType>& indices,
                    const liq_palette* palette, int transparent, int delay)
    {
        GraphicsControlBlock control{};
        // The canvas is left as it is after each frame; partial and transparent frames depend on
        // finding the earlier pixels there.
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = delay;
        control.TransparentColor = transparent;
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension),
              "frame delay");

        // Without a palette one black colour is assumed, which rounds up to a map of two.
        const int count = std::max(1, static_cast<int>(palette ? palette->count : 1));
        std::vector<GifColorType> colours(static_cast<std::size_t>(colourMapSize(count)),
                                          GifColorType{0, 0, 0});
        if (palette)
            for (unsigned i = 0; i < palette->count; ++i)
                colours[i] = GifColorType{palette->entries[i].r, palette->entries[i].g,
                                          palette->entries[i].b};
        GifMap map(GifMakeMapObject(static_cast<int>(colours.size()), colours.data()));
        if (!map)
            fail("colour map");
        check(EGifPutImageDesc(gif, area.left(), area.top(), area.width(), area.height(), false,
                               map.get()),
              "frame");
        // `EGifPutLine` wants a writable row, so each one is copied out of the const indices.
        std::vector<GifPixelType> line(static_cast<std::size_t>(area.width()));
        for (int y = 0; y < area.height(); ++y) {
            std::memcpy(line.data(),
                        indices.data() +
                            static_cast<std::size_t>(y) * static_cast<std::size_t>(area.width()),
                        line.size());
            check(EGifPutLine(gif, line.data(), area.width()), "frame");
        }
    }
};

GifWriter::GifWriter(int width, int height, Sink sink, Options options)
    : impl_(std::make_unique<Impl>())
{
    Impl& d = *impl_;
    if (width < 1 || height < 1 || width > maxSide || height > maxSide)
        throw GifWriteError("a GIF cannot have this size");
    d.width = width;
    d.height = height;
    d.sink = std::move(sink);
    d.options = options;
    d.attr.reset(liq_attr_create());
    if (!d.attr)
        throw GifWriteError("out of memory");
    liq_set_speed(d.attr.get(), std::clamp(options.speed, 1, 10));
    // A minimum quality of 0 keeps libimagequant from rejecting a picture that 256 colours match
    // poorly.
    liq_set_quality(d.attr.get(), 0, 100);
    int error = 0;
    d.gif = EGifOpen(&d, &Impl::output, &error);
    if (!d.gif)
        throw GifWriteError("the GIF could not be started");
    // Delays, transparency and the loop block need GIF89a. The version must be set before the
    // screen descriptor, which writes the header with it.
    EGifSetGifVersion(d.gif, true);
    // There is no global colour map, since `writeFrame` gives each image its own.
    d.check(EGifPutScreenDesc(d.gif, width, height, 8, 0, nullptr), "screen");
    d.writeLoopBlock();
}

GifWriter::~GifWriter()
{
    if (impl_->gif) {
        // Nothing more reaches the sink: an unfinished file is the caller's to throw away.
        impl_->sink = nullptr;
        // Closing frees the handle but also tries to write a trailer, which `output` refuses now
        // that the sink is empty.
        int error = 0;
        EGifCloseFile(impl_->gif, &error);
    }
}

int GifWriter::frameCount() const
{
    return impl_->frames;
}

void GifWriter::add(const QImage& frame, int delayHundredths)
{
    Impl& d = *impl_;
    if (d.finished || !d.gif)
        throw GifWriteError("the GIF is finished");
    if (frame.width() != d.width || frame.height() != d.height)
        throw GifWriteError("a frame of another size");
    // This format lays its bytes out as `Rgba` expects: red, green, blue and a filler.
    const QImage rgba = frame.convertToFormat(QImage::Format_RGBX8888);
    if (rgba.isNull())
        throw GifWriteError("out of memory");
    const std::size_t pixelCount =
        static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height);
    std::vector<Rgba> pixels(pixelCount);
    // Copied row by row, because a scan line of a QImage may be longer than its pixels.
    for (int y = 0; y < d.height; ++y)
        std::memcpy(&pixels[static_cast<std::size_t>(y) * std::size_t(d.width)],
                    rgba.constScanLine(y), static_cast<std::size_t>(d.width) * 4);
    // Alpha serves as a mark from here on: 255 is a pixel to draw, 0 one that stays as it was.
    for (Rgba& p : pixels)
        p[3] = 255;
    if (d.written.empty())
        d.written.assign(pixelCount, Rgba{0, 0, 0, 0});
    const int delay = std::clamp(delayHundredths, 0, 65535);

    const std::optional<QRect> area = d.changed(pixels);
    if (!area) {
        // Nothing to show but the time: one transparent pixel carries the delay.
        const liq_palette* none = nullptr;
        // Index 0 is also the transparent index, so the pixel leaves the canvas alone. The frame
        // still counts in `frameCount`.
        d.writeFrame(QRect(0, 0, 1, 1), {0}, none, 0, delay);
        ++d.frames;
        return;
    }
    const bool first = d.frames == 0;
    const std::size_t areaCount =
        static_cast<std::size_t>(area->width()) * static_cast<std::size_t>(area->height());
    std::vector<Rgba> part(areaCount);
    for (int y = 0; y < area->height(); ++y) {
        for (int x = 0; x < area->width(); ++x) {
            const std::size_t from =
                static_cast<std::size_t>(area->top() + y) * std::size_t(d.width) +
                std::size_t(area->left() + x);
            Rgba p = pixels[from];
            // Unchanged pixels let the frame below show: they cost no palette entry and
            // compress to runs.
            if (!first && !d.differs(p, d.written[from]))
                p = Rgba{0, 0, 0, 0};
            part[static_cast<std::size_t>(y) * std::size_t(area->width()) + std::size_t(x)] = p;
        }
    }
    // libimagequant reads `part` in place, without a copy, so `part` must outlive `image` and stay
    // unchanged until the remapping is done.
    LiqImage image(
        liq_image_create_rgba(d.attr.get(), part.data(), area->width(), area->height(), 0));
    if (!image)
        throw GifWriteError("the frame could not be quantised");
    liq_result* raw = nullptr;
    if (liq_image_quantize(image.get(), d.attr.get(), &raw) != LIQ_OK || !raw)
        throw GifWriteError("the frame could not be quantised");
    LiqResult result(raw);
    liq_set_dithering_level(result.get(), std::clamp(d.options.dithering, 0.0f, 1.0f));
    std::vector<GifByteType> indices(areaCount);
    if (liq_write_remapped_image(result.get(), image.get(), indices.data(), indices.size()) !=
        LIQ_OK)
        throw GifWriteError("the frame could not be quantised");
    // Fetched after the remapping, which may still adjust the colours. The palette belongs to
    // `result` and must not be used beyond it.
    const liq_palette* palette = liq_get_palette(result.get());
    // Looks for the entry that the pixels with alpha 0 were mapped to. A first frame has no such
    // pixels, so it normally keeps `NO_TRANSPARENT_COLOR`.
    int transparent = NO_TRANSPARENT_COLOR;
    for (unsigned i = 0; i < palette->count; ++i)
        if (palette->entries[i].a < 128) {
            transparent = static_cast<int>(i);
            break;
        }
    d.writeFrame(*area, indices, palette, transparent, delay);
    // Only drawn pixels are recorded, and only once the frame is written. With a threshold of 2, a
    // channel going 100, 102, 104 is skipped at 102 but still compared with 100, so 104 is drawn.
    // Recording 102 would hide the drift.
    for (int y = 0; y < area->height(); ++y) {
        for (int x = 0; x < area->width(); ++x) {
            const std::size_t index =
                static_cast<std::size_t>(y) * std::size_t(area->width()) + std::size_t(x);
            if (part[index][3] != 0)
                d.written[static_cast<std::size_t>(area->top() + y) * std::size_t(d.width) +
                          std::size_t(area->left() + x)] = part[index];
        }
    }
    ++d.frames;
}

void GifWriter::finish()
{
    Impl& d = *impl_;
    if (d.finished || !d.gif)
        throw GifWriteError("the GIF is finished");
    // Set before closing, so that a close that fails is not tried again, here or in the
    // destructor.
    d.finished = true;
    int error = 0;
    const int result = EGifCloseFile(d.gif, &error);
    d.gif = nullptr;
    // The sink's error is tested too, because the result of the close need not show that the
    // trailer was refused.
    if (result != GIF_OK || d.sinkError)
        d.fail("the GIF could not be finished");
}

} // namespace zevrin
