// PLACEHOLDER so that the engine links in this branch: the sound-server record stream is built
// on another branch, whose file replaces this one when the two meet.
#include "Platform/Audio/PulseCapture.h"

namespace zevrin {

std::unique_ptr<PulseCapture> PulseCapture::open(Source, const std::string&, OnSamples, OnFailed,
                                                 double, std::string* error)
{
    if (error)
        *error = "not built yet";
    return nullptr;
}

} // namespace zevrin
