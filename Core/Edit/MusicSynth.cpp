/*
 * Synthesises looping songs from chord tables, sine partials and a reverb. `render` looks the song
 * up by id, sizes the loop to whole bars and plays chord after chord into a `Loop`, whose notes
 * run on from the end into the start. Reverb, low-pass and normalisation follow in that order; the
 * first two go through the loop once beforehand to settle, so that its end flows into its start.
 * The chance choices come from `Steps`, seeded by the id, so the same id and rate repeat the same
 * notes.
 */
#include "Core/Edit/MusicSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

namespace zevrin::MusicSynth {

namespace {

constexpr std::size_t tableSize = 4096;
// Envelopes below this are silent: the note stops there.
constexpr double inaudible = 0.00001;
// No note stops before this (an attack starts at 0).
constexpr double shortestNote = 0.01;
constexpr double strikeAttack = 0.004;
constexpr double centreGain = 0.70710678;
constexpr double peakLevel = 0.7;
constexpr double lowPassHz = 7000;
constexpr double padCents = 5;
constexpr double heldBassAttack = 0.25;
constexpr double heldBassRelease = 1.2;
constexpr double pulseDecay = 0.22;
constexpr double skipBelow = 0.18;

// The table is built on first use and lives as long as the program, so `Loop` can hold a reference
// to it. The one extra entry lets the interpolation read j + 1 after the last step of the cycle.
const std::array<double, tableSize + 1>& sineTable()
{
    static const std::array<double, tableSize + 1> table = [] {
        std::array<double, tableSize + 1> t{};
        for (std::size_t i = 0; i <= tableSize; ++i)
            t[i] = std::sin(2 * std::numbers::pi * double(i) / double(tableSize));
        return t;
    }();
    return table;
}

double frequency(double note)
{
    // Note 69 is 440 Hz and 12 notes make an octave, so note 57 gives 220 Hz.
    return 440 * std::pow(2.0, (note - 69) / 12);
}

struct Partial
{
    double harmonic = 1;
    double amplitude = 1;
};

// One partial's oscillator: its own phase in [0, 1), from 0 at the note's start.
struct Oscillator
{
    double step = 0;
    double amplitude = 0;
    double phase = 0;

    double next(const std::array<double, tableSize + 1>& table)
    {
        const double x = phase * double(tableSize);
        const auto j = static_cast<std::size_t>(x);
        // Interpolates between neighbouring entries: position 10.25 lies a quarter of the way from
        // entry 10 to entry 11.
        const double value = table[j] + (x - double(j)) * (table[j + 1] - table[j]);
        phase += step;
        if (phase >= 1)
            phase -= 1;
        return value;
    }
};

struct Gains
{
    float left = 0;
    float right = 0;
};

// The square roots keep the sum of the squared gains at level² wherever the sound stands, so
// panning does not change its power. `pan` runs from -1 (left) to 1 (right); beyond that a root
// would be taken of a negative number.
Gains panned(double level, double pan)
{
    return {static_cast<float>(level * std::sqrt((1 - pan) / 2)),
            static_cast<float>(level * std::sqrt((1 + pan) / 2))};
}

Gains centred(double level)
{
    // The same result as `panned` with a pan of 0, where both roots are √0.5.
    const auto g = static_cast<float>(level * centreGain);
    return {g, g};
}

// Seeded by the song's id; yields draws in [0, 1).
class Steps
{
public:
    explicit Steps(std::string_view id)
    {
        std::uint64_t h = 7;
        // The cast gives the same seed whether or not char is signed on the platform; the unsigned
        // arithmetic wraps on overflow.
        for (const char c : id)
            h = h * 31 + static_cast<unsigned char>(c);
        // A state of 0 would stay 0 through every shift and xor in `draw`, so it is replaced.
        state_ = h == 0 ? 0x9E3779B97F4A7C15ULL : h;
    }
    double draw()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return double(state_ % 1000000) / 1000000;
    }

private:
    std::uint64_t state_;
};

// Plays notes into the loop's buffers, wrapping at the end.
class Loop
{
public:
    Loop(std::size_t frames, double sampleRate)
        : rate_(sampleRate), left_(frames, 0.0f), right_(frames, 0.0f), table_(sineTable())
    {
    }

