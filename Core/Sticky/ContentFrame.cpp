/*
 * Turns a raw window capture into a frame of cell hashes and relates it to the previous capture of
 * the same size. There are two routes: brightness() fills an image that make() then hashes and
 * compares, while Builder does the same work strip by strip so that threads can share it. Both end
 * in compareWithPrevious(), which needs the new hashes to be in the frame already and either marks
 * it settled or looks for scrolled regions. Captures pass captureFits() before a pixel is read,
 * and a previous capture of another size is treated as absent.
 */
#include "Core/Sticky/ContentFrame.h"

#include "Core/Sticky/FramePixels.h"

#include <algorithm>
#include <functional>

namespace zevrin {

namespace {

// The buffer holds `height` rows of `width` pixels, rows bytesPerRow apart; the last row needs no
// padding after its pixels.
bool captureFits(std::span<const std::uint8_t> capture, int width, int height, int bytesPerRow)
{
    // Negative sizes must be turned away before the casts below, which would make them huge. A
    // frame without pixels fits any buffer, even an empty one. For width 3, height 2 and 16 bytes
    // per row, 1 × 16 + 12 = 28 bytes are enough, not 32.
    if (width < 0 || height < 0) {
        return false;
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    if (w == 0 || h == 0) {
        return true;
    }
    return bytesPerRow >= 0 && static_cast<std::size_t>(bytesPerRow) >= 4 * w &&
           capture.size() >= (h - 1) * static_cast<std::size_t>(bytesPerRow) + 4 * w;
}

// Only the first dimension is grouped into bands of 48, so the argument order picks the
// orientation. A 100 × 60 frame has 3 × 60 = 180 vertical cells, and with the arguments swapped 2
// × 100 = 200 horizontal ones.
std::size_t cellCount(int across, int along)
{
    return FramePixels::stripCount(static_cast<std::size_t>(across)) *
           static_cast<std::size_t>(along);
}

bool overlaps(std::span<const std::uint32_t> a, const std::uint32_t* b, std::size_t count)
{
    // std::less orders pointers into unrelated arrays, which the built-in < does not guarantee.
    // Both ranges are half-open, so buffers that merely touch do not overlap.
    const std::less<const std::uint32_t*> before;
    return !a.empty() && count > 0 && b != nullptr && before(a.data(), b + count) &&
           before(b, a.data() + a.size());
}

// A previous capture whose image does not match its own size is not comparable either.
bool comparable(const ContentFrame::Previous& previous, int width, int height,
                std::size_t pixelCount)
{
    return previous.frame.w == width && previous.frame.h == height &&
           previous.px.size() == pixelCount;
}

// What a frame learns from the previous capture of its size: the previous hashes, and either that
// nothing changed or which regions scrolled. Horizontal scrolling is looked for only when nothing
// scrolled vertically.
void compareWithPrevious(ContentFrame& frame, std::span<const std::uint32_t> pixels,
                         const ContentFrame::Previous& previous, bool samePixels)
{
    using ScrollDetect::Orientation;
    // The previous hashes are copied, so the new frame does not depend on the previous one staying
    // alive.
    const ContentFrame& before = previous.frame;
    frame.prevV = before.v;
    frame.prevHV = before.hv;
    // Equal pixels leave no movement to find, so the search is skipped and shifts stays empty.
    if (samePixels) {
        frame.settled = true;
        return;
    }
    frame.shifts = ScrollDetect::detect(previous.px, pixels, frame.w, frame.h, before.v, frame.v,
                                        Orientation::vertical);
    if (frame.shifts.empty()) {
        frame.shifts = ScrollDetect::detect(previous.px, pixels, frame.w, frame.h, before.hv,
                                            frame.hv, Orientation::horizontal);
    }
}

} // namespace

// Cells are compared position by position, so scrolled content counts as changed. With 180 cells
// of which 9 differ, the share is 0.05.
double ContentFrame::changedShare() const
{
    if (!prevV || prevV->size() != v.size() || v.empty()) {
        return 1.0;
    }
    std::size_t changed = 0;
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (v[k] != (*prevV)[k]) {
            ++changed;
        }
    }
    return static_cast<double>(changed) / static_cast<double>(v.size());
}

bool ContentFrame::smallChange() const
{
    // A scroll rules out a small change however few cells differ. The limit itself is excluded: 8
    // of 180 cells is small, 9 of 180 is not.
    if (!shifts.empty() || !prevV || prevV->size() != v.size() || v.empty()) {
        return false;
    }
    return changedShare() < smallChangeShare;
}

ContentFrame ContentFrame::asSettled() const
{
    // The values follow the member order of the struct. The current hashes are passed a second
    // time as the previous ones, so a frame with cells then reports a changed share of 0; segs
    // starts out empty.
    return ContentFrame{w, h, v, hv, v, hv, {}, true, std::nullopt};
}

static bool brightnessOf(FramePixels::CaptureFormat format, std::span<const std::uint8_t> capture,
                         int width, int height, int bytesPerRow, std::vector<std::uint32_t>& image)
{
    if (!captureFits(capture, width, height, bytesPerRow)) {
        return false;
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    // Resizing comes only after the capture was accepted, which is what leaves the caller's image
    // untouched on failure.
    image.resize(w * h);
    if (w > 0 && h > 0) {
        FramePixels::brightness(format, capture.data(), w, h, static_cast<std::size_t>(bytesPerRow),
                                image.data());
    }
    return true;
}

bool ContentFrame::brightness(std::span<const std::uint8_t> argb2101010, int width, int height,
                              int bytesPerRow, std::vector<std::uint32_t>& image)
{
    return brightnessOf(FramePixels::CaptureFormat::argb2101010, argb2101010, width, height,
                        bytesPerRow, image);
}

bool ContentFrame::brightnessBgra8(std::span<const std::uint8_t> bgra8, int width, int height,
                                   int bytesPerRow, std::vector<std::uint32_t>& image)
{
    return brightnessOf(FramePixels::CaptureFormat::bgra8, bgra8, width, height, bytesPerRow,
                        image);
}

std::optional<std::vector<std::uint32_t>>
ContentFrame::brightnessBgra8(std::span<const std::uint8_t> bgra8, int width, int height,
                              int bytesPerRow)
{
    std::vector<std::uint32_t> image;
    if (!brightnessBgra8(bgra8, width, height, bytesPerRow, image)) {
        return std::nullopt;
    }
    return image;
}

std::optional<std::vector<std::uint32_t>>
ContentFrame::brightness(std::span<const std::uint8_t> argb2101010, int width, int height,
                         int bytesPerRow)
{
    std::vector<std::uint32_t> image;
    if (!brightness(argb2101010, width, height, bytesPerRow, image)) {
        return std::nullopt;
    }
    return image;
}

std::optional<ContentFrame> ContentFrame::make(std::span<const std::uint32_t> pixels, int width,
                                               int height, std::optional<Previous> previous)
{
    auto cells = ScrollDetect::hashes(pixels, width, height);
    if (!cells) {
        return std::nullopt;
    }
    // The hashes are moved in before the comparison, because compareWithPrevious() reads them from
    // the frame.
    ContentFrame frame{width, height, std::move(cells->v), std::move(cells->hv), {}, {},
                       {},    false,  std::nullopt};
    if (previous && comparable(*previous, width, height, pixels.size())) {
        // This form of std::equal has no end for the second range; comparable() has already
        // established that both images have the same length.
        const bool same = std::equal(pixels.begin(), pixels.end(), previous->px.begin());
        compareWithPrevious(frame, pixels, *previous, same);
    }
    return frame;
}

// Both hash tables get their full size here, so concurrent reduce() calls write into existing
// elements and nothing reallocates under them. The sizes must not be negative, which start() has
// checked.
ContentFrame::Builder::Builder(FramePixels::CaptureFormat pixelFormat,
                               std::span<const std::uint8_t> captured, int width, int height,
                               int bytes, std::uint32_t* pixels, std::optional<Previous> before)
    : format(pixelFormat), capture(captured), w(width), h(height), bytesPerRow(bytes),
      image(pixels), previous(before), v(cellCount(width, height)), hv(cellCount(height, width)),
      stripDone(FramePixels::stripCount(static_cast<std::size_t>(height)), 0),
      stripSame(stripDone.size(), 0)
{
}

std::optional<ContentFrame::Builder>
ContentFrame::Builder::start(std::span<const std::uint8_t> argb2101010, int width, int height,
                             int bytesPerRow, std::vector<std::uint32_t>& image,
                             std::optional<Previous> previous)
{
    return start(FramePixels::CaptureFormat::argb2101010, argb2101010, width, height, bytesPerRow,
                 image, previous);
}

std::optional<ContentFrame::Builder> ContentFrame::Builder::start(
    FramePixels::CaptureFormat format, std::span<const std::uint8_t> capture, int width, int height,
    int bytesPerRow, std::vector<std::uint32_t>& image, std::optional<Previous> previous)
{
    if (!captureFits(capture, width, height, bytesPerRow)) {
        return std::nullopt;
    }
    // Filling the previous image while comparing with it would compare it with itself.
    if (previous && overlaps(previous->px, image.data(), image.capacity())) {
        return std::nullopt;
    }
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    image.resize(count);
    // Dropping a previous capture of another size here lets reduce() use the same row offsets in
    // both images without checking again.
    if (previous && !comparable(*previous, width, height, count)) {
        previous.reset();
    }
    // The builder keeps a bare pointer taken after the resize, so the caller must not resize the
    // image before finish() returns.
    return Builder(format, capture, width, height, bytesPerRow, image.data(), previous);
}

void ContentFrame::Builder::reduce(int firstStrip, int endStrip)
{
    // The end is clamped to no less than the start, so a reversed range is empty. With 5 strips,
    // reduce(3, 9) covers strips 3 and 4, and reduce(4, 2) does nothing.
    const int first = std::clamp(firstStrip, 0, strips());
    const int end = std::clamp(endStrip, first, strips());
    if (first == end) {
        return;
    }
    bool same = previous.has_value(); // rows without pixels are all equal
    if (w > 0) {
        same = FramePixels::reduceStrips(
            format, capture.data(), static_cast<std::size_t>(w), static_cast<std::size_t>(h),
            static_cast<std::size_t>(bytesPerRow), static_cast<std::size_t>(first),
            static_cast<std::size_t>(end), image, v.data(), hv.data(),
            previous ? previous->px.data() : nullptr);
    }
    // One result covers the whole range: a single differing row marks all its strips as different.
    // That is enough for finish(), which only asks whether every strip was equal. The flags are
    // whole bytes, so threads working on neighbouring strips write to separate memory locations.
    for (auto s = static_cast<std::size_t>(first); s < static_cast<std::size_t>(end); ++s) {
        stripDone[s] = 1;
        stripSame[s] = same ? 1 : 0;
    }
}

ContentFrame ContentFrame::Builder::finish()
{
    // Gaps are filled before the hashes are moved out below, as reduce() writes into those tables.
    for (int s = 0; s < strips(); ++s) {
        if (stripDone[static_cast<std::size_t>(s)] == 0) {
            reduce(s, s + 1);
        }
    }
    ContentFrame frame{w, h, std::move(v), std::move(hv), {}, {}, {}, false, std::nullopt};
    if (previous) {
        // A frame of height 0 has no strips, so all_of yields true and it counts as unchanged,
        // just as make() finds two empty images equal.
        const bool same =
            std::all_of(stripSame.begin(), stripSame.end(), [](unsigned char s) { return s != 0; });
        const std::span<const std::uint32_t> pixels(image, static_cast<std::size_t>(w) *
                                                               static_cast<std::size_t>(h));
        compareWithPrevious(frame, pixels, *previous, same);
    }
    return frame;
}

} // namespace zevrin
