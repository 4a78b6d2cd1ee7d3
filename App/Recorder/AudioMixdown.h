#pragma once
// A recording that captured both system sound and the microphone has two sound tracks; before it
// is handed to the user it is rewritten with the video copied unchanged and one track in which
// both are mixed at full volume. The work itself is MovieMixdown's (Platform/Media); this adds
// the user-facing failure texts. Blocking: call it from a background task, never the main thread.

#include "Foundation/Failure.h"
#include "Platform/Media/MovieMixdown.h"

#include <filesystem>
#include <string>

namespace zevrin::AudioMixdown {

// Why a mix failed: no video to copy, the mix itself, or the reader's, writer's or file
// system's own words.
enum class FailureCase { noVideo, mix, system };
const char* englishText(FailureCase c);
using Failure = zevrin::Failure<FailureCase>;

// Writes the mix of `from` to `to` (which must not exist). Throws Failure; on failure nothing is
// left at `to`.
void run(const std::filesystem::path& from, const std::filesystem::path& to,
         const MovieMixdown::Progress& progress = {});

} // namespace zevrin::AudioMixdown
