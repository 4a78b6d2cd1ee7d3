#pragma once
// The music's volume over the output video: the chosen volume, faded in at the start and out at
// the end, and lowered around every stretch of speech (down over `duckDown` seconds before it,
// held at `duckLevel` during it, back up over `duckUp` seconds after it). Where speech ranges
// come close, the lowest factor of all of them wins, so neighbours never raise each other.
//
// The export does not call `level` per sample: it takes `ramps`, straight pieces of gain that
// follow the curve closely where it bends (the fades and the edges of speech, sampled every
// `step` seconds) and stay one long flat piece where it does not.
//
// A plain value; safe to use from any thread.

#include "Core/Edit/MusicLook.h"

#include <utility>
#include <vector>

namespace zevrin {

// A closed range of seconds: first and last.
using SecondsRange = std::pair<double, double>;

struct MusicPlan
{
    struct Ramp
    {
        double t0 = 0;
        double t1 = 0;
        double v0 = 0;
        double v1 = 0;

        friend bool operator==(const Ramp&, const Ramp&) = default;
    };

    // Output seconds; never negative.
    double duration = 0;
    MusicLook look;
    // Speech in output time; kept only when the look lowers the music under speech.
    std::vector<SecondsRange> speech;

    MusicPlan() = default;
    MusicPlan(MusicLook look, double duration, std::vector<SecondsRange> speech);

    friend bool operator==(const MusicPlan&, const MusicPlan&) = default;

    // The gain at output time `t`.
    double level(double t) const;
    // The factor speech puts on the gain at `t`; 1 with no speech near.
    double duckFactor(double t) const;
    // The gain as straight pieces for the export mix. A `step` that is not above 0 samples
    // nothing between the bends' own ends (it would never get anywhere).
    std::vector<Ramp> ramps(double step) const;
};

} // namespace zevrin