    // A held note: smooth envelope, chord length `d`, at most `length` seconds.
    void held(double start, double hz, const std::vector<Partial>& partials, Gains gains,
              double attack, double release, double d, double length)
    {
        play(start, hz, partials, gains, length, [=](double t, bool& stop) {
            double g = t < attack ? t / attack : 1;
            if (t > d)
                g *= std::max(0.0, 1 - (t - d) / release);
            // This curve maps 0, 0.5 and 1 to themselves but is level at both ends, so the note
            // starts and ends without a corner.
            const double envelope = g * g * (3 - 2 * g);
            // The attack is also nearly silent at its start, so silence counts as the end only
            // once the chord length `d` is over.
            stop = t > shortestNote && t > d && envelope < inaudible;
            return envelope;
        });
    }

    // A struck note: decaying envelope, its upper partials fading faster, until it has faded.
    void struck(double start, double hz, const std::vector<Partial>& partials, Gains gains,
                double decay)
    {
        playStruck(start, hz, partials, gains, decay);
    }

    // This must be the last call on a `Loop`: it moves the buffers away, and `startSample` takes a
    // remainder by their size.
    Stereo take() { return {std::move(left_), std::move(right_)}; }

private:
    template <class Envelope>
    void play(double start, double hz, const std::vector<Partial>& partials, Gains gains,
              double length, Envelope envelope)
    {
        std::vector<Oscillator> oscillators = makeOscillators(hz, partials);
        const std::size_t n = left_.size();
        std::size_t at = startSample(start);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = double(i) / rate_;
            if (!(t < length))
                break;
            bool stop = false;
            const double e = envelope(t, stop);
            if (stop)
                break;
            double sum = 0;
            for (Oscillator& o : oscillators)
                sum += o.amplitude * o.next(table_);
            const auto value = static_cast<float>(e * sum);
            // Samples are added to what is there, so overlapping notes mix.
            left_[at] += value * gains.left;
            right_[at] += value * gains.right;
            // A note that passes the end goes on at sample 0, where it is heard when the loop
            // repeats.
            if (++at == n)
                at = 0;
        }
    }

    void playStruck(double start, double hz, const std::vector<Partial>& partials, Gains gains,
                    double decay)
    {
        std::vector<Oscillator> oscillators = makeOscillators(hz, partials);
        const std::size_t n = left_.size();
        std::size_t at = startSample(start);
        // A note never outlasts the loop, so it cannot overlap its own start.
        for (std::size_t i = 0; i < n; ++i) {
            const double t = double(i) / rate_;
            // `decay` is the time in which the envelope falls to 1/e. It drops below `inaudible`
            // after about 11.5 times that, so a decay of 0.42 rings for some 4.8 seconds.
            double envelope = std::exp(-t / decay);
            if (t < strikeAttack)
                envelope *= t / strikeAttack;
            if (t > shortestNote && envelope < inaudible)
                break;
            // Partial k fades with e^(-k t / (0.6 decay)).
            const double fade = std::exp(-t / (0.6 * decay));
            // The factor is 1 for the first partial, `fade` for the second and its square for the
            // third. The place in the list decides this, not `harmonic`, so partials must be
            // listed from the lowest up.
            double factor = 1;
            double sum = 0;
            for (Oscillator& o : oscillators) {
                sum += o.amplitude * factor * o.next(table_);
                factor *= fade;
            }
            const auto value = static_cast<float>(envelope * sum);
            left_[at] += value * gains.left;
            right_[at] += value * gains.right;
            if (++at == n)
                at = 0;
        }
    }

    std::vector<Oscillator> makeOscillators(double hz, const std::vector<Partial>& partials) const
    {
        std::vector<Oscillator> oscillators;
        // The step is the part of a cycle covered by one sample: the second partial of 220 Hz at
        // 44100 samples per second advances by 440 / 44100, about 0.01.
        for (const Partial& p : partials)
            oscillators.push_back({hz * p.harmonic / rate_, p.amplitude, 0});
        return oscillators;
    }

    std::size_t startSample(double start) const
    {
        // The remainder brings a start at or past the loop's end back to its beginning, which
        // keeps the index in range.
        return static_cast<std::size_t>(start * rate_) % left_.size();
    }

    double rate_;
    std::vector<float> left_;
    std::vector<float> right_;
    const std::array<double, tableSize + 1>& table_;
};

