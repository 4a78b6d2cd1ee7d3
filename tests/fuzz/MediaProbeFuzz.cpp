// Probing a movie the user opens or drops. The probe reads files by name, so each input is
// written to one temporary file first (on the temporary folder, usually memory). Whatever the
// bytes, the probe answers with what the movie holds or with an error, and what it reports is
// within sense: finite, non-negative times and sizes.

#include "FuzzCheck.h"
#include "Platform/Media/MediaProbe.h"

#include <QDir>
#include <QTemporaryFile>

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
    // Removed again when the program ends.
    static QTemporaryFile file(QDir::tempPath() + QStringLiteral("/zevrin-fuzz-XXXXXX.mov"));
    require(file.isOpen() || file.open(), "a temporary file for the movie");
    require(file.resize(0) && file.seek(0) &&
                file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
                    static_cast<qint64>(size) &&
                file.flush(),
            "the movie is written to the temporary file");

    const zevrin::MediaProbe::Result result = zevrin::MediaProbe::read(file.fileName());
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
