// The edit's values in their JSON forms, one program per kind (ZEVRIN_FUZZ_EDIT_VALUE names
// it): the save options, the music and the video look the editor keeps in the settings, the
// clips' speed spans and the captions. Any text reads as a value or as nothing; a value read
// writes out again, and what it writes reads back as the same value and the same text.
//
// What is read is then used as the editor uses it: speed spans become a clip list that stays
// sound through splits, joins and speed changes, and caption words are grouped, broken into
// lines and written as SRT.

#include "Core/Edit/Captions.h"
#include "Core/Edit/ClipList.h"
#include "Core/Edit/ExportOptions.h"
#include "Core/Edit/MusicLook.h"
#include "Core/Edit/VideoLook.h"
#include "Core/Json/JsonReader.h"
#include "FuzzCheck.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

using namespace zevrin;
using zevrin::fuzz::require;

namespace {

// The kinds of value, by their programs' names.
namespace kind {
using zevrin::ExportOptions;
using zevrin::MusicLook;
using zevrin::VideoLook;
struct Clips
{
};
struct Captions
{
};
} // namespace kind

using Kind = kind::ZEVRIN_FUZZ_EDIT_VALUE;

// Each program uses the reader of its own kind only.

// The save options always write; the looks may not.
[[maybe_unused]] std::optional<std::string> written(std::optional<std::string> text)
{
    return text;
}

// The looks and options: their own reader and writer.
template <class Look> void readLook(std::string_view text)
{
    const std::optional<Look> look = Look::decode(text);
    if (!look)
        return;
    const std::optional<std::string> json = written(look->encoded());
    require(json.has_value(), "a value that was read writes out again");
    const std::optional<Look> reread = Look::decode(*json);
    require(reread.has_value(), "what was written reads back");
    require(*reread == *look, "what was written reads back as the same value");
    require(written(reread->encoded()) == json, "what was written reads back to the same text");
}

// A list of values in the generic JSON form; none when the text does not hold one.
template <class Value> std::optional<std::vector<Value>> readList(std::string_view text)
{
    try {
        return JsonReader::parse(text).get<std::vector<Value>>();
    } catch (const JsonError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

template <class Value> void requireRoundTrip(const std::vector<Value>& values)
{
    const std::string json = nlohmann::json(values).dump();
    const std::optional<std::vector<Value>> reread = readList<Value>(json);
    require(reread.has_value(), "what was written reads back");
    require(*reread == values, "what was written reads back as the same values");
}

void requireSound(const ClipList& clips)
{
    const std::string broken = clips.checkInvariants();
    if (!broken.empty())
        std::fprintf(stderr, "fuzz: %s\n", broken.c_str());
    require(broken.empty(), "a clip list stays sound");
}

[[maybe_unused]] void readClips(std::string_view text)
{
    const auto segments = readList<SpeedSegment>(text);
    if (!segments)
        return;
    requireRoundTrip(*segments);

    // The spans as a clip list: their ends the length, their starts the split points.
    double duration = 0;
    std::vector<double> points;
    std::vector<double> speeds;
    for (const SpeedSegment& segment : *segments) {
        (void)segment.normalized();
        duration = std::max(duration, segment.end);
        points.push_back(segment.start);
        speeds.push_back(segment.speed);
    }
    ClipList clips(duration, points, speeds);
    requireSound(clips);
    (void)clips.segments();
    (void)clips.camHiddenRanges();
    for (const SpeedSegment& segment : *segments) {
        clips.split(segment.end);
        requireSound(clips);
        const std::size_t at = clips.clip(segment.start);
        clips.setSpeed(at, segment.speed);
        clips.setCamHidden(at, segment.speed > 2);
        (void)clips.bounds(at);
        requireSound(clips);
        if (at + 1 < clips.count())
            clips.join(at);
        requireSound(clips);
    }
}

[[maybe_unused]] void readCaptions(std::string_view text)
{
    // Words and captions share their keys, so one text may read as either.
    if (const auto words = readList<CaptionWord>(text)) {
        requireRoundTrip(*words);
        const std::vector<Caption> grouped = zevrin::Captions::group(*words);
        (void)zevrin::Captions::srt(grouped, 0, 1e6);
    }
    const auto captions = readList<Caption>(text);
    if (!captions)
        return;
    requireRoundTrip(*captions);
    for (const Caption& caption : *captions) {
        (void)caption.normalized();
        const auto lines = zevrin::Captions::lines(caption.text, zevrin::Captions::lineChars);
        require(lines.size() <= 2, "a caption shows at most two lines");
        (void)zevrin::Captions::srtTime(caption.start);
    }
    const std::string srt = zevrin::Captions::srt(*captions, 0, 1e6);
    require(srt.empty() || srt.ends_with("\n\n"), "every cue ends with an empty line");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if constexpr (std::is_same_v<Kind, kind::Clips>)
        readClips(text);
    else if constexpr (std::is_same_v<Kind, kind::Captions>)
        readCaptions(text);
    else
        readLook<Kind>(text);
    return 0;
}
