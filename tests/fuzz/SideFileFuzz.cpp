// The recording's JSON files, one program per type (ZEVRIN_FUZZ_SIDE_FILE names it): the event
// log, the pointer and camera tracks and the camera look. Any text reads as a file or as nothing;
// a file read writes out again, and what it writes reads back to the same text. The tracks are
// also asked where things are, as the editor asks them for every frame: a track read from a file
// may have columns of different lengths or name pictures it lacks.

#include "Core/Edit/RecEvents.h"
#include "Core/Recording/CameraLook.h"
#include "Core/Recording/CameraTrack.h"
#include "Core/Recording/PointerTrack.h"
#include "FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

using Document = zevrin::ZEVRIN_FUZZ_SIDE_FILE;
using zevrin::fuzz::require;

namespace {

constexpr double askedTimes[] = {-1, 0, 0.05, 0.5, 1, 2.5, 10, 1e9};

// A template, so that each program compiles only its own type's branch.
template <class Read> void ask(const Read& document)
{
    if constexpr (std::is_same_v<Read, zevrin::PointerTrack>) {
        for (const double time : askedTimes) {
            (void)document.at(time, zevrin::PointerTrack::Smoothing::off);
            (void)document.at(time, zevrin::PointerTrack::Smoothing::on);
        }
        (void)document.cut(0.05, 2.5);
    } else if constexpr (std::is_same_v<Read, zevrin::CameraTrack>) {
        for (const double time : askedTimes)
            (void)document.place(time);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto document = Document::decode(text);
    if (!document)
        return 0;
    ask(*document);
    const auto written = document->encoded();
    require(written.has_value(), "a file that was read writes out again");
    const auto reread = Document::decode(*written);
    require(reread.has_value(), "what was written reads back");
    require(reread->encoded() == written, "what was written reads back to the same text");
    return 0;
}
