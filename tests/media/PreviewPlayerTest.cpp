// The preview player on generated movies, with a sink that plays nothing at the host's pace.
// Tests of the clock run on a host clock they move themselves and wait for the render thread to
// have seen the new time; how fast playback runs against real time is measured in bench/.

#include "Platform/Media/PreviewPlayer.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Runtime/Dispatch.h"

#include "ReadFixtures.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace zevrin {
namespace {

MediaComposition compositionOf(const QString& path)
{
    const MediaProbe::Result result = MediaProbe::read(path);
    EXPECT_TRUE(result.info) << result.error.toStdString();
    return result.info ? MediaComposition::of(*result.info) : MediaComposition{};
}

AudioSinkFactory nullSinks(std::shared_ptr<std::atomic<int>> opened = nullptr,
                           const Clock& clock = Clock::system())
{
    return [opened, &clock]() -> std::unique_ptr<AudioSink> {
        if (opened)
            ++*opened;
        return std::make_unique<NullAudioSink>(clock);
    };
}

// A clock the test moves. Every pass of the render loop reads it, so counting the reads tells
// when the render thread has worked with the time set last.
class SteppedClock final : public Clock
{
public:
    double now() const override
    {
        ++reads_;
        const double t = manual_.now();
        if (const double step = perRead_.load(); step > 0)
            manual_.advance(step);
        return t;
    }
    std::chrono::system_clock::time_point wallTime() const override { return manual_.wallTime(); }
    bool passesByItself() const override { return false; }
    Handle after(double seconds, QObject* context, std::function<void()> work) override
    {
        return manual_.after(seconds, context, std::move(work));
    }
    void cancel(Handle handle) override { manual_.cancel(handle); }
    void advance(double seconds) { manual_.advance(seconds); }
    // From now on every look at the clock finds it moved on by `seconds`: work between two
    // looks takes that long, as decoding does on a machine that is busy.
    void passPerRead(double seconds) { perRead_ = seconds; }
    // Waits until the render thread has read the clock many times since the call: it has gone
    // round its loop with the current time more than once. A paused loop sleeps until asked for
    // something, so it is asked (for the rate it has).
    void waitForRenderPasses(PreviewPlayer& player) const
    {
        const long start = reads_.load();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                player.setRate(player.rate());
                return reads_.load() > start + 40;
            },
            10000));
    }

private:
    mutable ManualClock manual_;
    mutable std::atomic<long> reads_{0};
    std::atomic<double> perRead_{0};
};

struct Shown
{
    QImage picture;
    double t = -1;
    int count = 0;
};

void watch(PreviewPlayer& player, Shown& shown)
{
    player.onFrame = [&shown](const QImage& picture, double t) {
        shown.picture = picture;
        shown.t = t;
        ++shown.count;
    };
}

bool seekAndWait(PreviewPlayer& player, double t, PreviewPlayer::Tolerance tolerance)
{
    // Shared with the completion: one that comes after the wait gave up (the next seek
    // supersedes it) must not write into this function's finished frame.
    auto finished = std::make_shared<std::optional<bool>>();
    player.seek(t, tolerance, [finished](bool ok) { *finished = ok; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished->has_value(); }, 10000));
    return finished->value_or(false);
}

// The picture of a seek follows its completion on the event loop: waits until the picture shown
// is frame `index`.
bool showsFrame(const Shown& shown, int index)
{
    return QTest::qWaitFor([&] { return ReadFixtures::frameIndex(shown.picture) == index; }, 10000);
}

TEST(PreviewPlayer, AnExactSeekLandsOnItsFrame)
{
    PreviewPlayer player(compositionOf(ReadFixtures::indexed()), nullSinks(), Clock::system());
    Shown shown;
    watch(player, shown);
    for (const double t : {2.51, 0.2, 3.35, 1.0}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(seekAndWait(player, t, PreviewPlayer::Tolerance::exact()));
        EXPECT_DOUBLE_EQ(player.currentTime(), t);
        EXPECT_TRUE(showsFrame(shown, static_cast<int>(std::floor(t * ReadFixtures::fps + 1e-9))))
            << ReadFixtures::frameIndex(shown.picture);
    }
}

