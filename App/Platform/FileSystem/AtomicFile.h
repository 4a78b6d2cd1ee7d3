#pragma once
// Files that appear whole or not at all. A file is written under a hidden temporary name in the
// target's own folder (so the final rename never crosses file systems), flushed to the disk,
// renamed onto its name and the folder flushed too, so that after a crash or a power cut the
// name holds either the old content or the complete new one: never an empty or torn file. A full
// disk shows as an error from `write` or `commit`, never as a truncated file behind a success.
//
// Nothing a user owns is replaced by accident: `Replace::never` renames with RENAME_NOREPLACE and
// fails with EEXIST when the name is taken; `Replace::allowed` is only for the callers whose job
// is to replace (a save the user confirmed, our own settings file).
//
// Temporary names are ".saving-" + a new random id + the final name's extension
// (TemporaryNames::saving); the sweep of a folder we own recognises them with
// TemporaryNames::kindOf. Failures throw std::system_error carrying errno; callers turn them
// into their own messages. Not thread-safe; one writer per object.

#include "Platform/FileSystem/UniqueFd.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace zevrin {

enum class Replace { never, allowed };

class AtomicFile
{
public:
    // Creates the temporary file. `mode` is the new file's permission bits; without it a
    // replaced file keeps its old bits and a new file gets 0666 less the umask.
    AtomicFile(std::string targetPath, Replace replace, std::optional<mode_t> mode = std::nullopt);
    // Removes the temporary file unless committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Appends all of `bytes` (short writes and EINTR are retried).
    void write(std::string_view bytes);
    // For writers that need the descriptor itself (an encoder writing through its own calls).
    int fd() const { return fd_.get(); }
    const std::string& temporaryPath() const { return temporaryPath_; }
    const std::string& targetPath() const { return targetPath_; }

    // fsync, close, rename onto the target, fsync the folder. After a failure the temporary
    // file is removed by the destructor and the target is untouched.
    void commit();

    // The whole dance for content already in memory.
    static void write(const std::string& targetPath, std::string_view bytes, Replace replace,
                      std::optional<mode_t> mode = std::nullopt);

private:
    std::string targetPath_;
    std::string temporaryPath_;
    Replace replace_;
    UniqueFd fd_;
    bool committed_ = false;
};

// Moves a finished file that something else wrote (an encoder, a mixdown) onto `to`: its data
// is flushed first, then renamed (no-replace unless `replace` allows it), then both folders are
// flushed. Across file systems, where no rename reaches, the file is copied under a temporary
// name beside `to`, flushed and renamed onto it the same way, and only then removed: `to`
// appears whole or not at all, and on a failure `from` is still there. Every file we put in
// place goes through here. Throws std::system_error with errno (EEXIST when the name is taken
// and may not be replaced; ENOSPC and the like from the copy).
void moveIntoPlace(const std::string& from, const std::string& to, Replace replace);

// fsync of the folder that holds `path`, so a rename or a new name in it survives a crash.
void syncParentFolder(const std::string& path);

} // namespace zevrin
