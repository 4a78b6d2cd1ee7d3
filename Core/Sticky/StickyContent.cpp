/*
 * Matches remembered content by voting. Signatures are gathered as band, offset and hash triples
 * whose hash the index resolves to exactly one position, row entries first and column entries
 * after them, and the other functions rely on that order. The in-place check reads the frame's
 * cells directly, while searching and re-checking look each hash up in the index and tally the
 * displacement it implies. One set of helpers serves both axes, because a small view of the frame
 * hides whether positions are rows or columns. Thresholds are compared in whole-number arithmetic,
 * so no rounding enters a decision.
 */
#include "Core/Sticky/StickyContent.h"

#include "Core/Sticky/ContentHashMap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zevrin::StickyContent {

namespace {

using ScrollDetect::tile;

// One kind of entries of a frame: row entries live in the vertical hashes (positions are rows),
// column entries in the horizontal hashes (positions are columns).
struct Kind
{
    bool rows;
    int length; // L: positions per band
    int bands;
    // References into the frame passed to `of`, so a Kind must not outlive that frame.
    const std::vector<std::uint64_t>& hashes;
    const std::optional<std::vector<std::uint64_t>>& previous;

    static Kind of(const ContentFrame& frame, bool rows)
    {
        if (rows) {
            return {true, frame.h, frame.tiles(), frame.v, frame.prevV};
        }
        return {false, frame.w, frame.strips(), frame.hv, frame.prevHV};
    }

    bool hasBand(int band) const { return band >= 0 && band < bands; }
    bool onAxis(std::int64_t pos) const { return pos >= 0 && pos < length; }
    // Every cell of every band is present; a hand-made frame may fall short.
    bool complete() const
    {
        return hashes.size() >= static_cast<std::size_t>(bands) * static_cast<std::size_t>(length);
    }
    // Cells are stored band after band: with a length of 100, position 7 of band 2 is cell 207.
    // The factors are widened before multiplying so that a large frame cannot overflow int.
    // Callers check the band and position first, since a negative value would turn into a huge
    // index.
    std::size_t cell(int band, std::int64_t pos) const
    {
        return static_cast<std::size_t>(band) * static_cast<std::size_t>(length) +
               static_cast<std::size_t>(pos);
    }
    // The centre line of the band at that position.
    Point sample(int band, std::int64_t pos) const
    {
        const double across = tile * band + tile / 2;
        const auto along = static_cast<double>(pos);
        return rows ? Point{across, along} : Point{along, across};
    }
    int find(ContentIndex& index, int band, std::uint64_t hash) const
    {
        return rows ? index.row(band, hash) : index.col(band, hash);
    }
};

// Entry ranges of a signature, guarding against lists of unequal length.
struct Entries
{
    std::size_t rowEnd;
    std::size_t end;

