// The edit played on the real player: a generated ten-second movie with sound into a sink that
// plays nothing at the host's pace, clips [0-2 at 1, 2-4 at 2, 4-6 cut, 6-10 at 1]. Positions
// are read against the clock the player runs on, so a busy machine shows up as fewer samples,
// not as wrong rates.

#include "Editor/PreviewCompositor.h"
#include "Editor/PreviewTransport.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/PreviewPlayer.h"
#include "Platform/Runtime/Clock.h"

#include "FixtureWriter.h"
#include "support/ImageGrain.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

namespace zevrin {
namespace {

struct PlaybackSample
{
    double wall = 0;
    double t = 0;
};

// The rate source time ran at over wall time within [from, to]: the median of the slopes over
// a quarter of a second each. A player waiting for a late frame holds its clock, which on a busy
// machine flattens a few of those stretches; the clip's own rate is what most of them show.
std::optional<double> rateWithin(const std::vector<PlaybackSample>& samples, double from, double to)
{
    std::vector<PlaybackSample> inside;
    for (const PlaybackSample& s : samples)
        if (s.t >= from && s.t <= to)
            inside.push_back(s);
    std::vector<double> slopes;
    std::size_t j = 0;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        j = std::max(j, i + 1);
        while (j < inside.size() && inside[j].wall - inside[i].wall < 0.25)
            ++j;
        if (j == inside.size())
            break;
        slopes.push_back((inside[j].t - inside[i].t) / (inside[j].wall - inside[i].wall));
    }
    if (slopes.size() < 3)
        return std::nullopt;
    const auto middle = slopes.begin() + static_cast<std::ptrdiff_t>(slopes.size() / 2);
    std::nth_element(slopes.begin(), middle, slopes.end());
    return *middle;
}

TEST(PreviewTransport, PlaysSpedAndCutClipsOnTheRenderThreadAtTheirRates)
{
    QTemporaryDir dir;
    const std::filesystem::path path = dir.filePath(QStringLiteral("edit.mp4")).toStdString();
    test::FixtureMovie movie;
    test::FixtureVideo video;
    video.seconds = 10;
    video.paint = [](std::uint8_t* luma, int stride, int index) {
        for (int y = 0; y < 240; ++y)
            std::fill_n(luma + y * stride, 320, std::uint8_t(index % 200 + 20));
    };
    movie.video = video;
    movie.sounds.push_back({440, 0.125, 48000, 10, 0});
    test::writeFixtureMovie(path, movie);
    const MediaProbe::Result probed = MediaProbe::read(QString::fromStdString(path.string()));
    ASSERT_TRUE(probed.info) << probed.error.toStdString();

    Clock& clock = Clock::system();
    PreviewPlayer player(
        MediaComposition::of(*probed.info),
        [&clock] { return std::make_unique<NullAudioSink>(clock); }, clock);
    const TrimRange range(10);
    const ClipList clips(10, {2, 4, 6}, {1, 2, 0, 1});
    QObject context;
    std::optional<PreviewTransport> transport;
    PreviewTransport::Hooks hooks;
    hooks.pause = [&] { player.pause(); };
    hooks.seek = [&](double t) { transport->seek(t, range.duration); };
    hooks.started = [] {};
    transport.emplace(Clock::system(), &context, std::move(hooks));
    transport->setPlayer(&player);

    std::vector<PlaybackSample> samples;
    player.addPeriodicTimeObserver(1.0 / 60, &context, [&](double t) {
        if (!player.isPlaying())
            return;
        samples.push_back({clock.now(), t});
        transport->step(t, range, clips);
    });
    transport->togglePlay(range, clips);
    const double started = clock.now();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player.isPlaying(); }, 30000));
    const double playedFor = clock.now() - started;

    // 2 s + 2 s at double speed + 4 s, the cut skipped: 7 s, and more by what starting and the
    // seek over the cut take on a busy or sanitized machine, so the wall only bounds it below.
    // That the sped clip ran at 2 and the cut was skipped is read off the player's own clock
    // below, which each sample holds against the same instant.
    EXPECT_GE(playedFor, 7 * 0.95);
    EXPECT_NEAR(player.currentTime(), 10, 1e-9);
    for (const auto& [from, to, rate] : std::vector<std::tuple<double, double, double>>{
             {0.2, 1.8, 1}, {2.2, 3.8, 2}, {6.2, 9.8, 1}}) {
        SCOPED_TRACE(from);
        const std::optional<double> measured = rateWithin(samples, from, to);
        ASSERT_TRUE(measured);
        EXPECT_NEAR(*measured, rate, rate * 0.05);
    }
    // Nothing of the cut was played past the step that found it.
    for (const PlaybackSample& s : samples)
        EXPECT_FALSE(s.t > 4.1 && s.t < 6) << s.t;
}

TEST(PreviewCompositor, TheRenderThreadBlursABoxOfThePlayersFrames)
{
    QTemporaryDir dir;
    const std::filesystem::path path = dir.filePath(QStringLiteral("grain.mp4")).toStdString();
    test::FixtureMovie movie;
    test::FixtureVideo video;
    video.paint = [](std::uint8_t* luma, int stride, int) {
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                luma[y * stride + x] = ((x / 4 + y / 4) % 2) ? 220 : 30;
    };
    movie.video = video;
    test::writeFixtureMovie(path, movie);
    const MediaProbe::Result probed = MediaProbe::read(QString::fromStdString(path.string()));
    ASSERT_TRUE(probed.info) << probed.error.toStdString();

    BlurStore store;
    CamStore cams;
    store.setValue({{0, 1, {{0.5, 0.5, 0.4, 0.4}}, BlurSegment::Style::blur}});
    auto compositor = std::make_shared<PreviewCompositor>(store, cams, nullptr);
    compositor->setEditedSize({320, 240});
    PreviewPlayer player(MediaComposition::of(*probed.info), {}, Clock::system());
    player.setCompositor(
        [compositor](const QImage& frame, double t) { return compositor->compose(frame, t); });
    QImage shown;
    player.onFrame = [&shown](const QImage& picture, double) { shown = picture; };
    bool sought = false;
    player.seek(0.5, {}, [&sought](bool) { sought = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sought && !shown.isNull(); }, 10000));
    ASSERT_EQ(shown.size(), QSize(320, 240));
    const QRect inside(180, 140, 100, 80);
    const QRect outside(20, 20, 100, 80);
    EXPECT_LT(imageGrain(shown, inside), imageGrain(shown, outside) / 10);
}

} // namespace
} // namespace zevrin
