#include "Core/ContentFrame.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zevrin {

namespace {

std::uint32_t littleEndianWord(const std::uint8_t* at)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t word;
        std::memcpy(&word, at, sizeof word);
        return word;
    } else {
        return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
               std::uint32_t{at[3]} << 24;
    }
}

// Luma with integer weights 1:6:3 (blue, green, red) on 10 bits, then 64 luma steps per level,
// rounded half up.
void brightnessRow(const std::uint8_t* source, std::size_t width, std::uint32_t* out)
{
    for (std::size_t x = 0; x < width; ++x) {
        const std::uint32_t word = littleEndianWord(source + 4 * x);
        const std::uint32_t blue = word & 0x3FF;
        const std::uint32_t green = (word >> 10) & 0x3FF;
        const std::uint32_t red = (word >> 20) & 0x3FF;
        const std::uint32_t luma = (blue + 6 * green + 3 * red) / 10;
        out[x] = ((luma + 32) >> 6) * 0x010101;
    }
}

} // namespace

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
    if (!shifts.empty() || !prevV || prevV->size() != v.size() || v.empty()) {
        return false;
    }
    return changedShare() < smallChangeShare;
}

ContentFrame ContentFrame::asSettled() const
{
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
    if (w > 0 && h > 0) {
        // The last row needs no padding after its pixels.
        if (bytesPerRow < 0 || static_cast<std::size_t>(bytesPerRow) < 4 * w ||
            argb2101010.size() < (h - 1) * static_cast<std::size_t>(bytesPerRow) + 4 * w) {
            return false;
        }
    }
    image.resize(w * h);
    for (std::size_t y = 0; y < h && w > 0; ++y) {
        brightnessRow(argb2101010.data() + y * static_cast<std::size_t>(bytesPerRow), w,
                      image.data() + y * w);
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
    auto v = ScrollDetect::hash(pixels, width, height, Orientation::vertical);
    auto hv = ScrollDetect::hash(pixels, width, height, Orientation::horizontal);
    if (!v || !hv) {
        return std::nullopt;
    }
    ContentFrame frame{width, height, std::move(*v), std::move(*hv), {}, {}, {}, false, std::nullopt};
    // A previous capture whose image does not match its own size is not comparable either.
    if (!previous || previous->frame.w != width || previous->frame.h != height ||
        previous->px.size() != pixels.size()) {
        return frame;
    }
    const ContentFrame& before = previous->frame;
    frame.prevV = before.v;
    frame.prevHV = before.hv;
    if (std::equal(pixels.begin(), pixels.end(), previous->px.begin())) {
        frame.settled = true;
        return frame;
    }
    frame.shifts = ScrollDetect::detect(previous->px, pixels, width, height, before.v, frame.v,
                                        Orientation::vertical);
    if (frame.shifts.empty()) {
        frame.shifts = ScrollDetect::detect(previous->px, pixels, width, height, before.hv,
                                            frame.hv, Orientation::horizontal);
    }
    return frame;
}

} // namespace zevrin
