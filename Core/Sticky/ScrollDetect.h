#pragma once
// Scroll detection: which regions of a window scrolled between two consecutive captures, and by
// how much.
//
// Both captures are reduced to cell hashes first: the frame is cut into bands `tile` pixels
// thick across the scroll axis, and every position along the axis of every band becomes one
// 64-bit FNV-1a hash of its up to 48 pixels (0 for a flat cell). Content that scrolled keeps its
// cell hashes and changes only their positions, so within one band each hash that occurs exactly
// once in both captures votes for the distance its cell travelled. Bands that agree on one
// distance form a run; the run's extent along the axis is found from where its cells match the
// old content and where the picture stayed put, checked against the pixels once more, and
// widened or narrowed across the axis line by line at pixel level, so a scrolled pane next to a
// fixed sidebar is reported with the pane's own edges. Repeated cells (blank lines, identical
// text lines, stripes) never vote: they cannot tell one distance from another.
//
// Everything works on whole frame pixels with the origin at the top left. A vertical pass finds
// up and down scrolling (column bands, positions are rows); a horizontal pass finds left and
// right scrolling (row bands, positions are columns).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zevrin::ScrollDetect {

// Band thickness in pixels.
inline constexpr int tile = 48;

enum class Orientation {
    vertical,  // column bands; finds up and down scrolling
    horizontal // row bands; finds left and right scrolling
};

struct Shift
{
    // The scrolled region in the current frame.
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    // What was at (x, y) before is at (x + dx, y + dy) now; a detected shift moves along one axis.
    int dx = 0;
    int dy = 0;
    // Along the scroll axis, [clear0, clear1) covers the moved content's old and new places.
    int clear0 = 0;
    int clear1 = 0;

    struct Area
    {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        friend bool operator==(const Area&, const Area&) = default;
    };

    Shift() = default;
    // A missing clear span covers the whole region along the scroll axis.
    Shift(int atX, int atY, int width, int height, int byX, int byY,
          std::optional<int> clearFrom = std::nullopt, std::optional<int> clearTo = std::nullopt);

    friend bool operator==(const Shift&, const Shift&) = default;

    // The clear span drawn across the region's full cross extent.
    Area clear() const;
    bool contains(int px, int py) const;
};

// Cell hashes of a brightness image, band-major: the cell of band b at position p is element
// b × L + p. None when the image does not hold exactly width × height values.
std::optional<std::vector<std::uint64_t>> hash(std::span<const std::uint32_t> pixels, int width,
                                               int height, Orientation orientation);

// Both orientations at once, reading the image only once.
struct CellHashes
{
    std::vector<std::uint64_t> v;  // vertical
    std::vector<std::uint64_t> hv; // horizontal
};
std::optional<CellHashes> hashes(std::span<const std::uint32_t> pixels, int width, int height);

// The regions that scrolled from the previous image to the current one, given both images and
// their cell hashes of the given orientation. Inputs that do not belong to one frame size give no
// regions.
std::vector<Shift> detect(std::span<const std::uint32_t> previous,
                          std::span<const std::uint32_t> current, int width, int height,
                          std::span<const std::uint64_t> previousHashes,
                          std::span<const std::uint64_t> currentHashes, Orientation orientation);

} // namespace zevrin::ScrollDetect
