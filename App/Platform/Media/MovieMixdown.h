#pragma once
// Rewrites a finished recording into a new MPEG-4 file with its first video track copied packet
// for packet (orientation kept) and every audio track mixed at full volume into one AAC track
// (48 kHz stereo, 160 kbit/s). Only the sound is decoded and encoded again.
//
// The sound is mixed as it is read, so memory stays small whatever the length: a track that
// ended early, or is silent for a while, does not hold the others back.
//
// The new file is written under a hidden ".saving-<id>.mp4" name in the destination's folder
// and moved to its name only when complete and flushed to the disk, without replacing anything
// there; a crash midway
// leaves the hidden file, which the recordings-folder sweep removes once it is stale. On a
// failure the hidden file is deleted and nothing exists at the destination.
//
// Sources are read with the QuickTime/MPEG-4 demuxer over plain files only.
// Blocking; runs on the caller's (background) thread.

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace zevrin::MovieMixdown {

enum class Problem {
    noVideo, // the source has no video track
    mix,     // the mix could not be made (no more specific reason known)
    media    // the reader's, writer's or file system's own error, in `what()`
};

class Error : public std::runtime_error
{
public:
    Error(Problem problem, const std::string& text) : std::runtime_error(text), problem_(problem) {}
    Problem problem() const { return problem_; }

private:
    Problem problem_;
};

// Called after every packet read, with the source time reached in seconds (for progress, and
// for tests that interrupt a mix midway).
using Progress = std::function<void(double seconds)>;

// What a mix cost, for tests and benchmarks.
struct Statistics
{
    double mostHeldSeconds = 0; // the most mixed sound that waited for the encoder at once
};

// `to` must not exist. Throws Error.
void run(const std::filesystem::path& from, const std::filesystem::path& to,
         const Progress& progress = {}, Statistics* statistics = nullptr);

// The same rewrite for a recording whose sound needs no mix: every sound track is copied packet
// for packet beside the video. What it is for is the new file's layout: a movie written in
// fragments (so that a crash leaves a playable file) has a header without its length and its
// index spread over the file; the new one has the whole index, length included, at the front.
// Same hidden name, move and failures as `run`.
void copyIndexFirst(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace zevrin::MovieMixdown
