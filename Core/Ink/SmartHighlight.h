#pragma once
// The smart highlighter's analysis: decide from a highlighter stroke's shape whether it was a
// sweep over lines of text, and turn the covered lines into neat bands, each snapped to the row
// of text under it when a picture of the screen is at hand.
//
// Stroke, lines and bands are in canvas points (origin top-left, y downwards); a PixelImage is
// in display pixels, `scale` pixels per point.

#include "Core/Geometry/Geometry.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace zevrin {

// A captured rectangle of one display: width × height words 0x00RRGGBB, row by row from the
// top. Only the pixels may change after construction; the size and the place are fixed.
class PixelImage
{
public:
    PixelImage(int widthPixels, int heightPixels, int leftPixel, int topPixel,
               std::vector<std::uint32_t> words)
        : pixels(std::move(words)), width_(widthPixels), height_(heightPixels), left_(leftPixel),
          top_(topPixel)
    {
    }

    int width() const { return width_; }
    int height() const { return height_; }
    // The picture's left and top edges in display pixels (canvas coordinate × scale).
    int left() const { return left_; }
    int top() const { return top_; }

    // True when `pixels` holds a word for every column and row (a producer or a later edit may
    // have got this wrong; readers check before indexing).
    bool isComplete() const;

    std::vector<std::uint32_t> pixels;

private:
    int width_;
    int height_;
    int left_;
    int top_;
};

namespace SmartHighlight {

// One covered line of the sweep.
struct Line
{
    double x0 = 0;
    double x1 = 0;
    double y = 0;

    friend bool operator==(const Line&, const Line&) = default;
};

// One rectangle to paint.
struct Band
{
    double x0 = 0;
    double x1 = 0;
    double top = 0;
    double bottom = 0;

    friend bool operator==(const Band&, const Band&) = default;
};

// The lines a highlighter stroke sweeps over, sorted top to bottom, or nothing when the stroke
// is not a sweep (too short, a loop round something, too steep, mostly off its lines).
std::optional<std::vector<Line>> lines(const std::vector<Point>& points, double nib);

// The integral canvas rectangle to capture around the lines; the null rectangle for none.
Rect area(const std::vector<Line>& lines, double nib);

// One band per line, in the lines' order; each is fitted to the text under it when an image is
// given.
std::vector<Band> bands(const std::vector<Line>& lines, double nib, const PixelImage* image,
                        double scale);

// Snaps the band to the row of text found in the image around it. Returns false, leaving the
// band untouched, when no suitable row is found.
bool fit(const PixelImage& image, double scale, Band& band, double nib);

} // namespace SmartHighlight
} // namespace zevrin
