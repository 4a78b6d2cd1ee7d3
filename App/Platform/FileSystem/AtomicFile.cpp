#include "Platform/FileSystem/AtomicFile.h"

#include "Core/Recording/TemporaryNames.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zevrin {

namespace {

[[noreturn]] void fail(int error, const std::string& what)
{
    throw std::system_error(error, std::generic_category(), what);
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void renameInto(const std::string& from, const std::string& to, Replace replace)
{
    const int result = replace == Replace::never ? ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD,
                                                               to.c_str(), RENAME_NOREPLACE)
                                                 : ::rename(from.c_str(), to.c_str());
    if (result == 0)
        return;
    int error = errno;
    if (replace == Replace::never && error == EINVAL) {
        // A file system without RENAME_NOREPLACE: a hard link fails on a taken name just the
        // same, and then the temporary name goes.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return;
        }
        error = errno;
    }
    fail(error, "rename to " + to);
}

// The plain way, for kernels and file systems that copy no ranges: the rest of `source`.
void copyByReading(int source, AtomicFile& copy, const std::string& from)
{
    std::string buffer(1 << 20, '\0');
    for (;;) {
        const ssize_t n = ::read(source, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(errno, "read " + from);
        if (n == 0)
            return;
        copy.write(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
}

// Copies `from` under a temporary name in the folder of `to`, flushes it and renames it onto
// `to`, then flushes that folder. The copy keeps the permission bits of `from`. On a failure
// the copy is removed and `to` is untouched.
void copyInto(const std::string& from, const std::string& to, Replace replace)
{
    UniqueFd source = UniqueFd::open(from, O_RDONLY);
    struct stat info
    {
    };
    if (::fstat(source.get(), &info) != 0)
        fail(errno, "read " + from);
    AtomicFile copy(to, replace, info.st_mode & 07777);
    off_t left = info.st_size;
    while (left > 0) {
        const ssize_t n = ::copy_file_range(source.get(), nullptr, copy.fd(), nullptr,
                                            static_cast<std::size_t>(left), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 &&
            (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
            copyByReading(source.get(), copy, from);
            left = 0;
            break;
        }
        if (n < 0)
            fail(errno, "copy to " + to);
        if (n == 0)
            break; // the file became shorter meanwhile
        left -= n;
    }
    copy.commit();
}

} // namespace

void UniqueFd::reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

void UniqueFd::close()
{
    const int fd = release();
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        fail(errno, "close");
}

UniqueFd UniqueFd::open(const std::string& path, int flags, unsigned mode)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0)
        fail(errno, "open " + path);
    return UniqueFd(fd);
}

void syncParentFolder(const std::string& path)
{
    UniqueFd folder = UniqueFd::open(folderOf(path), O_RDONLY | O_DIRECTORY);
    // Some file systems cannot sync a folder; the rename itself has happened.
    if (::fsync(folder.get()) != 0 && errno != EINVAL && errno != EROFS)
        fail(errno, "sync folder of " + path);
}

AtomicFile::AtomicFile(std::string targetPath, Replace replace, std::optional<mode_t> mode)
    : targetPath_(std::move(targetPath)), replace_(replace)
{
    if (targetPath_.empty() || targetPath_.back() == '/')
        throw std::system_error(EINVAL, std::generic_category(), "no file name");
    // A fresh random name each time: a name that is taken (by a file left from a crash, say)
    // is simply passed over.
    const std::string folder = folderOf(targetPath_);
    for (int attempt = 0;; ++attempt) {
        std::string candidate = folder + "/" + TemporaryNames::saving(nameOf(targetPath_));
        const int fd =
            ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0) {
            fd_.reset(fd);
            temporaryPath_ = std::move(candidate);
            break;
        }
        if (errno != EEXIST || attempt >= 8)
            fail(errno, "create temporary file for " + targetPath_);
    }

    mode_t bits = 0;
    struct stat existing
    {
    };
    if (mode) {
        bits = *mode;
    } else if (replace_ == Replace::allowed && ::stat(targetPath_.c_str(), &existing) == 0) {
        bits = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        bits = 0666 & ~mask;
    }
    if (::fchmod(fd_.get(), bits) != 0)
        fail(errno, "set permissions of " + targetPath_);
}

AtomicFile::~AtomicFile()
{
    if (!committed_ && !temporaryPath_.empty()) {
        fd_.reset();
        ::unlink(temporaryPath_.c_str());
    }
}

void AtomicFile::write(std::string_view bytes)
{
    if (!fd_)
        fail(EBADF, "write after commit");
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_.get(), p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, "write " + targetPath_);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void AtomicFile::commit()
{
    if (committed_ || !fd_)
        fail(EBADF, "commit twice");
    // A full disk may only show when the data reaches it.
    if (::fsync(fd_.get()) != 0)
        fail(errno, "sync " + targetPath_);
    fd_.close();
    renameInto(temporaryPath_, targetPath_, replace_);
    committed_ = true;
    syncParentFolder(targetPath_);
}

void AtomicFile::write(const std::string& targetPath, std::string_view bytes, Replace replace,
                       std::optional<mode_t> mode)
{
    AtomicFile file(targetPath, replace, mode);
    file.write(bytes);
    file.commit();
}

void moveIntoPlace(const std::string& from, const std::string& to, Replace replace)
{
    {
        UniqueFd file = UniqueFd::open(from, O_RDONLY);
        if (::fsync(file.get()) != 0)
            fail(errno, "sync " + from);
    }
    try {
        renameInto(from, to, replace);
    } catch (const std::system_error& error) {
        if (error.code().value() != EXDEV)
            throw;
        // Another file system (a recordings folder on a data disk, a share): the file is copied
        // beside its name first, so that the name still appears in one rename, whole or not at
        // all; only then does the original go.
        copyInto(from, to, replace);
        ::unlink(from.c_str());
        syncParentFolder(from);
        return;
    }
    syncParentFolder(to);
    if (folderOf(from) != folderOf(to))
        syncParentFolder(from);
}

} // namespace zevrin