const std::vector<Partial> padPartials{{1, 1.0}, {2, 0.18}, {3, 0.05}};
const std::vector<Partial> struckBassPartials{{1, 1.0}, {2, 0.3}, {3, 0.06}};
const std::vector<Partial> pulsePartials{{1, 1.0}, {2, 0.1}};
const std::vector<Partial> heldBassPartials{{1, 1.0}, {2, 0.25}};

// Adds one chord to the loop: a held pad, a bass that is either held or struck, a melody and an
// optional pulse. `start` and `beat` are in seconds, and a bar has four beats. Only the melody
// draws from `steps`, so chords must be played in order for a song to come out the same.
void playChord(Loop& loop, Steps& steps, const Song& s, const Chord& chord, double start,
               double beat)
{
    const double bar = 4 * beat;
    const double d = chord.bars * bar;
    const std::size_t n = chord.notes.size();
    // The pad: every tone twice, detuned apart and spread across the stereo field.
    for (std::size_t h = 0; h < n; ++h) {
        // Five tones stand at -0.4, -0.2, 0, 0.2 and 0.4. The divisor is at least 1, so a single
        // tone does not divide by zero.
        const double spread = double(h) / double(std::max<std::size_t>(n - 1, 1)) * 0.8 - 0.4;
        for (const double cents : {-padCents, padCents}) {
            // 1200 cents are an octave, so 5 cents change the frequency by a factor of about
            // 1.003, and the two voices of a tone drift slowly against each other.
            const double hz = frequency(chord.notes[h]) * std::pow(2.0, cents / 1200);
            // The detuning also moves each voice by 0.2, which keeps the pan within -0.6 to 0.6.
            // The length includes the release, because the envelope reaches 0 only at d + release.
            loop.held(start, hz, padPartials, panned(s.padLevel, spread + cents / 25), s.padAttack,
                      s.padRelease, d, d + s.padRelease);
        }
    }
    // A song without bass hits gets one bass note held through the chord; otherwise the loop over
    // the bars strikes it.
    if (s.bassHits.empty())
        loop.held(start, frequency(chord.bass), heldBassPartials, centred(s.bassLevel),
                  heldBassAttack, heldBassRelease, d, d + heldBassRelease);
    std::vector<int> tones = chord.notes;
    // Sorted from the top, so step note 0 means the chord's highest tone and larger numbers go
    // down.
    std::sort(tones.begin(), tones.end(), std::greater<>());
    for (int b = 0; b < chord.bars; ++b) {
        const double barStart = start + b * bar;
        for (const double hit : s.bassHits)
            loop.struck(barStart + hit * beat, frequency(chord.bass), struckBassPartials,
                        centred(s.bassLevel * (hit == 0 ? 1.0 : 0.7)), s.bassDecay);
        for (std::size_t i = 0; i < s.melody.size(); ++i) {
            const MelodyStep& step = s.melody[i];
            // A negative note is a rest; it is passed over before any draw, so it does not shift
            // the chance sequence.
            if (step.note < 0)
                continue;
            // The first step of a bar is not left to chance and takes no draw here. Later steps
            // are dropped about 18 times in 100, and a step that sounds takes one more draw for
            // its pan. Changing the number or order of draws alters all the choices that follow.
            if (i > 0 && steps.draw() < skipBelow)
                continue;
            const double pan = (steps.draw() - 0.5) * 0.6;
            // A step beyond the chord's size uses its lowest tone. With 60, 64, 67, 71 and 74,
            // step note 2 picks 67 and sounds an octave higher, at 79.
            const int tone = tones[std::min(std::size_t(step.note), n - 1)] + 12;
            const double b2 = s.brightness;
            loop.struck(step.beat * beat + barStart, frequency(tone),
                        {{1, 1.0}, {2, b2}, {3, 0.35 * b2}, {4, 0.12 * b2}},
                        panned(s.melodyLevel * (i == 0 ? 1.0 : 0.8), pan), s.melodyDecay);
        }
        if (s.pulseLevel > 0)
            for (int j = 0; j < 4; ++j)
                loop.struck(barStart + j * beat, frequency(chord.bass + 24), pulsePartials,
                            centred(s.pulseLevel * (j == 0 ? 1.3 : 1.0)), pulseDecay);
    }
}

