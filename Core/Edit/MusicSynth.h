#pragma once
// The built-in background songs, computed rather than stored: each song is a short table (a
// tempo, a chord sequence, a one-bar melody pattern and a few levels) that `render` plays into a
// seamless stereo loop of 32-bit float samples.
//
// The loop is seamless because every note that runs past the end continues at the start of the
// buffers, and because the reverb and the final low-pass filter are run over the loop once
// before the pass that counts, so their state at the start is the state they have at the end.
// The melody's small random choices come from a generator seeded by the song's id, so the same
// song at the same rate always gives the same samples.
//
// Cheap enough for a background task: oscillators read a sine table with linear interpolation,
// notes stop once they have faded, buffers and reverb are 32-bit floats while oscillators and
// envelopes are computed in double precision. Pure functions: no files, no threads, no locks;
// the sine table is built once, thread-safely, on first use.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zevrin::MusicSynth {

// The built-in songs in display order.
inline constexpr std::array<std::string_view, 3> ids{"calm", "bright", "focus"};
// Changes whenever the samples of any song change, so cached renders of older versions are not
// reused.
inline constexpr int version = 1;

struct Chord
{
    int bass = 0;
    std::vector<int> notes; // at least one
    int bars = 1;
};

struct MelodyStep
{
    double beat = 0; // within the bar
    int note = 0;    // index into the chord's tones from the highest down; negative: a rest
};

struct Song
{
    double bpm = 60;
    std::vector<Chord> chords;
    double padLevel = 0;
    double padAttack = 0;
    double padRelease = 0;
    double bassLevel = 0;
    std::vector<double> bassHits; // beats of each bar; empty: a held bass
    double bassDecay = 0;
    double melodyLevel = 0;
    double melodyDecay = 0;
    std::vector<MelodyStep> melody;
    double pulseLevel = 0; // 0: no pulse
    double reverb = 0;
    double brightness = 0;
};

struct Stereo
{
    std::vector<float> left;
    std::vector<float> right;
};

std::optional<Song> song(std::string_view id);
// Bars in the loop: the chords' bars, doubled while that is 15 or fewer.
int bars(const Song& song);
// The loop's length in seconds; nothing for an id that is not built in.
std::optional<double> length(std::string_view id);
// The loop at `sampleRate` (positive and finite); nothing for an id that is not built in or a
// rate that is not usable.
std::optional<Stereo> render(std::string_view id, double sampleRate);

// A small stereo comb-and-all-pass reverberator; keeps its state between calls.
class Reverb
{
public:
    explicit Reverb(double sampleRate);
    // One pair of dry samples in, one pair of wet samples out.
    std::array<float, 2> process(float left, float right);

private:
    struct Comb
    {
        std::vector<float> line;
        std::size_t position = 0;
        float damping = 0;
    };
    struct AllPass
    {
        std::vector<float> line;
        std::size_t position = 0;
    };
    std::array<Comb, 8> combs_;
    std::array<AllPass, 4> allPasses_;
};

} // namespace zevrin::MusicSynth
