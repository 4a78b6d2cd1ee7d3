/*
 * Builds the list of kept pieces once, in the constructor, and answers every time conversion from
 * it. Each piece stores its source span, its rate and the output time where it begins, so a lookup
 * finds one piece and scales linearly inside it. The lookups rely on the pieces ascending in both
 * source and output time.
 */
#include "Core/Edit/TimeMap.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace zevrin {

namespace {

bool isFinite(const SpeedSegment& s)
{
    return std::isfinite(s.start) && std::isfinite(s.end) && std::isfinite(s.speed);
}

} // namespace

TimeMap::TimeMap(double start, double end, const std::vector<SpeedSegment>& speeds)
{
    if (!std::isfinite(start) || !std::isfinite(end)) {
        return;
    }
    std::vector<SpeedSegment> spans;
    spans.reserve(speeds.size());
    // A start that is not a number would break the ordering that the sort needs. A span with an
    // infinite end is dropped whole, not clipped.
    std::copy_if(speeds.begin(), speeds.end(), std::back_inserter(spans), isFinite);
    std::stable_sort(spans.begin(), spans.end(), [](const SpeedSegment& a, const SpeedSegment& b) {
        return a.start < b.start;
    });

    // cursor is the source time handled so far, out the output time produced. For 0 to 10 with 2
    // to 4 at speed 2 and 6 to 7 cut, the pieces begin at output 0, 2, 3 and 5, and the duration
    // is 8. Where spans overlap, the one sorted first keeps the shared part.
    double cursor = start;
    double out = 0;
    for (const SpeedSegment& span : spans) {
        if (span.end <= start || span.start >= end) {
            continue;
        }
        const double a = std::max({span.start, start, cursor});
        const double b = std::min(span.end, end);
        if (b <= a) {
            continue;
        }
        if (a - cursor > minPiece) {
            pieces_.push_back({cursor, a, 1, out});
            out += a - cursor;
        }
        if (span.speed > 0 && b - a > minPiece) {
            pieces_.push_back({a, b, span.speed, out});
            out += (b - a) / span.speed;
        }
        // Moves on even when no piece was added; this is how a cut leaves its hole in source time.
        cursor = b;
    }
    if (end - cursor > minPiece) {
        pieces_.push_back({cursor, end, 1, out});
    }
}

double TimeMap::source(double at) const
{
    if (pieces_.empty()) {
        return 0;
    }
    if (at <= 0) {
        return pieces_.front().src0;
    }
    // Searched from the back, so an output time on a seam belongs to the later piece: in the
    // constructor's example, 5 gives source 7, not 6.
    for (auto it = pieces_.rbegin(); it != pieces_.rend(); ++it) {
        if (it->out <= at) {
            return std::min((at - it->out) * it->rate + it->src0, it->src1);
        }
    }
    return pieces_.front().src0;
}

std::vector<std::pair<double, double>>
TimeMap::outputRanges(const std::vector<std::pair<double, double>>& ranges) const
{
    std::vector<std::pair<double, double>> result;
    for (const auto& [a, b] : ranges) {
        for (const Piece& p : pieces_) {
            const double lo = std::max(a, p.src0);
            const double hi = std::min(b, p.src1);
            if (!(hi > lo)) {
                continue;
            }
            const double from = p.out + (lo - p.src0) / p.rate;
            const double to = p.out + (hi - p.src0) / p.rate;
            // Pieces on both sides of a cut touch in output time, so a range running across it
            // becomes one again: source 3 to 8 gives 2.5 to 6 in that example. Only the last
            // result is compared, hence the need for sorted input.
            if (!result.empty() && result.back().second >= from - minPiece) {
                result.back().second = std::max(result.back().second, to);
            } else {
                result.emplace_back(from, to);
            }
        }
    }
    return result;
}

const TimeMap::Piece* TimeMap::covering(double at) const
{
    for (const Piece& p : pieces_) {
        if (p.src0 - matchTolerance <= at && at <= p.src1 + matchTolerance) {
            return &p;
        }
    }
    return nullptr;
}

std::optional<double> TimeMap::output(double at) const
{
    const Piece* p = covering(at);
    if (p == nullptr) {
        return std::nullopt;
    }
    // The clamp keeps a time matched only through the tolerance from mapping outside its piece.
    return (std::min(p->src1, std::max(at, p->src0)) - p->src0) / p->rate + p->out;
}

double TimeMap::outputClamped(double at) const
{
    if (const auto mapped = output(at)) {
        return *mapped;
    }
    for (const Piece& p : pieces_) {
        if (p.src0 >= at) {
            return p.out;
        }
    }
    return duration();
}

std::optional<TimeMap::Piece> TimeMap::piece(double at) const
{
    for (const Piece& p : pieces_) {
        // Half-open and without tolerance, so a shared edge belongs to the later piece and the
        // very end of the kept range to none.
        if (p.src0 <= at && at < p.src1) {
            return p;
        }
    }
    return std::nullopt;
}

std::string TimeMap::checkInvariants() const
{
    double previousSrc1 = std::numeric_limits<double>::lowest();
    double previousOutEnd = 0;
    for (size_t i = 0; i < pieces_.size(); ++i) {
        const Piece& p = pieces_[i];
        const std::string at = "piece " + std::to_string(i) + ": ";
        if (!std::isfinite(p.src0) || !std::isfinite(p.src1) || !std::isfinite(p.out)) {
            return at + "time is not finite";
        }
        if (!(p.rate > 0) || !std::isfinite(p.rate)) {
            return at + "rate is not a positive number";
        }
        if (!(p.src1 - p.src0 > minPiece)) {
            return at + "empty or reversed in source time";
        }
        if (p.src0 < previousSrc1) {
            return at + "overlaps the previous piece in source time";
        }
        // Exact comparison works because the constructor advances out with the same arithmetic as
        // outEnd(); change both together.
        if (p.out != previousOutEnd) {
            return at + "does not start where the previous piece ends in output time";
        }
        previousSrc1 = p.src1;
        previousOutEnd = p.outEnd();
    }
    return {};
}

} // namespace zevrin
