#include "Core/Sticky/StickyContent.h"

#include "SyntheticPage.h"

#include <gtest/gtest.h>

#include <map>

using namespace zevrin;
namespace SC = zevrin::StickyContent;

namespace {

// A hand-made frame `bands` column bands wide (48 pixels each) and h rows tall; row cells are set
// per (band, row), column cells per (row band, column).
struct FrameBuilder
{
    int w;
    int h;
    std::vector<std::uint64_t> v;
    std::vector<std::uint64_t> hv;

    FrameBuilder(int bands, int height)
        : w(48 * bands), h(height), v(static_cast<std::size_t>(bands * height), 0),
          hv(static_cast<std::size_t>((height + 47) / 48 * 48 * bands), 0)
    {
    }
    FrameBuilder& row(int band, int pos, std::uint64_t hash)
    {
        v[static_cast<std::size_t>(band * h + pos)] = hash;
        return *this;
    }
    FrameBuilder& col(int band, int pos, std::uint64_t hash)
    {
        hv[static_cast<std::size_t>(band * w + pos)] = hash;
        return *this;
    }
    ContentFrame frame(std::optional<std::vector<std::uint64_t>> prevV = std::nullopt) const
    {
        return ContentFrame{w, h, v, hv, std::move(prevV), std::nullopt, {}, false, {}};
    }
};

std::uint64_t cell(int n)
{
    return static_cast<std::uint64_t>(n) * 2 + 1001;
}

// Row entries of band 0 with the given offsets; entry i has hash cell(i).
ContentSig rowSig(const std::vector<int>& offsets)
{
    ContentSig sig;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        sig.idx.push_back(0);
        sig.off.push_back(offsets[i]);
        sig.hash.push_back(cell(static_cast<int>(i)));
    }
    sig.rows = static_cast<int>(offsets.size());
    return sig;
}

std::vector<int> range(int from, int count, int step = 1)
{
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(from + i * step);
    }
    return out;
}

} // namespace

TEST(ContentSig, NoSignatureOutsideTheFrameOrOnABlankPage)
{
    FrameBuilder b(1, 1000);
    for (int i = 0; i < 20; ++i) {
        b.row(0, 490 + i, cell(i));
    }
    const ContentFrame f = b.frame();
    EXPECT_TRUE(SC::sig(f, 10, 500));
    EXPECT_FALSE(SC::sig(f, -1, 500));
    EXPECT_FALSE(SC::sig(f, 48, 500));
    EXPECT_FALSE(SC::sig(f, 10, 1000));
    EXPECT_FALSE(SC::sig(FrameBuilder(1, 1000).frame(), 10, 500));
}

TEST(ContentSig, KindsWithFiveEntriesOrFewerAreDropped)
{
    FrameBuilder five(1, 1000);
    for (int i = 0; i < 5; ++i) {
        five.row(0, 490 + i, cell(i));
    }
    EXPECT_FALSE(SC::sig(five.frame(), 10, 500));

    FrameBuilder six = five;
    six.row(0, 495, cell(5));
    const auto rowsOnly = SC::sig(six.frame(), 10, 500);
    ASSERT_TRUE(rowsOnly);
    EXPECT_EQ(rowsOnly->rows, 6);
    EXPECT_EQ(rowsOnly->off, range(-10, 6));
    EXPECT_EQ(rowsOnly->idx, std::vector<int>(6, 0));

    // Column entries only: row band 500 / 48 = 10.
    FrameBuilder cols(1, 1000);
    for (int i = 0; i < 6; ++i) {
        cols.col(10, 20 + i, cell(i));
    }
    const auto colsOnly = SC::sig(cols.frame(), 10, 500);
    ASSERT_TRUE(colsOnly);
    EXPECT_EQ(colsOnly->rows, 0);
    EXPECT_EQ(colsOnly->count(), 6);
    EXPECT_EQ(colsOnly->off, range(10, 6));
    EXPECT_EQ(colsOnly->idx, std::vector<int>(6, 10));
}

