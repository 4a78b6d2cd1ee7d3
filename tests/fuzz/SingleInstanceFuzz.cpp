// The message a later launch sends the running copy over the single-instance socket (the bytes
// after the frame's length): any bytes read as a request or as nothing; the paths of a request
// frame again and read back the same; only the acceptable paths are passed on.

#include "FuzzCheck.h"
#include "Shell/SingleInstance.h"

#include <cstddef>
#include <cstdint>

using zevrin::SingleInstance;
using zevrin::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray payload(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QStringList> paths = SingleInstance::decode(payload);
    if (!paths)
        return 0;
    const QByteArray frame = SingleInstance::encode(*paths);
    if (!frame.isEmpty())
        require(SingleInstance::decode(frame.mid(4)) == paths, "a request frames and reads back");
    for (const QString& path : SingleInstance::acceptedPaths(*paths))
        require(paths->contains(path) && path.endsWith(QLatin1String(".zevrin")),
                "only requested drawing files are accepted");
    return 0;
}