    explicit Entries(const ContentSig& sig)
        : end(std::min({sig.idx.size(), sig.off.size(), sig.hash.size()}))
    {
        // Set in the body because `rowEnd` is declared before `end` and an initializer would read
        // `end` too early. A negative row count becomes 0 and one beyond the lists becomes `end`,
        // so lists of 10, 9 and 10 items with 8 rows give rows 0 to 7 and one column entry.
        rowEnd = std::min(end, static_cast<std::size_t>(std::max(sig.rows, 0)));
    }
    std::size_t begin(bool rows) const { return rows ? 0 : rowEnd; }
    std::size_t finish(bool rows) const { return rows ? rowEnd : end; }
};

// Calling an empty std::function throws, so emptiness is tested first.
bool accepts(const PointTest& use, Point p)
{
    return !use || use(p);
}

// Gives none for a value outside int instead of letting the cast change it.
std::optional<int> narrow(std::int64_t value)
{
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// Whole pixels of a rectangle edge, truncated toward zero; edges beyond any frame are clamped.
std::int64_t truncatedEdge(double edge)
{
    constexpr double limit = 1e12;
    // Clamping lets NaN through, and converting NaN or an out-of-range double to an integer is
    // undefined, so both cases are handled before the cast.
    if (std::isnan(edge)) {
        return 0;
    }
    return static_cast<std::int64_t>(std::clamp(edge, -limit, limit));
}

struct Gathered
{
    int band;
    int off;
    std::uint64_t hash;
};

// The unique cells of one kind around the anchor, widening the search until enough are found or
// nothing more may be searched.
std::vector<Gathered> gather(ContentIndex& index, const Kind& kind, int anchor, int anchorBand,
                             std::int64_t lowEdge, std::int64_t highEdge,
                             const std::vector<Rect>& skip)
{
    std::vector<Gathered> list;
    if (!kind.complete()) {
        return list;
    }
    const std::int64_t lowLimit = std::max<std::int64_t>(0, lowEdge);
    // Both limits are inclusive, and the search area is cut to the frame here, so the scan below
    // needs no bounds check of its own.
    const std::int64_t highLimit = std::min<std::int64_t>(highEdge, kind.length - 1);
    std::int64_t reach = firstReach;
    int bandReach = 1;
    for (;;) {
        // Each pass rescans the wider area from scratch; keeping the old list would enter the
        // inner cells twice.
        list.clear();
        const std::int64_t lo = std::max(anchor - reach, lowLimit);
        const std::int64_t hi = std::min(anchor + reach, highLimit);
        const int lastBand = std::min(anchorBand + bandReach, kind.bands - 1);
        for (int band = std::max(0, anchorBand - bandReach); band <= lastBand; ++band) {
            for (std::int64_t p = lo; p <= hi; ++p) {
                const std::uint64_t cell = kind.hashes[kind.cell(band, p)];
                // A zero hash is not used as an entry. The index must also lead back to this very
                // position, otherwise a later search could not tell which occurrence was meant.
                if (cell == 0 || kind.find(index, band, cell) != p) {
                    continue;
                }
                const Point at = kind.sample(band, p);
                if (std::any_of(skip.begin(), skip.end(),
                                [at](const Rect& r) { return r.contains(at); })) {
                    continue;
                }
                list.push_back({band, static_cast<int>(p - anchor), cell});
            }
        }
        if (list.size() >= static_cast<std::size_t>(enoughEntries)) {
            if (list.size() > static_cast<std::size_t>(maxEntries)) {
                // Stable: equally near entries keep band order, then position order.
                std::stable_sort(list.begin(), list.end(),
                                 [](const Gathered& a, const Gathered& b) {
                                     return std::abs(a.off) < std::abs(b.off);
                                 });
                list.resize(static_cast<std::size_t>(maxEntries));
            }
            return list;
        }
        // Giving up takes both conditions: the reach spans the whole allowed range and the bands
        // are at their widest. The list may then hold fewer than `enoughEntries`, even none, and
        // the caller decides whether that suffices.
        if (anchor - reach <= lowLimit && anchor + reach >= highLimit &&
            bandReach == widestBandReach) {
            return list;
        }
        // The passes reach 160, 400, 1000 and 2500 positions with 1, 2, 3 and 4 bands to each
        // side; after that only the reach grows.
        reach = reach * 5 / 2;
        bandReach = std::min(bandReach, widestBandReach - 1) + 1;
    }
}

// One search axis of `find`: the displacement of the anchor position along it, or none.
std::optional<int> findAlong(const ContentSig& sig, ContentIndex& index, const Kind& kind,
                             int anchor, const PointTest& use)
{
    const Entries entries(sig);
    VoteTally tally;
    std::int64_t total = 0;
    for (std::size_t i = entries.begin(kind.rows); i < entries.finish(kind.rows); ++i) {
        const int band = sig.idx[i];
        if (!kind.hasBand(band)) {
            continue;
        }
        const int m = kind.find(index, band, sig.hash[i]);
        // The anchor position this entry votes for: found at 190 with offset -10 it votes for 200,
        // which for an anchor at 150 means a move of 50. The value means nothing when `m` is
        // negative, so the uses below test `m` first.
        const std::int64_t n = std::int64_t{m} - sig.off[i];
        // Content found exactly where the anchor says is no evidence of a move.
        if (m >= 0 && (!accepts(use, kind.sample(band, m)) || n == anchor)) {
            continue;
        }
        // Entries that were not found count too, so vanished content weakens every candidate.
        ++total;
        if (m >= 0) {
            tally.add(n, sig.off[i]);
        }
    }
    const VoteTally::Entry* best = tally.best();
    if (best == nullptr) {
        return std::nullopt;
    }
    // Counts the entries that would lie on the frame and pass the test if the winner were right.
    // Entries pushed out of view by the move are thereby not held against it.
    std::int64_t visible = 0;
    for (std::size_t i = entries.begin(kind.rows); i < entries.finish(kind.rows); ++i) {
        const std::int64_t pos = best->key + sig.off[i];
        if (kind.hasBand(sig.idx[i]) && kind.onAxis(pos) &&
            accepts(use, kind.sample(sig.idx[i], pos))) {
            ++visible;
        }
    }
    const std::int64_t votes = best->votes;
    // With 20 counted entries and 9 visible ones, 7 votes are needed: 35 % of 20 is 7, and 70 % of
    // 9 is 6.3. Their offsets must also span at least 48 positions.
    if (votes < 4 || 100 * votes < 35 * total || best->high - best->low < 48 ||
        10 * votes < 7 * visible) {
        return std::nullopt;
    }
    return narrow(best->key - anchor);
}

// The displacement votes of one kind: k = (found position − offset) − anchor per found entry.
struct AxisVotes
{
    VoteTally tally;
    std::int64_t total = 0;
    std::int64_t entries = 0; // entries of the kind in the signature, found or not
};

AxisVotes voteAlong(const ContentSig& sig, ContentIndex& index, const Kind& kind, int anchor)
{
    const Entries entries(sig);
    AxisVotes votes;
    votes.entries = static_cast<std::int64_t>(entries.finish(kind.rows) - entries.begin(kind.rows));
    for (std::size_t i = entries.begin(kind.rows); i < entries.finish(kind.rows); ++i) {
        if (!kind.hasBand(sig.idx[i])) {
            continue;
        }
        const int m = kind.find(index, sig.idx[i], sig.hash[i]);
        if (m < 0) {
            continue;
        }
        // Unlike in `findAlong`, only found entries count here, and those at displacement 0 vote
        // as well, since staying is a possible answer.
        ++votes.total;
        votes.tally.add(std::int64_t{m} - sig.off[i] - anchor, sig.off[i]);
    }
    return votes;
}

// "changed" covers every answer that is neither a clear stay nor too little evidence.
enum class AxisState { changed, stayed, tooLittle };

struct AxisVerdict
{
    std::optional<int> move;
    AxisState state = AxisState::changed;
};

AxisVerdict verifyAlong(const ContentSig& sig, ContentIndex& index, const Kind& kind, int anchor)
{
    const AxisVotes votes = voteAlong(sig, index, kind, anchor);
    if (votes.total <= 3) {
        return {std::nullopt, AxisState::tooLittle};
    }
    // Every counted entry also cast a vote, so more than three of them guarantee that a best entry
    // exists.
    const VoteTally::Entry& best = *votes.tally.best();
    const std::int64_t zero = votes.tally.votesFor(0);
    const std::int64_t top = best.votes;
    const std::int64_t total = votes.total;
    if (best.key == 0) {
        // Zero must hold at least half of the votes, not just the lead: 5 of 10 is a stay, 4 of 10
        // is not.
        return {std::nullopt, zero * 2 >= total ? AxisState::stayed : AxisState::changed};
    }
    // For moves of up to 200 with votes from both sides of the anchor. With 10 found entries and 8
    // agreeing, at most one may vote for zero, because 5 * 2 already exceeds 8.
    const bool firstRule = total >= 10 && top >= 8 && 10 * top >= 7 * total && top >= 5 * zero &&
                           std::abs(best.key) <= 200 && best.low < 0 && best.high > 0 &&
                           best.high - best.low >= 96;
    // Has no distance limit and asks for more in return: 40 agreeing votes, 80 % of all the
    // signature's entries of this kind, and none for staying.
    const bool secondRule = top >= 40 && 10 * top >= 9 * total && 10 * top >= 8 * votes.entries &&
                            zero == 0 && best.low <= -48 && best.high >= 48;
    if (firstRule || secondRule) {
        return {narrow(best.key), AxisState::changed};
    }
    return {std::nullopt, AxisState::changed};
}

} // namespace

std::optional<ContentSig> sig(const ContentFrame& frame, int x, int y, std::optional<Rect> area,
                              const std::vector<Rect>& skip)
{
    if (x < 0 || x >= frame.w || y < 0 || y >= frame.h) {
        return std::nullopt;
    }
    const Rect within = area.value_or(Rect(0, 0, frame.w, frame.h));
    ContentIndex index(frame);
    // Both views read the frame held by the index, so the hashes scanned and the positions looked
    // up belong together.
    const Kind rowKind = Kind::of(index.f, true);
    const Kind colKind = Kind::of(index.f, false);
    // The far edge is exclusive, hence the minus one: an area ending at 1080 has 1079 as its last
    // row.
    std::vector<Gathered> rows = gather(index, rowKind, y, x / tile, truncatedEdge(within.minY()),
                                        truncatedEdge(within.maxY()) - 1, skip);
    std::vector<Gathered> cols = gather(index, colKind, x, y / tile, truncatedEdge(within.minX()),
                                        truncatedEdge(within.maxX()) - 1, skip);
    for (std::vector<Gathered>* list : {&rows, &cols}) {
        if (list->size() <= static_cast<std::size_t>(tooFewEntries)) {
            list->clear();
        }
    }
    if (rows.empty() && cols.empty()) {
        return std::nullopt;
    }
    ContentSig out;
    // This count is the only mark of where column entries begin, so rows must be appended first.
    out.rows = static_cast<int>(rows.size());
    for (const std::vector<Gathered>* list : {&rows, &cols}) {
        for (const Gathered& g : *list) {
            out.idx.push_back(g.band);
            out.off.push_back(g.off);
            out.hash.push_back(g.hash);
        }
    }
    return out;
}

CheckResult check(const ContentSig& sig, const ContentFrame& frame, int x, int y,
                  const PointTest& use)
{
    CheckResult result;
    const Entries entries(sig);
    int near = 0;
    int nearSame = 0;
    for (std::size_t i = 0; i < entries.end; ++i) {
        const Kind kind = Kind::of(frame, i < entries.rowEnd);
        const std::int64_t pos = std::int64_t{sig.off[i]} + (kind.rows ? y : x);
        const int band = sig.idx[i];
        if (!kind.onAxis(pos) || !kind.hasBand(band) || !accepts(use, kind.sample(band, pos))) {
            continue;
        }
        const std::size_t at = kind.cell(band, pos);
        if (at >= kind.hashes.size()) {
            continue;
        }
        ++result.seen;
        const std::uint64_t now = kind.hashes[at];
        // Without an earlier value to compare with, a cell counts as changed, which also keeps it
        // out of `nearSame`.
        const bool changed =
            !kind.previous || at >= kind.previous->size() || (*kind.previous)[at] != now;
        const bool back = now == sig.hash[i];
        result.changed += changed ? 1 : 0;
        result.back += back ? 1 : 0;
        if (std::abs(sig.off[i]) <= nearReach) {
            ++near;
            nearSame += !changed && back ? 1 : 0;
        }
    }
    // Needs two near cells and at least half of them both unchanged and matching the signature: 3
    // of 5 pass, 2 of 5 do not.
    result.nearSame = near >= 2 && nearSame * 2 >= near;
    return result;
}

std::optional<Move> find(const ContentSig& sig, ContentIndex& index, int x, int y,
                         const PointTest& use)
{
    // A vertical move ends the search, so the result has one non-zero component at most.
    if (auto dy = findAlong(sig, index, Kind::of(index.f, true), y, use)) {
        return Move{0, *dy};
    }
    if (auto dx = findAlong(sig, index, Kind::of(index.f, false), x, use)) {
        return Move{*dx, 0};
    }
    return std::nullopt;
}

Verdict verify(const ContentSig& sig, ContentIndex& index, int x, int y)
{
    const AxisVerdict rows = verifyAlong(sig, index, Kind::of(index.f, true), y);
    const AxisVerdict cols = verifyAlong(sig, index, Kind::of(index.f, false), x);
    // Both axes were judged independently, so a diagonal move can be reported here, unlike in
    // `find`.
    if (rows.move) {
        return {Move{cols.move.value_or(0), *rows.move}, false};
    }
    if (cols.move) {
        return {Move{*cols.move, 0}, false};
    }
    // One axis must have stayed and the other may at most lack evidence. Two axes with too little
    // evidence are not sure, and a changed axis rules it out.
    const bool sure = (rows.state == AxisState::stayed && cols.state != AxisState::changed) ||
                      (rows.state == AxisState::tooLittle && cols.state == AxisState::stayed);
    return {std::nullopt, sure};
}

std::string debugVotes(const ContentSig& sig, ContentIndex& index, int /*x*/, int y)
{
    const AxisVotes votes = voteAlong(sig, index, Kind::of(index.f, true), y);
    std::vector<VoteTally::Entry> ranked = votes.tally.all();
    // Stable: equal counts keep the order of their first vote.
    std::stable_sort(
        ranked.begin(), ranked.end(),
        [](const VoteTally::Entry& a, const VoteTally::Entry& b) { return a.votes > b.votes; });
    // Gives text such as "of 12: 30:9 (-40..52) 0:2 (-5..7)", each item being displacement, votes
    // and offset range.
    std::string text = "of " + std::to_string(sig.rows) + ": ";
    for (std::size_t i = 0; i < ranked.size() && i < 5; ++i) {
        const VoteTally::Entry& e = ranked[i];
        text += (i > 0 ? " " : "") + std::to_string(e.key) + ":" + std::to_string(e.votes) + " (" +
                std::to_string(e.low) + ".." + std::to_string(e.high) + ")";
    }
    return text;
}

} // namespace zevrin::StickyContent
