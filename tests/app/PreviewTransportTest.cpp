// The editor's playback of an edit on a player the test controls: its time, rate and seeks are
// plain values, seeks finish when the test says so, and the clock check runs on a manual clock.

#include "Editor/PreviewTransport.h"
#include "Platform/Runtime/Clock.h"

#include <gtest/gtest.h>

#include <QObject>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zevrin {
namespace {

// Tests PreviewTransport on a player that only records what it is told and keeps the callbacks of
// seeks and redraws until a test runs them. TransportRig connects the two with hooks that act as
// the editor would, so a seek asked for by the transport comes back through its own seek(). Tests
// pass playback times straight to step(), while togglePlay() starts from the player's own time. A
// seek moves that time at once but counts as unfinished until finishSeek(), which is how the tests
// create overlapping seeks.
class ScriptedPlayer final : public PlaybackControl
{
public:
    struct Seek
    {
        double t = 0;
        Tolerance tolerance;
        // Empty once the completion has run, which is how finishSeek() recognises the seeks still
        // open.
        std::function<void(bool)> done;
    };

    void play() override
    {
        playing = true;
        ++plays;
    }
    void pause() override { playing = false; }
    bool isPlaying() const override { return playing; }
    void setRate(double value) override
    {
        rateValue = value;
        // Only calls are recorded. Tests that assign rateValue directly leave no entry, so the
        // list shows just what the transport did.
        rates.push_back(value);
    }
    double rate() const override { return rateValue; }
    double currentTime() const override { return time; }
    void seek(double seconds, Tolerance tolerance, std::function<void(bool)> done) override
    {
        time = seconds;
        seeks.push_back({seconds, tolerance, std::move(done)});
    }
    void useHostClock() override { ++hostClocks; }
    void redraw(std::function<void()> done) override { redraws.push_back(std::move(done)); }

    // Finishes the oldest seek that still waits for its completion.
    void finishSeek()
    {
        for (Seek& s : seeks)
            if (s.done) {
                // The callback is moved out before it runs because it may start another seek, and
                // that push_back can move the vector's elements. Returning straight away matters
                // for the same reason: the loop's iterators may no longer be valid.
                std::exchange(s.done, {})(true);
                return;
            }
    }

    bool playing = false;
    double rateValue = 1;
    double time = 0;
    int plays = 0;
    int hostClocks = 0;
    std::vector<double> rates;
    std::vector<Seek> seeks;
    std::vector<std::function<void()>> redraws;
};

// A transport over the scripted player whose hooks behave like the editor's: pausing pauses the
// player, seeking goes through the transport's own exact seek.
struct TransportRig
{
    // The hooks capture this, so a rig must stay where it was built and not be copied or moved.
    // The seek hook uses the transport, which exists only after emplace(), so it must not run any
    // earlier.
    TransportRig()
    {
        PreviewTransport::Hooks hooks;
        hooks.pause = [this] {
            ++pauses;
            player.pause();
        };
        hooks.seek = [this](double t) {
            editorSeeks.push_back(t);
            transport->seek(t, range.duration);
        };
        hooks.started = [this] { ++starts; };
        hooks.console = [this](const std::string& line) { console.push_back(line); };
        transport.emplace(clock, &context, std::move(hooks));
        transport->setPlayer(&player);
    }