TEST(PreviewPlayer, ATolerantSeekLandsWithinTheToleranceBeforeIt)
{
    PreviewPlayer player(compositionOf(ReadFixtures::indexed()), nullSinks(), Clock::system());
    Shown shown;
    watch(player, shown);
    for (const double t : {2.5, 1.08, 3.7}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(seekAndWait(player, t, {0.1, 0}));
        const double now = player.currentTime();
        EXPECT_GE(now, t - 0.1 - 1e-9);
        EXPECT_LE(now, t + 1e-9);
        EXPECT_TRUE(showsFrame(shown, static_cast<int>(std::floor(now * ReadFixtures::fps + 1e-6))))
            << ReadFixtures::frameIndex(shown.picture);
    }
}

TEST(PreviewPlayer, TenQuickSeeksEndOnTheLastOne)
{
    PreviewPlayer player(compositionOf(ReadFixtures::indexed()), nullSinks(), Clock::system());
    Shown shown;
    watch(player, shown);
    std::vector<std::optional<bool>> finished(10);
    for (int i = 0; i < 10; ++i) {
        const double t = 0.3 + 0.35 * i;
        player.seek(t, PreviewPlayer::Tolerance::exact(),
                    [&finished, i](bool ok) { finished[static_cast<std::size_t>(i)] = ok; });
        // A pending seek reports its target at once.
        EXPECT_DOUBLE_EQ(player.currentTime(), t);
    }
    // Every seek is answered, the superseded ones as not done.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(finished.begin(), finished.end(),
                               [](const std::optional<bool>& f) { return f.has_value(); });
        },
        10000));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(finished[static_cast<std::size_t>(i)], std::optional<bool>(false)) << i;
    EXPECT_EQ(finished[9], std::optional<bool>(true));
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.3 + 0.35 * 9);
    EXPECT_TRUE(
        showsFrame(shown, static_cast<int>(std::floor((0.3 + 0.35 * 9) * ReadFixtures::fps))))
        << ReadFixtures::frameIndex(shown.picture);
}

// Media seconds per host second, over `steps` moves of `step` host seconds each.
double steppedRate(PreviewPlayer& player, SteppedClock& clock, int steps = 10, double step = 0.1)
{
    clock.waitForRenderPasses(player);
    const double t0 = player.currentTime();
    for (int i = 0; i < steps; ++i) {
        clock.advance(step);
        clock.waitForRenderPasses(player);
    }
    return (player.currentTime() - t0) / (steps * step);
}

TEST(PreviewPlayer, AtRateTwoTheClockAdvancesTwoSecondsPerSecond)
{
    // With sound (the sink's clock) and muted (the host clock).
    for (const bool muted : {false, true}) {
        SCOPED_TRACE(muted);
        SteppedClock clock;
        auto opened = std::make_shared<std::atomic<int>>(0);
        const MediaComposition composition = compositionOf(ReadFixtures::indexed());
        PreviewPlayer player(composition, nullSinks(opened, clock), clock);
        if (muted)
            player.setTrackEnabled(1, false);
        ASSERT_EQ(composition.tracks().at(1).kind, TrackKind::audio);
        Shown shown;
        watch(player, shown);
        player.setRate(2);
        player.play();
        // The sound clock trails by at most what one pass writes ahead of the sink.
        EXPECT_NEAR(steppedRate(player, clock), 2.0, 0.01);
        EXPECT_EQ(opened->load() > 0, !muted);
        // The pictures follow the clock.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return std::abs(shown.t - player.currentTime()) <= 1.0 / 30 + 1e-6; }, 10000));
        player.pause();
    }
}

// The time played before a change of rate ran at the old rate; it must not be counted again at
// the new one (the playhead jumped a second ahead at the first sped-up clip).
TEST(PreviewPlayer, ARateChangedWhilePlayingCountsFromTheChangeOn)
{
    for (const bool muted : {false, true}) {
        SCOPED_TRACE(muted);
        SteppedClock clock;
        PreviewPlayer player(compositionOf(ReadFixtures::indexed()), nullSinks(nullptr, clock),
                             clock);
        if (muted)
            player.setTrackEnabled(1, false);
        player.play();
        EXPECT_NEAR(steppedRate(player, clock), 1.0, 0.01);
        const double before = player.currentTime();
        player.setRate(2);
        clock.waitForRenderPasses(player);
        EXPECT_NEAR(player.currentTime(), before, 0.05);
        EXPECT_NEAR(steppedRate(player, clock, 5), 2.0, 0.01);
        player.pause();
    }
}