void addReverb(Stereo& loop, double sampleRate, double amount)
{
    Reverb reverb(sampleRate);
    const std::size_t n = loop.left.size();
    // The output of this pass is dropped. It leaves the end of the loop ringing in the delay
    // lines, so the second pass starts with the tail that a repeat would bring.
    for (std::size_t i = 0; i < n; ++i)
        reverb.process(loop.left[i], loop.right[i]);
    // The direct sound gives way by half of what the reverb adds: an amount of 0.32 mixes 0.84 dry
    // with 0.32 wet.
    const auto dry = static_cast<float>(1 - amount / 2);
    const auto wet = static_cast<float>(amount);
    for (std::size_t i = 0; i < n; ++i) {
        const auto [l, r] = reverb.process(loop.left[i], loop.right[i]);
        loop.left[i] = loop.left[i] * dry + l * wet;
        loop.right[i] = loop.right[i] * dry + r * wet;
    }
}

void lowPass(std::vector<float>& channel, double sampleRate)
{
    // The share of the way that y moves towards each new sample; at 44100 samples per second it is
    // about 0.63.
    const auto a = static_cast<float>(1 - std::exp(-2 * std::numbers::pi * lowPassHz / sampleRate));
    float y = 0;
    // Runs through the loop without writing, so that y begins the second pass with the value it
    // has at the loop's end and no jump is heard at the seam.
    for (const float x : channel)
        y = y + (x - y) * a;
    for (float& x : channel) {
        y = y + (x - y) * a;
        x = y;
    }
}

void normalise(Stereo& loop)
{
    float peak = 0;
    for (const auto* channel : {&loop.left, &loop.right})
        for (const float x : *channel)
            peak = std::max(peak, std::abs(x));
    // A silent loop has no peak to divide by and stays as it is.
    if (!(peak > 0))
        return;
    // One factor for both channels keeps the balance between left and right.
    const auto factor = static_cast<float>(peakLevel / double(peak));
    for (auto* channel : {&loop.left, &loop.right})
        for (float& x : *channel)
            x *= factor;
}

} // namespace

// The tables are filled by position, so a change to the order of members in `Song` or `Chord` must
// be carried into each of them. An unknown id gives nothing, which `length` and `render` pass on.
std::optional<Song> song(std::string_view id)
{
    if (id == "calm")
        return Song{70,
                    {{48, {60, 64, 67, 71, 74}, 2},
                     {45, {57, 60, 64, 67, 71}, 2},
                     {41, {53, 57, 60, 64, 67}, 2},
                     {43, {55, 59, 62, 64, 69}, 2},
                     {40, {52, 55, 59, 62, 67}, 2},
                     {45, {57, 60, 64, 67, 72}, 2},
                     {38, {50, 53, 57, 60, 64}, 2},
                     {43, {55, 60, 62, 67, 69}, 2}},
                    0.055,
                    1.4,
                    2.2,
                    0.2,
                    {},
                    0,
                    0.075,
                    1.6,
                    {{0, 0}, {1.5, 2}, {2, 1}, {3, 3}},
                    0,
                    0.32,
                    0.22};
    if (id == "bright")
        return Song{100,
                    {{38, {62, 66, 69, 74}, 1},
                     {37, {61, 64, 69, 73}, 1},
                     {35, {59, 62, 66, 71}, 1},
                     {43, {59, 62, 67, 71}, 1},
                     {38, {62, 66, 69, 74}, 1},
                     {37, {61, 64, 69, 73}, 1},
                     {40, {59, 64, 67, 71}, 1},
                     {45, {61, 64, 69, 73}, 1}},
                    0.035,
                    0.5,
                    0.9,
                    0.22,
                    {0, 2, 2.5},
                    0.55,
                    0.065,
                    0.42,
                    {{0, 0}, {0.5, 2}, {1, 1}, {1.5, 3}, {2, 0}, {2.5, 2}, {3, 1}, {3.5, 2}},
                    0,
                    0.22,
                    0.35};
    if (id == "focus")
        return Song{60,
                    {{40, {55, 59, 62, 66}, 4},
                     {36, {55, 59, 60, 64}, 4},
                     {43, {55, 59, 62, 64}, 4},
                     {38, {57, 62, 64, 66}, 4}},
                    0.06,
                    2.6,
                    3.0,
                    0.17,
                    {},
                    0,
                    0.05,
                    2.4,
                    {{0, 1}, {2.5, 3}},
                    0.022,
                    0.38,
                    0.15};
    return std::nullopt;
}

