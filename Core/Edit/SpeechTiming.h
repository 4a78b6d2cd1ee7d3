#pragma once
// What the speech engine's answer needs before it becomes captions, and how long audio is cut
// up for it.
//
// A recogniser's word times come from its own frame alignment, which tends to start a long word
// too early: the silence or breath before it is swallowed into the word. `tightened` moves the
// start of every word longer than `tightenAbove` to where its sound really begins (`onset`),
// measured on 10 ms windows of the samples; short words are left alone, their alignment is
// good enough and a window or two of error would show.
//
// Long audio is decoded in pieces (`segments`) cut inside pauses, so that no word is cut in
// two and the engine never holds more than `maxSegmentSeconds` of search state. Stretches with
// no sound at all are left out: they cost decoding time and can only yield noise words.
//
// The engine's answer also carries tokens that are no words: sentence marks ("<s>", "</s>"),
// silence ("<sil>"), fillers ("[NOISE]", "++BREATH++") and alternative pronunciations marked
// "(2)". `spokenWord` answers the word a token stands for, if any.
//
// Samples are 16-bit mono; every time is in seconds from the first sample.

#include "Core/Edit/Captions.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zevrin::SpeechTiming {

// Words at most this long keep their start.
inline constexpr double tightenAbove = 0.3;
// A moved start stays at least this far before the word's end.
inline constexpr double keepBeforeEnd = 0.1;
// Audio pieces are at most this long, and cut only after half of it.
inline constexpr double maxSegmentSeconds = 20;

// Where the sound between `from` and `to` begins: the first 10 ms window at least a fifth of
// the loudest one, walked back over the rising windows before it. None when the stretch is
// empty or never louder than 0.01 of full scale.
std::optional<double> onset(std::span<const std::int16_t> samples, int rate, double from,
                            double to);

// The words with the start of every long word moved to its onset: never earlier, and never
// later than `keepBeforeEnd` before its end. Ends never change.
std::vector<CaptionWord> tightened(std::vector<CaptionWord> words,
                                   std::span<const std::int16_t> samples, int rate);

// A piece of the samples: `count` samples from `first`.
struct Segment
{
    std::size_t first = 0;
    std::size_t count = 0;
    friend bool operator==(const Segment&, const Segment&) = default;
};

// The samples in pieces of at most `maxSeconds`, each cut in the middle of the longest pause
// of its second half (at its quietest window when there is none), in order, without the
// stretches that hold no sound at all.
std::vector<Segment> segments(std::span<const std::int16_t> samples, int rate,
                              double maxSeconds = maxSegmentSeconds);

// The word a recogniser token stands for: none for marks and fillers, the word without its
// pronunciation number otherwise.
std::optional<std::string> spokenWord(std::string_view token);

} // namespace zevrin::SpeechTiming
