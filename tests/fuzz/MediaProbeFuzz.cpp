// Probing a movie the user opens or drops. The probe reads files by name, so each input is
// written to one temporary file first (on the temporary folder, usually memory). Whatever the
// bytes, the probe answers with what the movie holds or with an error, and what it reports is
// within sense: finite, non-negative times and sizes.

#include "FuzzFile.h"
#include "Platform/Media/MediaProbe.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using zevrin::fuzz::require;

namespace {

bool sensible(double value)
{
    return std::isfinite(value) && value >= 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString movie = zevrin::fuzz::fileHolding(data, size, QStringLiteral(".mov"));
    const zevrin::MediaProbe::Result result = zevrin::MediaProbe::read(movie);
    require(result.info.has_value() != !result.error.isEmpty(), "either what it holds or why not");
    if (!result.info)
        return 0;
    require(sensible(result.info->duration), "the duration is a time");
    for (const zevrin::MediaTrack& track : result.info->tracks) {
        require(sensible(track.start) && sensible(track.duration), "a track's times are times");
        require(sensible(track.naturalSize.width) && sensible(track.naturalSize.height) &&
                    sensible(track.nominalFrameRate),
                "a track's size and rate are numbers");
    }
    return 0;
}