int bars(const Song& s)
{
    int sum = 0;
    for (const Chord& chord : s.chords)
        sum += chord.bars;
    // Short progressions are played twice: 8 bars become 16, while 16 stay 16.
    return sum <= 15 ? 2 * sum : sum;
}

std::optional<double> length(std::string_view id)
{
    const std::optional<Song> s = song(id);
    if (!s)
        return std::nullopt;
    // 16 bars at 60 beats a minute last 16 × 4 × 60 / 60 = 64 seconds. `render` uses the same
    // formula for its frame count, and the two must stay alike.
    return bars(*s) * 4 * 60 / s->bpm;
}

std::optional<Stereo> render(std::string_view id, double sampleRate)
{
    const std::optional<Song> s = song(id);
    if (!s || !(sampleRate > 0) || !std::isfinite(sampleRate))
        return std::nullopt;
    const int total = bars(*s);
    const double beat = 60 / s->bpm;
    const auto frames = std::llround(total * 4 * 60 / s->bpm * sampleRate);
    if (frames <= 0)
        return std::nullopt;
    Loop loop(static_cast<std::size_t>(frames), sampleRate);
    Steps steps(id);
    int p = 0;
    // p counts the bars already played and gives the chord its start. When the chords come round
    // again, `steps` carries on rather than restarting, so the melody's skips and pans are drawn
    // afresh.
    for (std::size_t k = 0; p < total && !s->chords.empty(); ++k) {
        const Chord& chord = s->chords[k % s->chords.size()];
        playChord(loop, steps, *s, chord, p * 4 * beat, beat);
        p += chord.bars;
    }
    Stereo out = loop.take();
    addReverb(out, sampleRate, s->reverb);
    lowPass(out.left, sampleRate);
    lowPass(out.right, sampleRate);
    // Normalisation comes last because reverb and low-pass both change the peak.
    normalise(out);
    return out;
}

Reverb::Reverb(double sampleRate)
{
    // The first half of each list serves the left side and the second half the right. The right
    // lengths differ from the left by 23 samples, so the two sides do not echo alike.
    constexpr std::array<int, 8> combBases{1116, 1188, 1277, 1356, 1139, 1211, 1300, 1379};
    constexpr std::array<int, 4> allPassBases{556, 441, 579, 464};
    const auto size = [&](int base) {
        // The lengths are for 44100 samples per second and scale with the rate: 1116 becomes 558
        // at 22050. At least one sample is needed, since `process` takes a remainder by the line's
        // size.
        return std::max<std::size_t>(1, static_cast<std::size_t>(sampleRate / 44100 * base));
    };
    for (std::size_t i = 0; i < combs_.size(); ++i)
        combs_[i].line.assign(size(combBases[i]), 0.0f);
    for (std::size_t i = 0; i < allPasses_.size(); ++i)
        allPasses_[i].line.assign(size(allPassBases[i]), 0.0f);
}

std::array<float, 2> Reverb::process(float left, float right)
{
    // Both sides share this mono input; the stereo width comes from the different delay lengths
    // alone.
    const float input = (left + right) * 0.5f * 0.3f;
    std::array<float, 2> out{0, 0};
    for (std::size_t c = 0; c < combs_.size(); ++c) {
        Comb& comb = combs_[c];
        // The oldest sample is read before its place is overwritten, so the line's size is the
        // delay.
        const float y = comb.line[comb.position];
        // Mixing in a quarter of the previous value softens what is fed back, so high tones die
        // away sooner. The factor 0.82 below 1 makes the echoes fade.
        comb.damping = y * 0.75f + comb.damping * 0.25f;
        comb.line[comb.position] = comb.damping * 0.82f + input;
        comb.position = (comb.position + 1) % comb.line.size();
        // Combs 0 to 3 add up on the left, 4 to 7 on the right.
        out[c / 4] += y;
    }
    for (std::size_t a = 0; a < allPasses_.size(); ++a) {
        AllPass& pass = allPasses_[a];
        // `o` refers to the side's output itself, so the second all-pass of a side works on the
        // result of the first.
        float& o = out[a / 2];
        const float b = pass.line[pass.position];
        // This must store the incoming `o` before the next line replaces it.
        pass.line[pass.position] = o + b * 0.5f;
        o = b - o;
        pass.position = (pass.position + 1) % pass.line.size();
    }
    return out;
}

} // namespace zevrin::MusicSynth
