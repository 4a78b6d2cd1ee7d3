#pragma once
// A folder on another file system than a given one, for the moves that no rename can make: a
// small tmpfs mounted for the test where the process may mount (root in the test desktop), else
// a folder in /dev/shm when that is a file system of its own. Neither: `path()` is empty and
// `why()` says why, for the test's skip message. Everything made is removed again.

#include <filesystem>
#include <string>

namespace zevrin::test {

class SecondFileSystem
{
public:
    explicit SecondFileSystem(const std::filesystem::path& near);
    ~SecondFileSystem();
    SecondFileSystem(const SecondFileSystem&) = delete;
    SecondFileSystem& operator=(const SecondFileSystem&) = delete;

    const std::filesystem::path& path() const { return path_; }
    const std::string& why() const { return why_; }

    // Whether `a` and `b` (both existing) lie on the same file system.
    static bool sameFileSystem(const std::filesystem::path& a, const std::filesystem::path& b);

private:
    std::filesystem::path path_;
    std::filesystem::path made_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace zevrin::test