TEST(PreviewPlayer, RatesAreKeptBetweenHalfAndSixteen)
{
    SteppedClock clock;
    PreviewPlayer player(compositionOf(ReadFixtures::indexed()), nullSinks(nullptr, clock), clock);
    for (const auto& [asked, kept] : std::vector<std::pair<double, double>>{
             {0.1, 0.5}, {0.5, 0.5}, {3, 3}, {16, 16}, {40, 16}}) {
        player.setRate(asked);
        EXPECT_DOUBLE_EQ(player.rate(), kept);
    }
    player.setRate(std::nan(""));
    EXPECT_DOUBLE_EQ(player.rate(), 16);
    // At sixteen times a quarter of a host second plays the whole movie, and the picture gets to
    // its end (how fast it keeps up in real time is measured in bench/).
    Shown shown;
    watch(player, shown);
    player.play();
    clock.waitForRenderPasses(player);
    for (int i = 0; i < 5 && player.isPlaying(); ++i) {
        clock.advance(0.1);
        clock.waitForRenderPasses(player);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player.isPlaying(); }, 10000));
    EXPECT_DOUBLE_EQ(player.currentTime(), 4.0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ReadFixtures::frameIndex(shown.picture) >= 110; }, 10000));
}

TEST(PreviewPlayer, PlayingToTheEndStopsThere)
{
    PreviewPlayer player(compositionOf(ReadFixtures::indexed()), nullSinks(), Clock::system());
    Shown shown;
    watch(player, shown);
    seekAndWait(player, 3.5, PreviewPlayer::Tolerance::exact());
    player.setRate(4);
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player.isPlaying(); }, 5000));
    EXPECT_NEAR(player.currentTime(), 4.0, 0.05);
    // The last picture may still be on its way from the render thread when playing stops.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ReadFixtures::frameIndex(shown.picture) >= 115; }, 10000))
        << "last shown: " << ReadFixtures::frameIndex(shown.picture);
}

TEST(PreviewPlayer, PlayingToTheEndLeavesTheLastPictureWhenDecodingFellBehind)
{
    SteppedClock clock;
    PreviewPlayer player(compositionOf(ReadFixtures::indexed()), nullSinks(), clock);
    Shown shown;
    watch(player, shown);
    ASSERT_TRUE(seekAndWait(player, 3.0, PreviewPlayer::Tolerance::exact()));
    // Four times as fast while every few frames decoded cost a frame's time or more: playing
    // runs ahead of the decoder until the clock passes the end.
    clock.passPerRead(0.011);
    player.setRate(4);
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player.isPlaying(); }, 10000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ReadFixtures::frameIndex(shown.picture) == 119; }, 5000))
        << "last shown: " << ReadFixtures::frameIndex(shown.picture);
}

TEST(PreviewPlayer, TheCompositorRunsOnTheRenderThreadAndRedrawsThePausedFrame)
{
    PreviewPlayer player(compositionOf(ReadFixtures::indexed()), nullSinks(), Clock::system());
    Shown shown;
    watch(player, shown);
    seekAndWait(player, 1.0, PreviewPlayer::Tolerance::exact());
    std::atomic<bool> ranOnMain{false};
    std::atomic<int> colour{0};
    player.setCompositor([&](const QImage& frame, double) {
        ranOnMain = ranOnMain || Dispatch::isMainThread();
        QImage out = frame;
        QPainter(&out).fillRect(0, 0, 10, 10, colour.load() == 0 ? Qt::red : Qt::blue);
        return out;
    });
    const int before = shown.count;
    player.redraw();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count > before; }, 5000));
    EXPECT_EQ(shown.picture.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_DOUBLE_EQ(shown.t, 1.0);
    colour = 1;
    player.redraw();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return shown.picture.pixelColor(5, 5) == QColor(Qt::blue); }, 5000));
    EXPECT_FALSE(ranOnMain.load());
}

TEST(PreviewPlayer, ThePeriodicObserverReportsTheTimeOnTheMainThread)
{
    PreviewPlayer player(compositionOf(ReadFixtures::indexed()), nullSinks(), Clock::system());
    std::vector<double> times;
    QObject context;
    const int token = player.addPeriodicTimeObserver(1.0 / 60, &context, [&](double t) {
        EXPECT_TRUE(Dispatch::isMainThread());
        times.push_back(t);
    });
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !times.empty() && times.back() > 0.3; }, 5000));
    player.removeTimeObserver(token);
    const std::size_t seen = times.size();
    QTest::qWait(100);
    EXPECT_EQ(times.size(), seen);
    EXPECT_GT(seen, 15U);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
}

