#include "Core/Recording/RecordingsFolder.h"

#include "Core/Recording/TemporaryNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <string_view>
#include <system_error>

namespace zevrin::RecordingsFolder {

namespace fs = std::filesystem;

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

fs::path homeFolder()
{
    if (std::string home = environment("HOME"); !home.empty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 &&
        result != nullptr && result->pw_dir != nullptr)
        return result->pw_dir;
    return "/";
}

// The base-directory rules ignore a relative path in these variables.
fs::path baseDirectory(const char* variable, const fs::path& fallback)
{
    const fs::path value = environment(variable);
    return value.is_absolute() ? value : fallback;
}

// One value of user-dirs.dirs: a shell-quoted "$HOME/..." or absolute path; anything else is
// not a usable folder.
std::optional<fs::path> userDirValue(std::string_view quoted, const fs::path& home)
{
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
        return std::nullopt;
    std::string value;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] == '\\' && i + 2 < quoted.size())
            ++i;
        value += quoted[i];
    }
    constexpr std::string_view homePrefix = "$HOME";
    if (value.starts_with(homePrefix)) {
        const std::string_view rest = std::string_view(value).substr(homePrefix.size());
        if (rest.empty())
            return home;
        if (rest.front() != '/')
            return std::nullopt;
        return home / fs::path(rest.substr(1));
    }
    if (!value.empty() && value.front() == '/')
        return fs::path(value);
    return std::nullopt;
}

fs::path userDir(const UserDirs& dirs, std::string_view key, const char* fallbackName)
{
    std::ifstream file(dirs.configHome / "user-dirs.dirs");
    std::optional<fs::path> found;
    for (std::string line; std::getline(file, line);) {
        std::string_view rest = line;
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            rest.remove_prefix(1);
        if (!rest.starts_with(key) || rest.size() == key.size() || rest[key.size()] != '=')
            continue;
        rest.remove_prefix(key.size() + 1);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
            rest.remove_suffix(1);
        // As when the file is sourced by a shell, the last assignment wins.
        if (auto value = userDirValue(rest, dirs.home))
            found = std::move(value);
    }
    return found ? *found : dirs.home / fallbackName;
}

// A handle that is closed when it goes out of scope.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

struct DirCloser
{
    void operator()(DIR* d) const { ::closedir(d); }
};

std::vector<std::string> listNames(int folderFd)
{
    std::vector<std::string> names;
    const int listingFd = ::dup(folderFd);
    if (listingFd < 0)
        return names;
    std::unique_ptr<DIR, DirCloser> listing(::fdopendir(listingFd));
    if (!listing) {
        ::close(listingFd);
        return names;
    }
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return names;
}

enum class TempKind { none, removable, renaming };

TempKind tempKind(std::string_view name)
{
    switch (TemporaryNames::kindOf(name)) {
    case TemporaryNames::Kind::recording:
    case TemporaryNames::Kind::sideMovie:
    case TemporaryNames::Kind::saving:
        return TempKind::removable;
    case TemporaryNames::Kind::renaming:
        return TempKind::renaming;
    case TemporaryNames::Kind::gifWork: // lives in the system's temporary folder, not here
    case TemporaryNames::Kind::none:
        break;
    }
    return TempKind::none;
}

// The main movie of a recording in progress; after a crash it is all there is of it.
bool isRecordingTemp(std::string_view name)
{
    return TemporaryNames::kindOf(name) == TemporaryNames::Kind::recording;
}

constexpr std::string_view renamingPrefix = ".renaming-";
constexpr std::size_t uuidLength = 36;

// Byte offset of the character (code point) numbered `index` from 0, counting UTF-8 the way
// the name's characters are counted rather than its bytes; nothing when the text is shorter.
std::optional<std::size_t> characterOffset(std::string_view text, std::size_t index)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0u) == 0x80u)
            continue; // continuation byte
        if (seen == index)
            return i;
        ++seen;
    }
    return std::nullopt;
}

// The name before a cut-short two-step rename: ".renaming-" + 36-character id + "-" + name.
std::string earlierName(std::string_view name)
{
    const std::string_view rest = name.substr(renamingPrefix.size());
    const auto hyphen = characterOffset(rest, uuidLength);
    const auto start = characterOffset(rest, uuidLength + 1);
    if (!hyphen || !start || rest[*hyphen] != '-')
        return {};
    return std::string(rest.substr(*start));
}

