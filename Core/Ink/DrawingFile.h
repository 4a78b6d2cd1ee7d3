#pragma once
// The drawing document: everything drawn on the overlay, one page per display, kept as a JSON
// file ("*.zevrin") so it can be opened again later.
//
// The JSON form is exact and stable: compact, keys sorted within every object, numbers written
// so that they read back to the same double. Writing the same document twice gives the same
// bytes. Every listed key is required when reading and unknown keys are ignored (and dropped
// when the document is written again). Version 1 is written; version 2 or higher is refused.
//
// JSON has no spelling for infinity or NaN, so a document holding such a number cannot be
// written (never as `null`, which would not read back), and a file whose numbers do not fit a
// double is damaged.

#include "Core/Geometry/Geometry.h"
#include "Core/Geometry/RGBA.h"
#include "Core/Ink/InkStroke.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zevrin {

struct DrawingFile
{
    // Why a document could not be written or read.
    class Failure : public std::exception
    {
    public:
        enum class Kind {
            // A number that is not finite, or a text that is not valid UTF-8.
            unencodable,
            // Not JSON, a missing key, a value of the wrong type, a number out of range.
            damaged,
            // Written by a newer version of the format.
            newerVersion,
            // Far larger than any drawing made on a screen (see the limits below).
            tooLarge,
        };

        Failure(Kind kind, std::string detail);

        Kind kind() const { return kind_; }
        // Where in the document the problem lies, for the log.
        const std::string& detail() const { return detail_; }
        // The English text for the user.
        std::string description() const;
        const char* what() const noexcept override { return message_.c_str(); }

    private:
        Kind kind_;
        std::string detail_;
        std::string message_;
    };

    struct Stroke
    {
        // Red, green, blue, alpha from 0 to 1; four when made here.
        std::vector<double> color;
        double width = 0;
        bool highlighter = false;
        bool pressure = false;
        bool polyline = false;
        bool flatEnds = false;
        // x, y, pressure of every point in turn.
        std::vector<double> points;

        Stroke() = default;
        // Copies the stroke's look and points as they are.
        explicit Stroke(const InkStroke& stroke);

        // A new stroke with the width and coordinates multiplied by `scale` (pressures kept).
        // A colour that is not four numbers reads as opaque black; points are read in whole
        // triples, one or two numbers left over are ignored.
        InkStrokePtr makeStroke(double scale) const;

        friend bool operator==(const Stroke&, const Stroke&) = default;
    };

    // A text item, or a numbered step badge when `step` is true (its text is the number).
    struct Text
    {
        std::string text;
        double x = 0;
        double y = 0;
        std::vector<double> color;
        // Font size in points; a step badge's diameter.
        double size = 0;
        bool step = false;

        Text() = default;
        Text(std::string textValue, Point origin, RGBA colorValue, double sizeValue,
             bool stepValue);

        // The colour when `color` holds four numbers, else opaque black.
        RGBA rgba() const;

        friend bool operator==(const Text&, const Text&) = default;
    };

    struct Page
    {
        // x, y, width, height of the display's overlay in global screen points (origin at the
        // bottom-left of the main display); four when made here.
        std::vector<double> frame;
        std::vector<Stroke> strokes;
        std::vector<Text> texts;

        Page() = default;
        // Stores the frame in its standardised form.
        Page(const Rect& frameRect, std::vector<Stroke> strokeList, std::vector<Text> textList);

        // The frame when it holds four numbers, else the zero rectangle.
        Rect rect() const;
        bool isEmpty() const { return strokes.empty() && texts.empty(); }

        friend bool operator==(const Page&, const Page&) = default;
    };

    static constexpr std::string_view fileExtension = "zevrin";

    // Bounds for reading, far above what anyone draws on a screen, so that a hostile or broken
    // file is refused before it costs the memory and the time of building and painting it. A
    // stroke drawn without lifting the pen for a minute at 120 samples a second has 7,200
    // points; a full day of heavy annotation saved as one drawing stays below 100,000 points
    // and a few megabytes. Opening and painting a drawing at these bounds takes seconds, not
    // minutes, and a few hundred megabytes, not gigabytes.
    static constexpr std::size_t maxFileBytes = 32 * 1024 * 1024;
    static constexpr std::size_t maxPoints = 1'000'000;
    static constexpr std::size_t maxStrokePoints = 100'000;
    static constexpr std::size_t maxTextBytes = 64 * 1024;
    static constexpr std::int64_t currentVersion = 1;

    std::int64_t version = currentVersion;
    std::vector<Page> pages;

    DrawingFile() = default;
    explicit DrawingFile(std::vector<Page> pageList) : pages(std::move(pageList)) {}

    // True when no page has a stroke or a text.
    bool isEmpty() const;

    // The document as compact JSON with sorted keys (UTF-8). Throws Failure (unencodable).
    std::string encoded() const;
    // Reads a document. Throws Failure (damaged, newerVersion, tooLarge); nothing is given on
    // failure.
    static DrawingFile decode(std::string_view bytes);

    friend bool operator==(const DrawingFile&, const DrawingFile&) = default;
};

} // namespace zevrin