TEST(ContentSig, RepeatedCellsNeverBecomeEntries)
{
    FrameBuilder b(1, 1000);
    for (int i = 0; i < 20; ++i) {
        b.row(0, 480 + i, cell(999)); // one line repeated twenty times, right at the anchor
    }
    for (int i = 0; i < 6; ++i) {
        b.row(0, 700 + i, cell(i));
    }
    const auto sig = SC::sig(b.frame(), 10, 490);
    ASSERT_TRUE(sig);
    EXPECT_EQ(sig->count(), 6);
    EXPECT_EQ(std::count(sig->hash.begin(), sig->hash.end(), cell(999)), 0);
    EXPECT_EQ(sig->off, range(210, 6)); // beyond the first reach of 160 rows
}

TEST(ContentSig, KeepsTheNearestEntriesInBandThenPositionOrder)
{
    FrameBuilder b(3, 1000);
    for (int band = 0; band < 3; ++band) {
        for (int p = 0; p < 1000; ++p) {
            b.row(band, p, cell(band * 1000 + p));
        }
    }
    const auto sig = SC::sig(b.frame(), 60, 500);
    ASSERT_TRUE(sig);
    ASSERT_EQ(sig->rows, 240);
    // 3 entries at offset 0 and 6 at each of 1 … 39 make 237; of the six at distance 40 the
    // first three in band and position order stay.
    const std::vector<std::pair<int, int>> lastThree = {{sig->idx[237], sig->off[237]},
                                                        {sig->idx[238], sig->off[238]},
                                                        {sig->idx[239], sig->off[239]}};
    EXPECT_EQ(lastThree, (std::vector<std::pair<int, int>>{{0, -40}, {0, 40}, {1, -40}}));
    EXPECT_EQ(sig->off[0], 0);
}

TEST(ContentSig, AreaAndSkipRectanglesLimitTheEntries)
{
    FrameBuilder b(1, 1000);
    for (int p = 400; p < 600; ++p) {
        b.row(0, p, cell(p));
    }
    const auto inArea = SC::sig(b.frame(), 10, 500, Rect(0, 495.7, 48, 10));
    ASSERT_TRUE(inArea);
    EXPECT_EQ(inArea->off, range(-5, 10)); // rows 495 … 504

    // Sample points lie on the band's centre line, x = 24.
    const auto skipped =
        SC::sig(b.frame(), 10, 500, std::nullopt, {Rect(20, 300, 10, 199), Rect(0, 0, 24, 1000)});
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->off.front(), -1);
}

TEST(ContentSig, CheckTestsTheSignatureInPlace)
{
    EXPECT_EQ(SC::check({}, FrameBuilder(1, 100).frame(), 10, 50), SC::CheckResult{});

    const ContentSig sig = rowSig({-30, -10, 0, 10, 100});
    FrameBuilder b(1, 200);
    for (int i = 0; i < 4; ++i) {
        b.row(0, 50 + sig.off[static_cast<std::size_t>(i)], cell(i));
    }
    // Entry 4 lies at row 150 and shows other content.
    b.row(0, 150, cell(77));

    // Without previous hashes every seen entry counts as changed.
    EXPECT_EQ(SC::check(sig, b.frame(), 10, 50), (SC::CheckResult{5, 4, false, 5}));

    // With identical previous hashes the near entries are the same.
    EXPECT_EQ(SC::check(sig, b.frame(b.v), 10, 50), (SC::CheckResult{0, 4, true, 5}));

    // An anchor further down pushes entry 4 out of the frame; `use` can ignore entries.
    EXPECT_EQ(SC::check(sig, b.frame(b.v), 10, 150).seen, 4);
    const SC::PointTest above60 = [](Point p) { return p.y <= 60; };
    EXPECT_EQ(SC::check(sig, b.frame(b.v), 10, 50, above60), (SC::CheckResult{0, 4, true, 4}));
}

