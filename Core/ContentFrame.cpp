/*
 * Turns captured pixels into a ContentFrame and tells how far it differs from the capture before
 * it. brightness unpacks rows of bytes into one value per pixel; make hashes an image, stores the
 * previous frame's hashes beside the new ones and looks for scroll shifts. changedShare and
 * smallChange then work from the stored hashes and shifts alone, without the pixels.
 */
#include "Core/ContentFrame.h"

#include "Core/FramePixels.h"

#include <algorithm>

namespace zevrin {

double ContentFrame::changedShare() const
{
    // Without a previous list of equal length nothing can be matched by index, so the whole frame
    // counts as changed. The empty check also keeps the division below from dividing by zero.
    if (!prevV || prevV->size() != v.size() || v.empty()) {
        return 1.0;
    }
    std::size_t changed = 0;
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (v[k] != (*prevV)[k]) {
            ++changed;
        }
    }
    // With 3 of 12 hashes different the share is 0.25.
    return static_cast<double>(changed) / static_cast<double>(v.size());
}

bool ContentFrame::smallChange() const
{
    // A detected scroll is never a small change, however few hashes differ. The other conditions
    // would give a share of 1.0.
    if (!shifts.empty() || !prevV || prevV->size() != v.size() || v.empty()) {
        return false;
    }
    return changedShare() < smallChangeShare;
}

ContentFrame ContentFrame::asSettled() const
{
    // The current hashes also become the previous ones, so changedShare of a non-empty result is
    // 0.
    return ContentFrame{w, h, v, hv, v, hv, {}, true, std::nullopt};
}

bool ContentFrame::brightness(std::span<const std::uint8_t> argb2101010, int width, int height,
                              int bytesPerRow, std::vector<std::uint32_t>& image)
{
    if (width < 0 || height < 0) {
        return false;
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    // For 100 by 2 pixels at 512 bytes per row, 512 + 400 = 912 bytes are enough. An empty image
    // skips these checks and succeeds.
    if (w > 0 && h > 0) {
        // The last row needs no padding after its pixels.
        if (bytesPerRow < 0 || static_cast<std::size_t>(bytesPerRow) < 4 * w ||
            argb2101010.size() < (h - 1) * static_cast<std::size_t>(bytesPerRow) + 4 * w) {
            return false;
        }
    }
    image.resize(w * h);
    if (w > 0 && h > 0) {
        FramePixels::brightness(argb2101010.data(), w, h, static_cast<std::size_t>(bytesPerRow),
                                image.data());
    }
    return true;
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
    using ScrollDetect::Orientation;
    auto cells = ScrollDetect::hashes(pixels, width, height);
    if (!cells) {
        return std::nullopt;
    }
    ContentFrame frame{width, height, std::move(cells->v), std::move(cells->hv), {}, {},
                       {},    false,  std::nullopt};
    // A previous capture whose image does not match its own size is not comparable either.
    if (!previous || previous->frame.w != width || previous->frame.h != height ||
        previous->px.size() != pixels.size()) {
        return frame;
    }
    const ContentFrame& before = previous->frame;
    frame.prevV = before.v;
    frame.prevHV = before.hv;
    // The size check above makes this three-iterator comparison stay within the previous pixels.
    // Identical images need no scroll search.
    if (std::equal(pixels.begin(), pixels.end(), previous->px.begin())) {
        frame.settled = true;
        return frame;
    }
    frame.shifts = ScrollDetect::detect(previous->px, pixels, width, height, before.v, frame.v,
                                        Orientation::vertical);
    // Horizontal scrolling is tried only when no vertical shift was found, so one frame never
    // mixes both directions.
    if (frame.shifts.empty()) {
        frame.shifts = ScrollDetect::detect(previous->px, pixels, width, height, before.hv,
                                            frame.hv, Orientation::horizontal);
    }
    return frame;
}

} // namespace zevrin
