/*
 * Turns the save options into picture sizes, and into JSON and back. `outputSize` holds the preset
 * rule and gives nothing when the picture keeps its size; `changes` and `gifSize` build on it,
 * while `offered` repeats its test so that the presets listed after original would each shrink the
 * picture. Reading a size goes through `rawValue`, so both directions share one set of names.
 */
#include "Core/Edit/ExportOptions.h"

#include "Core/Json/SideFileJson.h"

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

int shorter(int width, int height)
{
    return height < width ? height : width;
}

int rounded(double v)
{
    return static_cast<int>(std::round(v));
}

} // namespace

std::string_view rawValue(ExportOptions::Size size)
{
    switch (size) {
    case ExportOptions::Size::original:
        return "original";
    case ExportOptions::Size::p1080:
        return "p1080";
    case ExportOptions::Size::p720:
        return "p720";
    }
    return "original";
}

std::optional<ExportOptions::Size> exportSizeFromRawValue(std::string_view text)
{
    for (ExportOptions::Size size : ExportOptions::allSizes)
        if (rawValue(size) == text)
            return size;
    return std::nullopt;
}

std::optional<int> shortSide(ExportOptions::Size size)
{
    switch (size) {
    case ExportOptions::Size::original:
        return std::nullopt;
    case ExportOptions::Size::p1080:
        return 1080;
    case ExportOptions::Size::p720:
        return 720;
    }
    return std::nullopt;
}

std::optional<ExportOptions::Pixels> ExportOptions::outputSize(int width, int height) const
{
    const auto target = shortSide(size);
    // A shorter side equal to the target also counts as keeping the size. Sides of 0 or less are
    // turned away here, before the division below.
    if (width <= 0 || height <= 0 || !target || shorter(width, height) <= *target)
        return std::nullopt;
    // Both sides use the scale of the shorter one: 1366 × 768 at p720 gives 0.9375, so 1280.6 ×
    // 720, which rounds to the even 1280 × 720.
    const double scale = static_cast<double>(*target) / shorter(width, height);
    return Pixels{std::max(2, 2 * rounded(width * scale / 2)),
                  std::max(2, 2 * rounded(height * scale / 2))};
}

std::vector<ExportOptions::Size> ExportOptions::offered(int width, int height)
{
    std::vector<Size> sizes{Size::original};
    // Original must stay out of this list, because it has no short side to dereference.
    for (Size preset : {Size::p1080, Size::p720})
        if (shorter(width, height) > *shortSide(preset))
            sizes.push_back(preset);
    return sizes;
}

bool ExportOptions::changes(int width, int height) const
{
    return gif || smaller || outputSize(width, height).has_value();
}

ExportOptions::Pixels ExportOptions::gifSize(int width, int height) const
{
    Pixels gifPixels{width, height};
    if (const auto scaled = outputSize(width, height))
        gifPixels = *scaled;
    // The width limit applies to the size after the preset: 1920 × 1080 at original becomes 960 ×
    // 540, while 1080 × 1920 at p720 is 720 × 1280 and stays so.
    if (gifPixels.width > gifMaxWidth)
        gifPixels = {gifMaxWidth, std::max(2, rounded(static_cast<double>(gifPixels.height) *
                                                      gifMaxWidth / gifPixels.width))};
    return gifPixels;
}

std::string ExportOptions::encoded() const
{
    SideFileJson::OrderedJson document = SideFileJson::OrderedJson::object();
    document["size"] = rawValue(size);
    document["smaller"] = smaller;
    document["gif"] = gif;
    return SideFileJson::compact(document);
}

std::optional<ExportOptions> ExportOptions::decode(std::string_view json, std::string* failure)
{
    return SideFileJson::decode(
        json,
        [](const JsonReader& document) {
            ExportOptions options;
            const JsonReader sizeField = document.member("size");
            const auto known = exportSizeFromRawValue(sizeField.string());
            // `fail` has to leave the lambda, since the next statement dereferences `known`.
            if (!known)
                sizeField.fail("not a known size");
            options.size = *known;
            options.smaller = document.member("smaller").boolean();
            options.gif = document.member("gif").boolean();
            return options;
        },
        failure);
}

} // namespace zevrin
