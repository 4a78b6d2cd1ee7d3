/*
 * Builds captions from timed words and writes them as numbered subtitle cues. group collects words
 * until a pause, a length limit or a sentence end closes the caption, then lengthens short ones.
 * Both srt overloads only map caption times to output times; the shared cues template filters,
 * numbers and formats them through srtTime and lines. Text is measured and cut at the boundaries
 * Graphemes reports, so a split never lands inside a character of several bytes.
 */
#include "Core/Edit/Captions.h"

#include "Core/Text/Graphemes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

namespace zevrin {

namespace {

// Characters of the grouping limit: two full lines.
constexpr std::size_t groupChars = 2 * Captions::lineChars;
// A caption closes after a sentence end only once it has this many characters.
constexpr std::size_t sentenceChars = 20;
// Shorter cues are left out of the SRT text.
constexpr double shortestCue = 0.05;
// srtTime() shows no later time than this many seconds.
constexpr double latestSrtSeconds = 1e12;

// The last entry takes several bytes in UTF-8, which is why endsSentence compares whole characters
// and not single bytes.
constexpr std::array<std::string_view, 4> sentenceEnds{".", "?", "!", "\u0964"};

// The boundary list holds one entry more than there are characters, the last being the end of the
// text, so i must stay below starts.size() - 1.
std::string_view character(std::string_view text, const std::vector<std::size_t>& starts,
                           std::size_t i)
{
    return text.substr(starts[i], starts[i + 1] - starts[i]);
}

bool endsSentence(std::string_view text)
{
    const auto starts = Graphemes::boundaries(text);
    // Fewer than two boundaries means there is no character to look at.
    if (starts.size() < 2)
        return false;
    const std::string_view last = character(text, starts, starts.size() - 2);
    return std::find(sentenceEnds.begin(), sentenceEnds.end(), last) != sentenceEnds.end();
}

std::string_view wordText(std::string_view text)
{
    return Graphemes::trimmed(text, Graphemes::isSpaceOrTab);
}

// Writes at least the given number of digits: 7 with three digits gives "007", while 1234 stays
// whole. std::to_chars ignores the locale, and 24 characters hold any 64-bit value.
void appendPadded(std::string& out, std::int64_t value, int digits)
{
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    const auto written = static_cast<int>(result.ptr - buffer.data());
    if (written < digits)
        out.append(static_cast<std::size_t>(digits - written), '0');
    out.append(buffer.data(), result.ptr);
}

// The cues of the captions with times given by `place` (caption to output start and end).
template <class Place> std::string cues(const std::vector<Caption>& captions, Place place)
{
    std::string text;
    int number = 0;
    for (const Caption& caption : captions) {
        const auto [s, e] = place(caption);
        // Written as a negation so that a length that is not a number is skipped too. Skipping
        // comes before the count, which keeps the cue numbers without gaps.
        if (!(e - s >= shortestCue))
            continue;
        ++number;
        appendPadded(text, number, 1);
        text += '\n';
        text += Captions::srtTime(s);
        text += " --> ";
        text += Captions::srtTime(e);
        text += '\n';
        const auto broken = Captions::lines(caption.text, Captions::lineChars);
        for (std::size_t i = 0; i < broken.size(); ++i) {
            if (i > 0)
                text += '\n';
            text += broken[i];
        }
        text += "\n\n";
    }
    return text;
}

} // namespace

Caption Caption::normalized() const
{
    std::string words;
    std::size_t wordStart = 0;
    const auto flush = [&](std::size_t wordEnd) {
        // Neighbouring white space gives an empty word here. Ignoring it is what collapses runs
        // and keeps the ends free of spaces.
        if (wordEnd > wordStart) {
            if (!words.empty())
                words += ' ';
            words.append(text, wordStart, wordEnd - wordStart);
        }
    };
    for (std::size_t i = 0; i < text.size();) {
        const Graphemes::Scalar s = Graphemes::decode(text, i);
        if (Graphemes::isWhiteSpace(s.value)) {
            flush(i);
            wordStart = s.end;
        }
        i = s.end;
    }
    // The last word has no white space after it to trigger the flush.
    flush(text.size());
    return {start, end, std::move(words)};
}

namespace Captions {

std::vector<Caption> group(const std::vector<CaptionWord>& words)
{
    std::vector<Caption> captions;
    // Points into the caller's words, which stay unchanged during the call.
    std::vector<const CaptionWord*> current;
    // The current words' texts, untrimmed, joined with single spaces.
    std::string joined;
    const auto close = [&] {
        std::string text;
        for (const CaptionWord* word : current) {
            const std::string_view piece = wordText(word->text);
            if (piece.empty())
                continue;
            if (!text.empty())
                text += ' ';
            text += piece;
        }
        if (!text.empty())
            captions.push_back({current.front()->start, current.back()->end, std::move(text)});
        current.clear();
        joined.clear();
    };

    for (const CaptionWord& word : words) {
        // Blank words are dropped before the checks, so they neither fill a pause nor extend a
        // caption.
        if (wordText(word.text).empty())
            continue;
        // The limits are tested before the new word is added, so the word that breaks one opens
        // the next caption. A single word over a limit still gets a caption of its own.
        if (!current.empty()) {
            const std::size_t c = Graphemes::count(joined);
            const bool pause = word.start - current.back()->end >= pauseBreak;
            // The 1 is the joining space: 80 characters plus a word of 4 make 85, over the limit
            // of 84.
            const bool full = c + 1 + Graphemes::count(word.text) > groupChars;
            const bool tooLong = word.end - current.front()->start > maxSeconds;
            const bool sentence = c >= sentenceChars && endsSentence(current.back()->text);
            if (pause || full || tooLong || sentence)
                close();
        }
        if (!current.empty())
            joined += ' ';
        joined += word.text;
        current.push_back(&word);
    }
    if (!current.empty())
        close();

    // Short captions stay up for minShow, but never into the next one and never shorter.
    for (std::size_t i = 0; i < captions.size(); ++i) {
        Caption& caption = captions[i];
        if (caption.end - caption.start < minShow) {
            double until = caption.start + minShow;
            if (i + 1 < captions.size())
                until = std::min(until, captions[i + 1].start);
            // A caption from 2.0 to 2.4 is extended to 3.0, or to 2.7 if the next starts there. If
            // the next starts at 2.3, the outer max keeps the end at 2.4.
            caption.end = std::max(caption.end, until);
        }
    }
    return captions;
}

std::vector<std::string> lines(std::string_view text, int max)
{
    const std::string_view trimmed = Graphemes::trimmed(text, Graphemes::isWhiteSpace);
    if (trimmed.empty())
        return {};
    const auto starts = Graphemes::boundaries(trimmed);
    const std::size_t n = starts.size() - 1;
    // A negative max is read as 0, since the cast to an unsigned type would turn it into a huge
    // limit.
    if (n <= static_cast<std::size_t>(std::max(max, 0)))
        return {std::string(trimmed)};
    // The space nearest the middle; the earlier of two equally near ones.
    const std::size_t middle = n / 2;
    std::optional<std::size_t> best;
    std::size_t bestDistance = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The text is already trimmed, so a space found here has characters on both sides and
        // neither line comes out empty.
        if (character(trimmed, starts, i) != " ")
            continue;
        const std::size_t distance = i > middle ? i - middle : middle - i;
        // With "aaa bbbb cc" the middle is 5; the space at 3 is nearer than the one at 8, giving
        // "aaa" and "bbbb cc".
        if (!best || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    // Text without a space stays on one line even when it is longer than max.
    if (!best)
        return {std::string(trimmed)};
    return {std::string(trimmed.substr(0, starts[*best])),
            std::string(trimmed.substr(starts[*best + 1]))};
}

std::string srtTime(double t)
{
    // The comparison is false for a value that is not a number, which therefore becomes 0. The cap
    // keeps the milliseconds within 64 bits.
    const double seconds = t > 0 ? std::min(t, latestSrtSeconds) : 0;
    // Rounding happens once, before the fields are split, so it carries over: 59.9996 becomes
    // 60000 ms and reads 00:01:00,000.
    const auto ms = static_cast<std::int64_t>(std::round(seconds * 1000));
    std::string text;
    appendPadded(text, ms / 3600000, 2);
    text += ':';
    appendPadded(text, ms / 60000 % 60, 2);
    text += ':';
    appendPadded(text, ms / 1000 % 60, 2);
    text += ',';
    appendPadded(text, ms % 1000, 3);
    return text;
}

std::string srt(const std::vector<Caption>& captions, const TimeMap& map)
{
    return cues(captions, [&map](const Caption& c) {
        return std::pair{map.outputClamped(c.start), map.outputClamped(c.end)};
    });
}

std::string srt(const std::vector<Caption>& captions, double from, double to)
{
    return cues(captions, [from, to](const Caption& c) {
        // For a range of 10 to 20, a caption from 8 to 12 is written as 0 to 2. One from 5 to 8
        // gets the end -2, a negative length that cues drops.
        return std::pair{std::max(c.start, from) - from, std::min(c.end, to) - from};
    });
}

} // namespace Captions

} // namespace zevrin
