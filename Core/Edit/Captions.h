#pragma once
// Captions of an edit: recognised words (`CaptionWord`) are grouped into captions (`Caption`,
// a timed span of one line of text kept in a PieceTrack), caption text is broken into at most
// two lines for the picture and the caption file, and the captions of a saved video are
// written as SRT text in its output time.
//
// Every character count here is a count of user-perceived characters (Graphemes.h explains
// why they are counted in this library and what the counting knows). Trimming follows two
// sets: words are trimmed of spaces and tabs, whole texts of all white space and line breaks.
//
// The SRT text is the file the save writes beside the video: cues numbered from 1 without gaps,
// times as "HH:MM:SS,mmm" whatever the user's locale, line feeds only, one empty line after
// every cue (so the text ends with one), and nothing at all without a cue.

#include "Core/Edit/PieceTrack.h"
#include "Core/Edit/TimeMap.h"
#include "Core/Json/JsonReader.h"

#include <string>
#include <string_view>
#include <vector>

namespace zevrin {

// One recognised word, possibly with punctuation attached, in source time.
struct CaptionWord
{
    std::string text;
    double start = 0;
    double end = 0;

    friend bool operator==(const CaptionWord&, const CaptionWord&) = default;
};

// One caption: shown from `start` until `end` (source time).
struct Caption
{
    double start = 0;
    double end = 0;
    std::string text;

    static constexpr double minLength = 0.3;

    friend bool operator==(const Caption&, const Caption&) = default;

    // The same times with the text's words separated by single spaces: runs of white space and
    // line breaks become one space, and none is left at the ends.
    Caption normalized() const;
};

namespace Captions {

// Characters per line; grouping stops at two lines' worth and breaking makes at most two.
inline constexpr int lineChars = 42;
// Longest span of a caption, from its first word's start to its last word's end.
inline constexpr double maxSeconds = 5;
// A silence this long between two words starts a new caption.
inline constexpr double pauseBreak = 0.7;
// Shortest time a grouped caption shows, unless the next one starts sooner.
inline constexpr double minShow = 1;

// Words in time order to captions.
std::vector<Caption> group(const std::vector<CaptionWord>& words);
// The trimmed text as one line, or as two split at the space nearest its middle when it is
// longer than `max` characters and has a space; no line for blank text.
std::vector<std::string> lines(std::string_view text, int max);
// "HH:MM:SS,mmm" of max(t, 0), rounded to the millisecond; hours may have more digits. A time
// that is not a number reads as 0, and times are capped at 10^12 seconds.
std::string srtTime(double t);
// The SRT text of the captions moved into the output time of `map`; cues shorter than 0.05
// seconds there (a caption wholly cut out) are left out and take no number.
std::string srt(const std::vector<Caption>& captions, const TimeMap& map);
// The same for a plain kept range from … to: captions cut to it and written minus `from`.
std::string srt(const std::vector<Caption>& captions, double from, double to);

} // namespace Captions

// JSON forms: keys equal to the field names, every key required.
template <class Json> void to_json(Json& j, const CaptionWord& w)
{
    j = Json::object();
    j["text"] = w.text;
    j["start"] = writableNumber(w.start, "start");
    j["end"] = writableNumber(w.end, "end");
}

template <class Json> void from_json(const Json& j, CaptionWord& w)
{
    const BasicJsonReader<Json> r(j);
    w = CaptionWord{r.member("text").string(), r.member("start").number(),
                    r.member("end").number()};
}

template <class Json> void to_json(Json& j, const Caption& c)
{
    j = Json::object();
    j["start"] = writableNumber(c.start, "start");
    j["end"] = writableNumber(c.end, "end");
    j["text"] = c.text;
}

template <class Json> void from_json(const Json& j, Caption& c)
{
    const BasicJsonReader<Json> r(j);
    c = Caption{r.member("start").number(), r.member("end").number(), r.member("text").string()};
}

} // namespace zevrin
