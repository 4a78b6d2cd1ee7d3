#pragma once
// What an export will do with one edit, decided before a byte is read: which of the three ways
// writes the file, over which source span, and at which frame rate.
//
// - Passthrough: one plain stretch from the very start of the source, nothing drawn on the
//   picture, H.264 kept: the packets are copied as they are, so the file is written at disk
//   speed and loses nothing.
// - Single range: one plain stretch that needs new pictures (an effect, HEVC, or a start later
//   than the first frame, where a copy would have to begin at a key frame): every frame is
//   re-encoded at the source's own times.
// - Cut: pieces, speed changes or music: frames at one constant rate, each fetched through the
//   time map from its source time.
//
// Kept pure so that the choice can be checked case by case without a movie.

#include "Core/Edit/TimeMap.h"
#include "Export/ExportJob.h"

#include <optional>

namespace zevrin {

struct ExportPlan
{
    enum class Path { passthrough, singleRange, cut };

    // A span starting later than this is re-encoded, even without any effect.
    static constexpr double passthroughStart = 0.0005;

    Path path = Path::passthrough;
    TimeMap map;
    // The recipe without the steps that change nothing (a crop of the whole picture, an empty
    // zoom plan).
    FrameRecipe recipe;
    // The kept source span of the single-range paths; the whole kept range on the cut path.
    double src0 = 0;
    double src1 = 0;
    // Cut path: one frame every 1000 / frameTimescale seconds.
    int frameTimescale = 30000;

    double frameDuration() const { return 1000.0 / frameTimescale; }
    // The output's length in seconds.
    double duration() const { return map.duration(); }

    // The plan for `request`, given the source's nominal frame rate (none when it cannot be
    // read); none when nothing is kept.
    static std::optional<ExportPlan> make(const ExportRequest& request,
                                          std::optional<double> frameRate);

    // The cut path's frame rate as a timescale over 1000: the source's own rate up to 60 frames
    // per second, 30 for a rate below 20, unknown or not a number.
    static int cutTimescale(std::optional<double> frameRate);

    // `recipe` without the steps that would change nothing.
    static FrameRecipe normalised(FrameRecipe recipe);
};

} // namespace zevrin
