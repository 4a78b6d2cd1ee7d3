#pragma once
// Where recordings live and the launch-time clean-up of temporary files an earlier run left in
// that folder. These are the only rules of the core library that touch the disk.
//
// The sweep works on names, relative to one open directory handle, so that a folder swapped
// for a link half-way cannot redirect a removal or a move elsewhere. Only files (and links
// themselves) whose modification date is more than `staleAge` old are touched: a younger file
// may still belong to a running recording, a save in progress or a rename under way.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zevrin::RecordingsFolder {

// The user's standard folders as the XDG base-directory and user-dirs rules give them. Read
// from the environment at run time; tests build one over a temporary folder.
struct UserDirs
{
    std::filesystem::path home;
    std::filesystem::path configHome; // $XDG_CONFIG_HOME, else home/.config
    std::filesystem::path dataHome;   // $XDG_DATA_HOME, else home/.local/share

    friend bool operator==(const UserDirs&, const UserDirs&) = default;

    static UserDirs fromEnvironment();

    // XDG_VIDEOS_DIR of configHome/user-dirs.dirs, else home/Videos.
    std::filesystem::path movies() const;
    // XDG_PICTURES_DIR of configHome/user-dirs.dirs, else home/Pictures.
    std::filesystem::path pictures() const;
    // The per-user application data folder (dataHome).
    std::filesystem::path applicationSupport() const { return dataHome; }
};

// "Zevrin" in the user's videos folder. Creates nothing.
std::filesystem::path folder(const UserDirs& dirs);

// Bytes a user may still write on the volume holding `path` (0 on a full volume); nothing when it
// cannot be asked or has no size at all.
using AvailableBytes = std::function<std::optional<std::uintmax_t>(const std::filesystem::path&)>;
std::optional<std::uintmax_t> volumeAvailableBytes(const std::filesystem::path& path);

// Room left for recordings: asks the recordings folder, then the nearest folder above it that
// can be asked (the recordings folder, even the videos folder, need not exist yet). The first
// answer counts, 0 (a full volume) included; nothing when none gives one, which callers take as
// enough room.
std::optional<std::int64_t> freeSpace(const std::filesystem::path& recordingsFolder,
                                      const AvailableBytes& available = volumeAvailableBytes);

// Temporary files younger than this, or exactly this old, are left for a later launch.
inline constexpr std::chrono::seconds staleAge{600};

enum class SweepOutcome {
    removed,    // a stale temporary file was deleted
    notRemoved, // deleting it failed
    putBack,    // a cut-short rename was moved back to its earlier name
    notPutBack, // moving it back failed
    left,       // no usable earlier name, or that name is taken: left where it is
    recovered,  // a stale recording that plays was kept under the recovery name
};

struct SweepNote
{
    SweepOutcome outcome = SweepOutcome::removed;
    std::string name;        // the temporary file's name
    std::string earlierName; // for putBack: the name it got back
    std::string error;       // for notRemoved and notPutBack: why
    std::string keptName;    // for recovered: the name it is kept under

    friend bool operator==(const SweepNote&, const SweepNote&) = default;

    // Failures and entries left alone are logged as errors, the rest as debug traces.
    bool isError() const;
    // The log line for this note ("recorder: ...").
    std::string logLine() const;
};

// Keeps a stale recording that a run left behind (killed, crashed, the machine off): given the
// file, answers the name it is now kept under in the same folder, or nothing when it does not
// play, and it is then removed like any other stale temporary file.
using KeepRecording = std::function<std::optional<std::string>(const std::filesystem::path&)>;

// Removes the stale temporary files (".recording-*.mp4", ".clean-*.mov", ".cam-*.mov",
// ".saving-*" and the older "." + name + ".saving-" + six characters; TemporaryNames) directly
// in `recordingsFolder` and moves stale ".renaming-<uuid>-<name>" files back to <name> when that
// name is free; never looks into subfolders, never overwrites a file. A stale recording (a plain
// file, not a link) is first offered to `keep`. A folder that cannot be listed is left silently.
// Returns what it did, one note per touched entry.
std::vector<SweepNote> sweepTemp(const std::filesystem::path& recordingsFolder,
                                 std::chrono::system_clock::time_point now,
                                 const KeepRecording& keep = {});

} // namespace zevrin::RecordingsFolder