TEST(PreviewPlayer, ASoundOnlyCompositionPlaysOnItsSound)
{
    SteppedClock clock;
    auto opened = std::make_shared<std::atomic<int>>(0);
    PreviewPlayer player(compositionOf(ReadFixtures::audioOnly()), nullSinks(opened, clock), clock);
    player.play();
    EXPECT_NEAR(steppedRate(player, clock), 1.0, 0.01);
    EXPECT_GT(opened->load(), 0);
}

// What a capturing sink was given; written on the render thread, read by the test.
struct Heard
{
    std::vector<float> samples() const
    {
        std::lock_guard lock(mutex);
        return written;
    }
    std::size_t size() const
    {
        std::lock_guard lock(mutex);
        return written.size();
    }
    mutable std::mutex mutex;
    std::vector<float> written;
};

// Plays at the pace of a null sink and keeps what it was given.
class CapturingSink final : public AudioSink
{
public:
    explicit CapturingSink(std::shared_ptr<Heard> heard) : heard_(std::move(heard)) {}
    std::size_t writableBytes() override { return pace_.writableBytes(); }
    bool write(const void* data, std::size_t bytes) override
    {
        const auto* samples = static_cast<const float*>(data);
        {
            std::lock_guard lock(heard_->mutex);
            heard_->written.insert(heard_->written.end(), samples, samples + bytes / sizeof(float));
        }
        return pace_.write(data, bytes);
    }
    void setCorked(bool corked) override { pace_.setCorked(corked); }
    void finish() override {}
    std::optional<double> playedSeconds() override { return pace_.playedSeconds(); }
    bool healthy() override { return true; }

private:
    std::shared_ptr<Heard> heard_;
    NullAudioSink pace_{Clock::system()};
};

// Strength of one frequency in the left channel (Goertzel), relative to a full-scale sine.
double strengthOf(const std::vector<float>& stereo, double frequency)
{
    const double w = 2 * M_PI * frequency / AudioSink::sampleRate;
    double s1 = 0;
    double s2 = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < stereo.size(); i += 2, ++n) {
        const double s0 = static_cast<double>(stereo[i]) + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    return n ? 2 * std::sqrt(std::max(0.0, power)) / double(n) : 0;
}

TEST(PreviewPlayer, EveryEnabledSoundTrackIsHeardAndAMutedOneIsNot)
{
    // 440 Hz from the movie's own sound, 330 Hz from a second file.
    MediaComposition composition = compositionOf(ReadFixtures::indexed());
    const MediaComposition music = compositionOf(ReadFixtures::audioOnly());
    ASSERT_FALSE(music.tracks().empty());
    composition.insert(music.tracks().front());
    std::size_t movieSound = 0;
    while (composition.tracks()[movieSound].kind != TrackKind::audio)
        ++movieSound;

    for (const bool movieMuted : {false, true}) {
        SCOPED_TRACE(movieMuted);
        auto heard = std::make_shared<Heard>();
        PreviewPlayer player(
            composition, [heard] { return std::make_unique<CapturingSink>(heard); },
            Clock::system());
        player.setTrackEnabled(movieSound, !movieMuted);
        player.play();
        // Half a second of stereo sound.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return heard->size() > std::size_t(AudioSink::sampleRate); }, 10000));
        player.pause();
        const std::vector<float> sound = heard->samples();
        const double a440 = strengthOf(sound, 440);
        const double a330 = strengthOf(sound, 330);
        EXPECT_GT(a330, 0.05);
        if (movieMuted)
            EXPECT_LT(a440, 0.01);
        else
            EXPECT_GT(a440, 0.05);
    }
}

// Plays at the pace of `clock`, but reports its position the way a sound server may between
// its timing updates: towards the end of what it was given, the position stops short.
class LaggingEndSink final : public AudioSink
{
public:
    explicit LaggingEndSink(const Clock& clock) : pace_(clock) {}
    std::size_t writableBytes() override { return pace_.writableBytes(); }
    bool write(const void* data, std::size_t bytes) override
    {
        writtenSeconds_ += static_cast<double>(bytes) / AudioSink::bytesPerSecond;
        return pace_.write(data, bytes);
    }
    void setCorked(bool corked) override { pace_.setCorked(corked); }
    void finish() override {}
    std::optional<double> playedSeconds() override
    {
        return std::min(pace_.playedSeconds().value_or(0), writtenSeconds_ - 0.1);
    }
    bool healthy() override { return true; }

private:
    NullAudioSink pace_;
    double writtenSeconds_ = 0;
};

