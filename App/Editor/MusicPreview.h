#pragma once
// The music under the editor's preview: the file decoded once into memory and played in a loop
// through a sound-server stream of its own, in step with the video. The editor calls `play` on
// every tick while the video plays, with the output time and the music's level there; the
// preview moves its position only when it is more than `seekDistance` away from that time
// (measured around the loop, so the loop's seam is no jump), and otherwise keeps playing from
// where it is, so small differences between the two clocks never make it stutter.
//
// Each stretch of playback (from a start or a seek to a pause) has its own feed thread, which
// owns the stream: it writes the looped samples, scaled by the current level, as the server
// takes them, and publishes how much has been heard. Decoding runs on a loader thread and is
// handed back to the main thread; a load that a newer one replaced is dropped there.
//
// Files longer than `maxSeconds` are previewed by their beginning only (the saved video loops
// the whole file). Main thread only, apart from the threads' own state as said above.

#include "Platform/Media/AudioSink.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zevrin {

class StoppableThread;

class MusicPreview : public QObject
{
    Q_OBJECT
public:
    static constexpr double seekDistance = 0.25;
    static constexpr double maxSeconds = 600;

    explicit MusicPreview(AudioSinkFactory sinks, QObject* parent = nullptr);
    ~MusicPreview() override;

    // Plays `url` from now on; the same file again changes nothing. A file that cannot be read
    // leaves no player.
    void load(std::optional<QString> url);
    // At output time `t` with the gain `level` (0 to 1); nothing without a player.
    void play(double t, double level);
    // Stops the sound where it is; the next `play` goes on from there or seeks.
    void pause();
    // Stops and forgets the file.
    void stop();

    const std::optional<QString>& url() const { return url_; }
    bool hasPlayer() const { return pcm_ != nullptr; }
    double duration() const;
    bool playing() const { return feeder_ != nullptr; }
    // The position in the loop, seconds.
    double currentTime() const;
    // How often the position was moved (tests).
    int seeks() const { return seeks_; }
    // Runs on the main thread when a load has ended, with or without a player (tests).
    std::function<void()> onLoaded;

private:
    struct Pcm
    {
        std::vector<std::int16_t> frames; // interleaved stereo at the sink's rate
        std::size_t count() const { return frames.size() / 2; }
    };
    // What a stretch's feed thread shares with the main thread.
    struct Stretch
    {
        std::atomic<float> gain{0};
        std::atomic<double> played{0};
    };

    void start(double at);
    void halt();
    void setCurrentTime(double at);

    AudioSinkFactory sinks_;
    std::optional<QString> url_;
    std::shared_ptr<const Pcm> pcm_;
    std::uint64_t loads_ = 0;
    std::unique_ptr<StoppableThread> loader_;
    std::unique_ptr<StoppableThread> feeder_;
    std::shared_ptr<Stretch> stretch_;
    double startedAt_ = 0; // loop position where the current stretch began
    double pausedAt_ = 0;
    float level_ = 1;
    int seeks_ = 0;
};

} // namespace zevrin
