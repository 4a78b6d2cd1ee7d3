#pragma once
// Operations on content signatures. `sig` takes the signature around an anchor from a frame;
// `check` tests it in place against the current frame; `find` searches an indexed frame for the
// place it moved to; `verify` is the stricter re-check run on a settled frame, which can also
// confirm that the content stayed; `debugVotes` writes the vote table for the log.
//
// Searching works by voting: each entry whose hash is found again, unique in its band, votes for
// the anchor position that would put it at its remembered offset. A move is accepted only when
// enough entries agree, they make up most of what could be seen there, and they lie far enough
// apart along the axis that one repeated detail cannot fake it. Among positions with equal votes
// the one voted for first, in the signature's entry order, wins.

#include "Core/Geometry/Geometry.h"
#include "Core/Sticky/ContentFrame.h"
#include "Core/Sticky/ContentIndex.h"
#include "Core/Sticky/ContentSig.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zevrin::StickyContent {

// Entries kept per kind, nearest to the anchor first.
inline constexpr int maxEntries = 240;
// A kind with this many entries or fewer is dropped.
inline constexpr int tooFewEntries = 5;
// Gathering stops widening at the first reach that yields this many entries.
inline constexpr int enoughEntries = 12;
inline constexpr int firstReach = 160;
inline constexpr int widestBandReach = 4;
// Entries this close to the anchor decide `nearSame`.
inline constexpr int nearReach = 48;

// A test of sample points; an empty test accepts every point.
using PointTest = std::function<bool(Point)>;

struct CheckResult
{
    int changed = 0;
    int back = 0;
    bool nearSame = false;
    int seen = 0;
    friend bool operator==(const CheckResult&, const CheckResult&) = default;
};

struct Move
{
    int dx = 0;
    int dy = 0;
    friend bool operator==(const Move&, const Move&) = default;
};

struct Verdict
{
    std::optional<Move> fix;
    bool sure = false;
    friend bool operator==(const Verdict&, const Verdict&) = default;
};

// The signature of the anchor (x, y) of a frame, gathered within `area` (frame pixels, the whole
// frame when absent) and outside every `skip` rectangle; none when the anchor lies outside the
// frame or too little unique content is near it.
std::optional<ContentSig> sig(const ContentFrame& frame, int x, int y,
                              std::optional<Rect> area = std::nullopt,
                              const std::vector<Rect>& skip = {});

// How the signature's cells look in place around the anchor (x, y) of the frame.
CheckResult check(const ContentSig& sig, const ContentFrame& frame, int x, int y,
                  const PointTest& use = {});

// Where the signature's content moved, relative to the anchor (x, y); first along y, then x.
std::optional<Move> find(const ContentSig& sig, ContentIndex& index, int x, int y,
                         const PointTest& use = {});

// The stricter re-check: a move, or none together with whether the content surely stayed.
Verdict verify(const ContentSig& sig, ContentIndex& index, int x, int y);

// The row votes as text for the log: "of <rows>: " and the five strongest displacements.
std::string debugVotes(const ContentSig& sig, ContentIndex& index, int x, int y);

} // namespace zevrin::StickyContent
