#pragma once
// An owned file descriptor. Every descriptor this program opens is close-on-exec, so a program
// we start (the file manager, a helper process) never inherits our files, sockets or segments.

#include <string>
#include <utility>

namespace zevrin {

class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);
    // Closes now and reports the error a close can carry (a delayed write failure on some
    // file systems); the destructor would lose it.
    void close();

    // open(2) with O_CLOEXEC added; throws std::system_error naming the path on failure.
    static UniqueFd open(const std::string& path, int flags, unsigned mode = 0);

private:
    int fd_ = -1;
};

} // namespace zevrin