TEST(ContentSig, FindNeedsEnoughAgreeingEntries)
{
    // Twelve entries; the anchor is at row 100 of a 300-row frame and content moved 150 down.
    struct Case
    {
        const char* name;
        std::vector<int> voters;  // offsets of the entries found moved
        std::vector<int> missing; // offsets of the entries not found
        std::optional<SC::Move> result;
    };
    const std::vector<Case> cases = {
        {"three votes", {-100, -50, 0}, {}, std::nullopt},
        {"4 of 12 are below 35 %", {-100, -60, -20, 10}, range(60, 8), std::nullopt},
        {"5 of 12 with the others out of view",
         {-100, -60, -20, 0, 10},
         range(60, 7),
         SC::Move{0, 150}},
        {"voters within 47 rows", {-40, -30, -20, -10, 6}, range(60, 7), std::nullopt},
        {"too few of those in view", {-100, -60, -20, 0, 10}, range(-99, 7), std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<int> offsets = c.voters;
        offsets.insert(offsets.end(), c.missing.begin(), c.missing.end());
        const ContentSig sig = rowSig(offsets);
        FrameBuilder b(1, 300);
        for (std::size_t i = 0; i < c.voters.size(); ++i) {
            b.row(0, 250 + c.voters[i], cell(static_cast<int>(i)));
        }
        ContentIndex index(b.frame());
        EXPECT_EQ(SC::find(sig, index, 10, 100), c.result) << c.name;
    }
}

TEST(ContentSig, FindIgnoresContentThatDidNotMove)
{
    const ContentSig sig = rowSig(range(-60, 12, 10));
    FrameBuilder b(1, 300);
    for (int i = 0; i < 12; ++i) {
        b.row(0, 100 + sig.off[static_cast<std::size_t>(i)], cell(i));
    }
    ContentIndex still(b.frame());
    EXPECT_FALSE(SC::find(sig, still, 10, 100));

    // The same content believed 20 rows higher is found 20 rows further down.
    EXPECT_EQ(SC::find(sig, still, 10, 80), (SC::Move{0, 20}));

    // `use` can hide the evidence.
    const SC::PointTest nothing = [](Point) { return false; };
    EXPECT_FALSE(SC::find(sig, still, 10, 80, nothing));
}

TEST(ContentSig, FindFallsBackToColumnEntries)
{
    ContentSig sig;
    FrameBuilder b(4, 100);
    for (int i = 0; i < 10; ++i) {
        sig.idx.push_back(1);
        sig.off.push_back(-50 + 10 * i);
        sig.hash.push_back(cell(i));
        b.col(1, 100 + 35 + sig.off.back(), cell(i));
    }
    ContentIndex index(b.frame());
    EXPECT_EQ(SC::find(sig, index, 100, 60), (SC::Move{35, 0}));
}

TEST(ContentSig, SignatureOfAPageIsFoundAfterAScroll)
{
    using namespace synthetic;
    const Image doc = textPage(640, 1400, 11);
    const Image before = crop(doc, 0, 200, 640, 480);
    const Image after = crop(doc, 0, 337, 640, 480);
    const auto old = ContentFrame::make(before.px, 640, 480);
    const auto now = ContentFrame::make(after.px, 640, 480);

    const auto sig = SC::sig(*old, 300, 240);
    ASSERT_TRUE(sig);
    EXPECT_GT(sig->rows, 12);
    ContentIndex index(*now);
    EXPECT_EQ(SC::find(*sig, index, 300, 240), (SC::Move{0, -137}));
    EXPECT_EQ(SC::verify(*sig, index, 300, 240).fix, (SC::Move{0, -137}));
    const SC::Verdict stays = SC::verify(*sig, index, 300, 240 - 137);
    EXPECT_FALSE(stays.fix);
    EXPECT_TRUE(stays.sure);

    // Another page shares no content.
    const Image unrelated = textPage(640, 480, 12);
    ContentIndex other(*ContentFrame::make(unrelated.px, 640, 480));
    EXPECT_FALSE(SC::find(*sig, other, 300, 240));
    EXPECT_EQ(SC::verify(*sig, other, 300, 240), (SC::Verdict{std::nullopt, false}));
}

TEST(ContentSig, VerifyStatesAndFixes)
{
    const ContentSig sig = rowSig(range(-60, 13, 10)); // offsets -60 … 60
    auto frameWith = [&](auto rowOf) {
        FrameBuilder b(1, 400);
        for (int i = 0; i < 13; ++i) {
            if (const int r = rowOf(i); r >= 0) {
                b.row(0, r, cell(i));
            }
        }
        return ContentIndex(b.frame());
    };
    const int anchor = 200;
    auto offsetOf = [&](int i) { return sig.off[static_cast<std::size_t>(i)]; };

    // Everything in place: stayed; no column entries: too little there; so surely stayed.
    ContentIndex still = frameWith([&](int i) { return anchor + offsetOf(i); });
    EXPECT_EQ(SC::verify(sig, still, 10, anchor), (SC::Verdict{std::nullopt, true}));

    // Three found entries are too little evidence on both axes.
    ContentIndex few = frameWith([&](int i) { return i < 3 ? anchor + offsetOf(i) : -1; });
    EXPECT_EQ(SC::verify(sig, few, 10, anchor), (SC::Verdict{std::nullopt, false}));

    // All moved 30 rows down, voters on both sides of the anchor over 120 rows: a fix.
    ContentIndex moved = frameWith([&](int i) { return anchor + 30 + offsetOf(i); });
    EXPECT_EQ(SC::verify(sig, moved, 10, anchor), (SC::Verdict{SC::Move{0, 30}, false}));

    // Half stayed, half moved: neither a fix nor sure.
    ContentIndex split =
        frameWith([&](int i) { return anchor + offsetOf(i) + (i % 2 == 0 ? 35 : 0); });
    EXPECT_EQ(SC::verify(sig, split, 10, anchor), (SC::Verdict{std::nullopt, false}));

    // A move of more than 200 rows needs the second rule's 40 votes.
    ContentIndex far = frameWith([&](int i) { return anchor - 100 + 220 + offsetOf(i); });
    EXPECT_FALSE(SC::verify(sig, far, 10, anchor - 100).fix);
}

TEST(ContentSig, VerifyAcceptsALargeMoveWithManyVoters)
{
    const ContentSig sig = rowSig(range(-100, 41, 5)); // 41 entries, -100 … 100
    FrameBuilder b(1, 1000);
    for (int i = 0; i < 41; ++i) {
        b.row(0, 700 + sig.off[static_cast<std::size_t>(i)], cell(i));
    }
    ContentIndex index(b.frame());
    EXPECT_EQ(SC::verify(sig, index, 10, 300).fix, (SC::Move{0, 400}));
}

TEST(ContentSig, DebugVotesListsTheStrongestDisplacements)
{
    const ContentSig sig = rowSig({-20, -10, 0, 10, 20, 30});
    FrameBuilder b(1, 200);
    for (int i = 0; i < 4; ++i) {
        b.row(0, 100 + 7 + sig.off[static_cast<std::size_t>(i)], cell(i)); // k = 7
    }
    b.row(0, 100 + 20, cell(4));     // k = 0
    b.row(0, 100 + 30 - 3, cell(5)); // k = -3
    ContentIndex index(b.frame());
    EXPECT_EQ(SC::debugVotes(sig, index, 10, 100),
              "of 6: 7:4 (-20..10) 0:1 (20..20) -3:1 (30..30)");

    ContentIndex empty(FrameBuilder(1, 200).frame());
    EXPECT_EQ(SC::debugVotes(sig, empty, 10, 100), "of 6: ");
}