TEST(PreviewPlayer, WhereTheSoundEndsBeforeThePictureTheClockGoesOnWithoutAPause)
{
    // The sound lasts half a second, the picture two.
    SteppedClock clock;
    PreviewPlayer player(
        compositionOf(ReadFixtures::soundEndsEarly()),
        [&clock] { return std::make_unique<LaggingEndSink>(clock); }, clock);
    player.play();
    clock.waitForRenderPasses(player);
    const double start = player.currentTime();
    for (int step = 1; step <= 30; ++step) {
        clock.advance(0.05);
        clock.waitForRenderPasses(player);
        ASSERT_NEAR(player.currentTime() - start, step * 0.05, 1e-6) << "after step " << step;
    }
}

// A sound track that starts long after the picture: 10 minutes (a valid movie) and 10^8 s (a
// damaged one, past what the probe lets through, handed in directly). The silence before it
// plays as the clock without being held in memory; making it up front aborted the program.
TEST(PreviewPlayer, ASoundTrackFarBehindThePicturePlaysItsLeadInAsSilence)
{
    for (const double late : {600.0, 1e8}) {
        SCOPED_TRACE(late);
        const MediaComposition movie = compositionOf(ReadFixtures::indexed());
        MediaComposition composition;
        for (MediaTrack track : movie.tracks()) {
            if (track.kind == TrackKind::audio)
                track.start = late;
            composition.insert(track);
        }
        SteppedClock clock;
        auto opened = std::make_shared<std::atomic<int>>(0);
        PreviewPlayer player(composition, nullSinks(opened, clock), clock);
        player.play();
        EXPECT_NEAR(steppedRate(player, clock, 5, 0.2), 1.0, 0.01);
        EXPECT_GT(opened->load(), 0); // on the sound's clock
        player.pause();
    }
}

// A failure on the render thread (here the compositing hook throws) stops the playback and is
// reported; the program goes on and the pending seek completes, unfinished.
TEST(PreviewPlayer, AFailingRenderThreadEndsThePlaybackNotTheProgram)
{
    PreviewPlayer player(compositionOf(ReadFixtures::indexed()), nullSinks(), Clock::system());
    player.setCompositor(
        [](const QImage&, double) -> QImage { throw std::runtime_error("the hook failed"); });
    auto finished = std::make_shared<std::optional<bool>>();
    player.seek(1.0, PreviewPlayer::Tolerance::exact(), [finished](bool ok) { *finished = ok; });
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished->has_value(); }, 10000));
    EXPECT_FALSE(finished->value());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !player.isPlaying(); }, 10000));
    // Later requests are answered at once: nothing is left to carry them out.
    std::optional<bool> later;
    player.seek(2.0, PreviewPlayer::Tolerance::exact(), [&later](bool ok) { later = ok; });
    EXPECT_EQ(later, std::optional<bool>(false));
    player.play();
    EXPECT_FALSE(player.isPlaying());
}

TEST(PreviewPlayer, UnreadableTracksPlayNothingWithoutCrashingOrHanging)
{
    for (const QString& path : {ReadFixtures::truncated(), ReadFixtures::textAsMovie()}) {
        SCOPED_TRACE(path.toStdString());
        MediaTrack video;
        video.path = path;
        video.streamIndex = 0;
        video.duration = 2;
        MediaTrack sound = video;
        sound.kind = TrackKind::audio;
        sound.streamIndex = 1;
        MediaComposition composition;
        composition.insert(video);
        composition.insert(sound);
        PreviewPlayer player(composition, nullSinks(), Clock::system());
        Shown shown;
        watch(player, shown);
        EXPECT_TRUE(seekAndWait(player, 1.0, PreviewPlayer::Tolerance::exact()));
        player.play();
        // Without pictures or sound the clock still runs to the end and stops there.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !player.isPlaying(); }, 3000));
        EXPECT_EQ(shown.count, 0);
    }
}

} // namespace
} // namespace zevrin
