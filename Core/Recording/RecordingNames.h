#pragma once
// The one rule for "this recording name is taken", shared by the library's rename and
// duplicate and by the editor's save, and the one table of the video types the library lists.
//
// Names on Linux are case-sensitive, but a "Demo.MP4" is a recording called "Demo" all the
// same: so base names compare byte for byte, as the file system does, and extensions compare
// without regard to case. Every look at the disk is a callback, so the rule can be tried on
// made-up folders. Any thread.

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zevrin::RecordingNames {

// The listed extensions, lower case.
inline constexpr std::array<std::string_view, 4> videoTypes{"mp4", "mov", "m4v", "gif"};

// Whether `extension` (without its dot) is a listed type, in any case.
bool isVideoType(std::string_view extension);

// A file name's extension without its dot, and the name without it. A name that starts with
// its only dot (".mp4") has no extension.
std::string extensionOf(std::string_view fileName);
std::string baseOf(std::string_view fileName);

using Exists = std::function<bool(const std::filesystem::path& path)>;
// The names of the entries of a folder (empty when it cannot be read).
using NamesIn = std::function<std::vector<std::string>(const std::filesystem::path& folder)>;

// Whether a new recording at `path` would clash with a file of that name, with a recording of
// the same base name in any listed type and any case ("Demo.MP4" takes "Demo.mov"), or with one
// of `sideFiles`, the side files a recording at `path` would have.
bool nameTaken(const std::filesystem::path& path, const Exists& exists,
               const std::vector<std::filesystem::path>& sideFiles, const NamesIn& namesIn);

} // namespace zevrin::RecordingNames
