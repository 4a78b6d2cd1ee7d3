#pragma once
// The save options of an edit: the output size preset, a smaller file (HEVC instead of H.264)
// and a GIF instead of a video, with the picture-size rules of the saved video and of the GIF.
// Presets only ever shrink a picture. Rounding is to the nearest whole number with halves away
// from zero.
//
// `width` and `height` arguments are the picture to be saved in pixels (the source size, or the
// crop's pixel size when cropped); its shorter side is the height when it is below the width,
// else the width.
//
// The JSON form is the editor's saved options and is strict: all three keys are required and a
// missing key, a wrong type or an unknown size fails the reading.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zevrin {

struct ExportOptions
{
    enum class Size { original, p1080, p720 };
    static constexpr std::array<Size, 3> allSizes{Size::original, Size::p1080, Size::p720};

    struct Pixels
    {
        int width = 0;
        int height = 0;

        friend bool operator==(const Pixels&, const Pixels&) = default;
    };

    // The longest output, in seconds, that is saved as a GIF.
    static constexpr double gifMaxSeconds = 60;
    static constexpr int gifFPS = 12;
    static constexpr int gifMaxWidth = 960;

    Size size = Size::original;
    // HEVC instead of H.264.
    bool smaller = false;
    bool gif = false;

    friend bool operator==(const ExportOptions&, const ExportOptions&) = default;

    // The preset's even size; nothing when the picture keeps its size.
    std::optional<Pixels> outputSize(int width, int height) const;
    // The presets that make sense for the picture, original first.
    static std::vector<Size> offered(int width, int height);
    // Whether saving with these options changes the file even without an edit.
    bool changes(int width, int height) const;
    // The preset's size, then at most gifMaxWidth wide (that height need not be even).
    Pixels gifSize(int width, int height) const;

    // Compact JSON.
    std::string encoded() const;
    // `failure`, when given, receives why the text was refused ("gif: missing").
    static std::optional<ExportOptions> decode(std::string_view json,
                                               std::string* failure = nullptr);
};

std::string_view rawValue(ExportOptions::Size size);
std::optional<ExportOptions::Size> exportSizeFromRawValue(std::string_view text);
// The target length of the shorter side; nothing for original.
std::optional<int> shortSide(ExportOptions::Size size);

} // namespace zevrin