    ScriptedPlayer player;
    ManualClock clock;
    QObject context;
    // Declared after the player, the clock and the context it is given, so it is destroyed before
    // them.
    std::optional<PreviewTransport> transport;
    TrimRange range{10};
    // 0–2 at 1, 2–4 at 2, 4–6 cut, 6–10 at 1.
    ClipList clips{10, {2, 4, 6}, {1, 2, 0, 1}};
    int pauses = 0;
    int starts = 0;
    std::vector<double> editorSeeks;
    std::vector<std::string> console;
};

TEST(PreviewTransport, PlayingFollowsTheClipSpeedsAndJumpsOverTheCut)
{
    TransportRig rig;
    // Set directly instead of through togglePlay(), so the first step meets a player already
    // running at rate 1.
    rig.player.playing = true;
    struct Case
    {
        double t;
        double rate;
        std::optional<double> jump;
    };
    // The rows share one rig and depend on their order. At 4.2, inside the cut, the player jumps
    // to 6 but keeps rate 2 from the clip before; only the step at 6.5 sets it back to 1.
    for (const Case c : {Case{1.0, 1, {}}, Case{2.5, 2, {}}, Case{3.99, 2, {}}, Case{4.2, 2, 6.0},
                         Case{6.5, 1, {}}}) {
        SCOPED_TRACE(c.t);
        rig.player.seeks.clear();
        ASSERT_TRUE(rig.transport->step(c.t, rig.range, rig.clips));
        if (c.jump) {
            ASSERT_EQ(rig.player.seeks.size(), 1u);
            EXPECT_DOUBLE_EQ(rig.player.seeks[0].t, *c.jump);
            EXPECT_EQ(rig.player.seeks[0].tolerance.before, 0);
        } else {
            EXPECT_TRUE(rig.player.seeks.empty());
        }
        EXPECT_DOUBLE_EQ(rig.player.rate(), c.rate);
        EXPECT_TRUE(rig.player.playing);
    }
    // The rate changes only on entering and leaving the sped clip.
    EXPECT_EQ(rig.player.rates, (std::vector<double>{2, 1}));
}

TEST(PreviewTransport, TheEndOfTheRangeOrACutToItParksThePlayheadThere)
{
    struct Case
    {
        const char* name;
        ClipList clips;
        double t;
    };
    // 8.995 is close enough to the end at 9 to count as reached. In the second row the cut runs
    // from 6 to 10, past the end of the range, so there is nothing left to jump to and the
    // playhead parks at 9, not 10.
    for (const Case& c : {Case{"range end", ClipList(10), 8.995},
                          Case{"cut to the end", ClipList(10, {6}, {1, 0}), 7}}) {
        SCOPED_TRACE(c.name);
        TransportRig rig;
        rig.range = TrimRange(10);
        rig.range.end = 9;
        rig.player.playing = true;
        rig.transport->step(c.t, rig.range, c.clips);
        EXPECT_FALSE(rig.player.playing);
        EXPECT_EQ(rig.pauses, 1);
        // Exactly one seek through the editor's hook, and it is the range's end rather than the
        // time at which playback was noticed to be over.
        EXPECT_EQ(rig.editorSeeks, (std::vector<double>{9}));
        EXPECT_DOUBLE_EQ(rig.player.time, 9);
        // The next start begins at the range's start.
        rig.transport->togglePlay(rig.range, c.clips);
        EXPECT_DOUBLE_EQ(rig.player.time, 0);
        EXPECT_TRUE(rig.player.playing);
    }
}

TEST(PreviewTransport, AnUneditedPlaybackReturnsToRateOne)
{
    // After "Play at 1x" or undoing a speed change the player kept the old rate.
    TransportRig rig;
    rig.player.playing = true;
    rig.player.rateValue = 2;
    rig.transport->step(3, rig.range, ClipList(10));
    EXPECT_DOUBLE_EQ(rig.player.rate(), 1);
    // A rate within the slack is left alone.
    rig.player.rateValue = 1.005;
    // Emptied so that any further setRate() call would show up, even one that set the same value.
    rig.player.rates.clear();
    rig.transport->step(3.1, rig.range, ClipList(10));
    EXPECT_TRUE(rig.player.rates.empty());
}

TEST(PreviewTransport, StartingPlaysFromTheRightPlaceAtTheClipSpeed)
{
    struct Case
    {
        const char* name;
        double parked;
        double from;
        double rate;
    };
    // 9.96 is so near the end at 10 that playing starts over from 0. 5 lies in the cut from 4 to 6
    // and moves on to 6. 3 is inside the clip at double speed, so it stays there and starts at
    // rate 2.
    for (const Case& c : {Case{"near the end", 9.96, 0, 1}, Case{"inside the cut", 5, 6, 1},
                          Case{"inside the sped clip", 3, 3, 2}}) {
        SCOPED_TRACE(c.name);
        TransportRig rig;
        rig.player.time = c.parked;
        // None of the cases expects 1.5, so each passes only if starting sets the rate itself.
        rig.player.rateValue = 1.5; // left over from before
        rig.transport->togglePlay(rig.range, rig.clips);
        EXPECT_TRUE(rig.player.playing);
        EXPECT_DOUBLE_EQ(rig.player.time, c.from);
        EXPECT_DOUBLE_EQ(rig.player.rate(), c.rate);
        EXPECT_EQ(rig.starts, 1);
        // Toggling again pauses through the editor's pause steps.
        rig.transport->togglePlay(rig.range, rig.clips);
        EXPECT_FALSE(rig.player.playing);
        EXPECT_EQ(rig.pauses, 1);
    }
}

TEST(PreviewTransport, ATimeThatIsNotANumberChangesNothing)
{
    TransportRig rig;
    rig.player.playing = true;
    // A valid step would correct this rate, so the empty list of rates below shows that the step
    // gave up before touching the player.
    rig.player.rateValue = 3;
    for (const double t : {std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(rig.transport->step(t, rig.range, rig.clips));
    EXPECT_TRUE(rig.player.seeks.empty());
    EXPECT_TRUE(rig.player.rates.empty());
    EXPECT_EQ(rig.pauses, 0);
}

TEST(PreviewTransport, SeeksAreClampedToTheRecordingOnTheSixHundredthGrid)
{
    TransportRig rig;
    // 1.23456 * 600 = 740.736, which rounds to 741 and lands on 1.235. Times before the start or
    // past the duration of 10 go to the nearer end.
    for (const auto& [asked, landed] :
         std::vector<std::pair<double, double>>{{-3, 0}, {12, 10}, {1.23456, 741.0 / 600}}) {
        EXPECT_DOUBLE_EQ(rig.transport->seek(asked, 10), landed);
        EXPECT_DOUBLE_EQ(rig.player.seeks.back().t, landed);
    }
}

TEST(PreviewTransport, TenScrubsDuringOneSeekCostOneMoreSeekToTheLast)
{
    TransportRig rig;
    // The first scrub goes to the player at once, and with some tolerance, because it is not asked
    // to be exact.
    rig.transport->scrubSeek(1, false);
    ASSERT_EQ(rig.player.seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(rig.player.seeks[0].tolerance.before, 0.1);
    EXPECT_FALSE(rig.transport->observes());
    // Asks for 1.1, 1.2 and so on up to 2.0, with only the last one exact. While the first seek is
    // open none of them reaches the player; each replaces the one waiting before it.
    for (int i = 1; i <= 10; ++i)
        rig.transport->scrubSeek(1 + i * 0.1, i == 10);
    EXPECT_EQ(rig.player.seeks.size(), 1u);
    // Completing the open seek sends the waiting target, so this one call leads to the second
    // entry.
    rig.player.finishSeek();
    ASSERT_EQ(rig.player.seeks.size(), 2u);
    EXPECT_DOUBLE_EQ(rig.player.seeks[1].t, 2);
    EXPECT_EQ(rig.player.seeks[1].tolerance.before, 0); // the last one was exact
    rig.player.finishSeek();
    EXPECT_EQ(rig.player.seeks.size(), 2u);
    EXPECT_FALSE(rig.transport->scrubBusy());
    EXPECT_TRUE(rig.transport->observes());
}

TEST(PreviewTransport, AnExactSeekDuringAScrubLeavesNoFollowUp)
{
    TransportRig rig;
    rig.transport->scrubSeek(1, false);
    rig.transport->scrubSeek(2, false);
    // An exact seek does not wait for the scrub in progress. It goes out as the second seek and
    // drops the waiting target 2, which would otherwise pull the playhead away from 5 once the
    // first seek completes.
    rig.transport->seek(5, 10);
    ASSERT_EQ(rig.player.seeks.size(), 2u);
    rig.player.finishSeek();
    EXPECT_EQ(rig.player.seeks.size(), 2u);
    EXPECT_DOUBLE_EQ(rig.player.time, 5);
    EXPECT_FALSE(rig.transport->scrubBusy());
}

TEST(PreviewTransport, AStuckClockSwitchesToTheHostClockOncePerStart)
{
    TransportRig rig;
    rig.player.time = 1;
    rig.transport->togglePlay(rig.range, rig.clips);
    // The check comes between 0.5 and 0.7 s after the start, so nothing may have happened yet.
    rig.clock.advance(0.5);
    EXPECT_EQ(rig.player.hostClocks, 0);
    rig.clock.advance(0.2); // the time never moved
    EXPECT_EQ(rig.player.hostClocks, 1);
    EXPECT_TRUE(rig.player.playing);
    // One play from the toggle and one more after the switch to the host clock.
    EXPECT_EQ(rig.player.plays, 2);
    EXPECT_EQ(rig.console, (std::vector<std::string>{
                               "Zevrin editor: sound clock stuck, playing on the host clock"}));
    // The check is made once per start, so a time that still stands must not cause a second
    // switch.
    rig.clock.advance(5);
    EXPECT_EQ(rig.player.hostClocks, 1);

    // A clock that moves, or playback that stopped meanwhile, is left alone.
    for (const bool stops : {false, true}) {
        // The player is running at the top of both rounds, so the first toggle pauses it and the
        // second makes a fresh start with a new check.
        rig.transport->togglePlay(rig.range, rig.clips); // pause
        rig.transport->togglePlay(rig.range, rig.clips);
        if (stops)
            rig.player.playing = false;
        else
            rig.player.time += 0.6;
        rig.clock.advance(1);
        EXPECT_EQ(rig.player.hostClocks, 1);
    }
}

TEST(PreviewTransport, RedrawsWhilePausedAreCoalesced)
{
    TransportRig rig;
    // The first request goes to the player; the other nineteen are remembered as one.
    for (int i = 0; i < 20; ++i)
        rig.transport->redrawPaused();
    ASSERT_EQ(rig.player.redraws.size(), 1u);
    // Moved out of the vector before the call, because finishing it asks for the remembered
    // redraw, and that push_back may move the elements.
    std::exchange(rig.player.redraws[0], {})();
    ASSERT_EQ(rig.player.redraws.size(), 2u);
    // Nothing was requested since the second redraw began, so finishing it starts no third and the
    // transport is idle again.
    std::exchange(rig.player.redraws[1], {})();
    EXPECT_EQ(rig.player.redraws.size(), 2u);
    EXPECT_FALSE(rig.transport->redrawing());
    // Playing shows fresh frames anyway.
    rig.player.playing = true;
    rig.transport->redrawPaused();
    EXPECT_EQ(rig.player.redraws.size(), 2u);
}

} // namespace
} // namespace zevrin