// A name that stays inside the folder: one path component, not "." or "..".
bool isSingleComponent(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::string errorText(int error)
{
    return std::generic_category().message(error);
}

SweepNote putBack(int folderFd, const std::string& name)
{
    const std::string earlier = earlierName(name);
    if (!isSingleComponent(earlier))
        return {SweepOutcome::left, name, {}, {}, {}};
    struct stat existing
    {
    };
    if (::fstatat(folderFd, earlier.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 ||
        errno != ENOENT)
        return {SweepOutcome::left, name, {}, {}, {}};
    // The name may be taken between the check and the move; the move then refuses rather than
    // replacing the file.
    if (::renameat2(folderFd, name.c_str(), folderFd, earlier.c_str(), RENAME_NOREPLACE) == 0)
        return {SweepOutcome::putBack, name, earlier, {}, {}};
    const int error = errno;
    if (error == EEXIST)
        return {SweepOutcome::left, name, {}, {}, {}};
    return {SweepOutcome::notPutBack, name, {}, errorText(error), {}};
}

} // namespace

UserDirs UserDirs::fromEnvironment()
{
    UserDirs dirs;
    dirs.home = homeFolder();
    dirs.configHome = baseDirectory("XDG_CONFIG_HOME", dirs.home / ".config");
    dirs.dataHome = baseDirectory("XDG_DATA_HOME", dirs.home / ".local" / "share");
    return dirs;
}

fs::path UserDirs::movies() const
{
    return userDir(*this, "XDG_VIDEOS_DIR", "Videos");
}

fs::path UserDirs::pictures() const
{
    return userDir(*this, "XDG_PICTURES_DIR", "Pictures");
}

fs::path folder(const UserDirs& dirs)
{
    return dirs.movies() / "Zevrin";
}

std::optional<std::uintmax_t> volumeAvailableBytes(const fs::path& path)
{
    std::error_code error;
    const fs::space_info info = fs::space(path, error);
    // A volume without a size (some virtual file systems) says nothing about room; on any other
    // 0 available bytes means full.
    if (error || info.available == static_cast<std::uintmax_t>(-1) || info.capacity == 0)
        return std::nullopt;
    return info.available;
}

std::optional<std::int64_t> freeSpace(const fs::path& recordingsFolder,
                                      const AvailableBytes& available)
{
    fs::path here = recordingsFolder;
    if (!here.has_filename())
        here = here.parent_path(); // a trailing separator names the same folder
    constexpr auto largest = static_cast<std::uintmax_t>(std::numeric_limits<std::int64_t>::max());
    // A user's videos folder need not exist on Linux: above the recordings folder, the nearest
    // folder that can be asked stands for the volume the recordings folder will be made on. The
    // first answer counts, 0 included: a volume filled to its last block answers 0, and reading
    // that as "unknown" would let a recording run on into a full disk.
    for (fs::path candidate = here;; candidate = candidate.parent_path()) {
        if (const auto bytes = available(candidate))
            return static_cast<std::int64_t>(std::min(*bytes, largest));
        if (candidate.empty() || candidate == candidate.parent_path())
            return std::nullopt;
    }
}

bool SweepNote::isError() const
{
    return outcome == SweepOutcome::notRemoved || outcome == SweepOutcome::notPutBack ||
           outcome == SweepOutcome::left;
}

std::string SweepNote::logLine() const
{
    switch (outcome) {
    case SweepOutcome::removed:
        return "recorder: removed old temp file " + name;
    case SweepOutcome::notRemoved:
        return "recorder: old temp file " + name + " not removed: " + error;
    case SweepOutcome::putBack:
        return "recorder: put back " + earlierName + " from an unfinished rename";
    case SweepOutcome::notPutBack:
        return "recorder: " + name + " not put back: " + error;
    case SweepOutcome::left:
        return "recorder: left " + name + " as it is";
    case SweepOutcome::recovered:
        return "recorder: recording cut short kept as " + keptName + " (was " + name + ")";
    }
    return {};
}

std::vector<SweepNote> sweepTemp(const fs::path& recordingsFolder,
                                 std::chrono::system_clock::time_point now,
                                 const KeepRecording& keep)
{
    std::vector<SweepNote> notes;
    const FileDescriptor folderFd(
        ::open(recordingsFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0)
        return notes;
    // Names are gathered first: moving entries while the listing is read could show one twice.
    for (const std::string& name : listNames(folderFd.get())) {
        const TempKind kind = tempKind(name);
        if (kind == TempKind::none)
            continue;
        struct stat info
        {
        };
        if (::fstatat(folderFd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Only files and links are ours; a folder with such a name is none of our doing.
        if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
            continue;
        using namespace std::chrono;
        const auto modified = system_clock::time_point(duration_cast<system_clock::duration>(
            seconds(info.st_mtim.tv_sec) + nanoseconds(info.st_mtim.tv_nsec)));
        if (!(now - modified > staleAge))
            continue;
        if (kind == TempKind::renaming) {
            notes.push_back(putBack(folderFd.get(), name));
            continue;
        }
        if (keep && S_ISREG(info.st_mode) && isRecordingTemp(name)) {
            if (auto kept = keep(recordingsFolder / name)) {
                notes.push_back({SweepOutcome::recovered, name, {}, {}, std::move(*kept)});
                continue;
            }
        }
        if (::unlinkat(folderFd.get(), name.c_str(), 0) == 0) {
            notes.push_back({SweepOutcome::removed, name, {}, {}, {}});
        } else {
            notes.push_back({SweepOutcome::notRemoved, name, {}, errorText(errno), {}});
        }
    }
    // A put-back name must survive a crash like a name the writer moved into place does: the
    // folder is flushed as the app's atomic writer flushes it (Core cannot use that one).
    const bool changed = std::any_of(notes.begin(), notes.end(), [](const SweepNote& note) {
        return note.outcome == SweepOutcome::putBack || note.outcome == SweepOutcome::removed ||
               note.outcome == SweepOutcome::recovered;
    });
    if (changed)
        ::fsync(folderFd.get());
    return notes;
}

} // namespace zevrin::RecordingsFolder
