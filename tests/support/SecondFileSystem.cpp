/*
 * Looks for a place on another file system by mounting a tmpfs on a new folder under the given
 * one, then by making a folder in /dev/shm. The constructor sets path_ only on success, while
 * made_ and mounted_ tell the destructor what to undo.
 */
#include "support/SecondFileSystem.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace zevrin::test {

namespace {

std::filesystem::path madeFolder(std::string pattern)
{
    // mkdtemp writes the chosen name over the X's, so the pattern is a copy of its own.
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

} // namespace

bool SecondFileSystem::sameFileSystem(const std::filesystem::path& a,
                                      const std::filesystem::path& b)
{
    struct stat x
    {
    };
    struct stat y
    {
    };
    // A failed stat also gives false, just as two different file systems do.
    return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev;
}

SecondFileSystem::SecondFileSystem(const std::filesystem::path& near)
{
    made_ = madeFolder((near / "second-fs-XXXXXX").string());
    if (!made_.empty()) {
        if (::mount("tmpfs", made_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256m") == 0) {
            mounted_ = true;
            path_ = made_;
            return;
        }
        // errno is read before the removal below can change it.
        why_ = std::string("no tmpfs could be mounted (") + std::strerror(errno) + ")";
        std::error_code ignored;
        std::filesystem::remove(made_, ignored);
        made_.clear();
    }
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error) && !sameFileSystem("/dev/shm", near)) {
        made_ = madeFolder("/dev/shm/zevrin-second-fs-XXXXXX");
        if (!made_.empty()) {
            path_ = made_;
            return;
        }
    }
    why_ += ", and /dev/shm is no other file system";
}

SecondFileSystem::~SecondFileSystem()
{
    if (made_.empty())
        return;
    std::error_code ignored;
    // Detaching works even while files are open; the emptied mount point is then removed below.
    if (mounted_)
        ::umount2(made_.c_str(), MNT_DETACH);
    else
        std::filesystem::remove_all(made_, ignored);
    std::filesystem::remove(made_, ignored);
}

} // namespace zevrin::test
