// The preview player's sound clock on the test desktop's sound server (a null sink).

#include "Platform/Audio/PulseAudioSink.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Media/PreviewPlayer.h"

#include "../media/FixtureWriter.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace zevrin {
namespace {

// The sound server's sink, passed through; it keeps what it last told the player had been heard,
// so that the player's clock can be held against the sound itself rather than against the wall:
// on a slow machine (a sanitizer build) the player may not feed sound twice as fast as it plays.
class HeardSink final : public AudioSink
{
public:
    HeardSink(std::unique_ptr<AudioSink> sink, std::shared_ptr<std::atomic<double>> heard)
        : sink_(std::move(sink)), heard_(std::move(heard))
    {
    }
    std::size_t writableBytes() override { return sink_->writableBytes(); }
    bool write(const void* data, std::size_t bytes) override { return sink_->write(data, bytes); }
    void setCorked(bool corked) override { sink_->setCorked(corked); }
    void finish() override { sink_->finish(); }
    std::optional<double> playedSeconds() override
    {
        const std::optional<double> played = sink_->playedSeconds();
        if (played)
            heard_->store(*played);
        return played;
    }
    bool healthy() override { return sink_->healthy(); }

private:
    std::unique_ptr<AudioSink> sink_;
    std::shared_ptr<std::atomic<double>> heard_;
};

QString soundMovie(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("sound.mp4");
    test::FixtureMovie movie;
    movie.video = test::FixtureVideo{};
    movie.video->seconds = 12;
    movie.video->paint = [](std::uint8_t* luma, int stride, int index) {
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                luma[y * stride + x] = static_cast<std::uint8_t>((x + y + index) & 0xff);
    };
    test::FixtureSound sound;
    sound.seconds = 12;
    movie.sounds = {sound};
    test::writeFixtureMovie(path.toStdString(), movie);
    return path;
}

TEST(PreviewPlayer, AtRateTwoTheSoundClockOfANullSinkAdvancesTwoSecondsPerSecond)
{
    QTemporaryDir dir;
    const auto info = MediaProbe::read(soundMovie(dir)).info;
    ASSERT_TRUE(info);
    auto opened = std::make_shared<std::atomic<int>>(0);
    auto heard = std::make_shared<std::atomic<double>>(0);
    PreviewPlayer player(
        MediaComposition::of(*info),
        [opened, heard]() -> std::unique_ptr<AudioSink> {
            auto sink = openPulseAudioSink();
            if (!sink)
                return nullptr;
            ++*opened;
            return std::make_unique<HeardSink>(std::move(sink), heard);
        },
        Clock::system());
    player.setRate(2);
    player.play();
    // The null sink reports its (long) latency: the clock starts once the first sound is heard.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.currentTime() > 0.2; }, 5000));
    EXPECT_GT(opened->load(), 0);
    const double t0 = player.currentTime();
    const double heard0 = heard->load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard->load() - heard0 >= 2; }, 30000));
    const double rate = (player.currentTime() - t0) / (heard->load() - heard0);
    // Both ends are read a moment apart from the player's last look at the sink; rates one and
    // four stay far outside.
    EXPECT_NEAR(rate, 2.0, 0.25);
    player.pause();
}

} // namespace
} // namespace zevrin
