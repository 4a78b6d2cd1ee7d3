#pragma once
// A captured window frame reduced to what sticky ink compares: cell hashes of its brightness in
// both orientations, the previous frame's hashes when the size stayed, the regions that scrolled
// since then, and whether the content is at rest.
//
// Captures arrive as 10-bit ARGB or, from the X server, as 8-bit BGRA. They are first reduced to 17
// brightness levels, which is coarse enough that colour management, subpixel smoothing and cursor
// blinking in neighbouring pixels do not change a cell's hash, and fine enough that text stays
// text.

#include "Core/Sticky/FramePixels.h"
#include "Core/Sticky/LineSegments.h"
#include "Core/Sticky/ScrollDetect.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zevrin {

struct ContentFrame
{
    // Below this share of changed cells a frame does not count as a change of the window.
    static constexpr double smallChangeShare = 0.05;

    int w = 0;
    int h = 0;
    std::vector<std::uint64_t> v;  // vertical cell hashes, tiles() × h, band-major
    std::vector<std::uint64_t> hv; // horizontal cell hashes, strips() × w, band-major
    std::optional<std::vector<std::uint64_t>> prevV;
    std::optional<std::vector<std::uint64_t>> prevHV;
    std::vector<ScrollDetect::Shift> shifts;
    bool settled = false;
    // Filled in for settled frames by whoever keeps them.
    std::optional<LineSegments> segs;

    friend bool operator==(const ContentFrame&, const ContentFrame&) = default;

    int tiles() const { return (w + ScrollDetect::tile - 1) / ScrollDetect::tile; }
    int strips() const { return (h + ScrollDetect::tile - 1) / ScrollDetect::tile; }

    // Share of vertical cells that differ from the previous frame's; 1 without a comparable
    // previous frame.
    double changedShare() const;
    // Nothing scrolled and less than smallChangeShare of the cells changed.
    bool smallChange() const;
    // The same content marked as at rest, compared with itself.
    ContentFrame asSettled() const;

    // The previous capture of a window: its brightness image and its frame.
    struct Previous
    {
        std::span<const std::uint32_t> px;
        const ContentFrame& frame;
    };

    // The brightness image (width × height values q × 0x010101, q from 0 to 16) of a capture in
    // little-endian 10-bit ARGB words, rows bytesPerRow apart. None when the buffer does not hold
    // `height` rows of at least `width` pixels, or a size is negative.
    static std::optional<std::vector<std::uint32_t>>
    brightness(std::span<const std::uint8_t> argb2101010, int width, int height, int bytesPerRow);
    // The same into a caller's image, reusing its storage; false (image untouched) on a bad buffer.
    static bool brightness(std::span<const std::uint8_t> argb2101010, int width, int height,
                           int bytesPerRow, std::vector<std::uint32_t>& image);

    // The same for a capture in 8-bit BGRA words (X ZPixmap at depth 24 or 32): the levels a
    // 10-bit capture of the same colours gives.
    static std::optional<std::vector<std::uint32_t>>
    brightnessBgra8(std::span<const std::uint8_t> bgra8, int width, int height, int bytesPerRow);
    static bool brightnessBgra8(std::span<const std::uint8_t> bgra8, int width, int height,
                                int bytesPerRow, std::vector<std::uint32_t>& image);

    // A frame from a brightness image, compared with the previous capture when it has the same
    // size. None when the image does not hold exactly width × height values.
    static std::optional<ContentFrame> make(std::span<const std::uint32_t> pixels, int width,
                                            int height,
                                            std::optional<Previous> previous = std::nullopt);

    class Builder;
};

// The frame of one capture built in pieces, so that a large capture can be spread over several
// threads. The result equals brightness() followed by make(), but every capture pixel is read
// once: each row is reduced, hashed in both orientations and compared with the previous image
// while it is still in the cache.
//
//     auto builder = ContentFrame::Builder::start(capture, w, h, bytesPerRow, image, previous);
//     builder->reduce(0, k);                   // on one thread
//     builder->reduce(k, builder->strips());   // on another
//     ContentFrame frame = builder->finish();  // once both are done
//
// start() and finish() run on one thread. reduce() calls for disjoint strip ranges may run at the
// same time; finish() may begin only after all of them returned (after joining the threads or
// waiting for the queue that ran them). Until finish() returns, the capture, the image, the
// previous frame and its image must stay alive and untouched.
class ContentFrame::Builder
{
public:
    // None when the capture does not hold `height` rows of `width` pixels (as brightness()), or
    // when the image to fill is the previous image. `image` is resized to width × height.
    static std::optional<Builder> start(std::span<const std::uint8_t> argb2101010, int width,
                                        int height, int bytesPerRow,
                                        std::vector<std::uint32_t>& image,
                                        std::optional<Previous> previous = std::nullopt);
    // The same for a capture in either format.
    static std::optional<Builder> start(FramePixels::CaptureFormat format,
                                        std::span<const std::uint8_t> capture, int width,
                                        int height, int bytesPerRow,
                                        std::vector<std::uint32_t>& image,
                                        std::optional<Previous> previous = std::nullopt);

    // The units reduce() divides: bands of 48 rows from the top, the last one possibly shorter.
    int strips() const { return static_cast<int>(stripSame.size()); }

    // Brightness levels and cell hashes of the strips [firstStrip, endStrip), clamped to the
    // frame. A strip reduced twice gets the same values again.
    void reduce(int firstStrip, int endStrip);

    // The frame, compared with the previous capture as make() does; strips that no reduce() call
    // covered are reduced here first. Call it once.
    ContentFrame finish();

private:
    Builder(FramePixels::CaptureFormat format, std::span<const std::uint8_t> capture, int width,
            int height, int bytesPerRow, std::uint32_t* image, std::optional<Previous> previous);

    FramePixels::CaptureFormat format;
    std::span<const std::uint8_t> capture;
    int w;
    int h;
    int bytesPerRow;
    std::uint32_t* image;
    std::optional<Previous> previous; // only when it has this frame's size
    std::vector<std::uint64_t> v;
    std::vector<std::uint64_t> hv;
    // Per strip, written only by the reduce() call that covers it.
    std::vector<unsigned char> stripDone;
    std::vector<unsigned char> stripSame; // its rows equal the previous image's
};

} // namespace zevrin
