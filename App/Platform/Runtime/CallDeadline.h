#pragma once
// A limit on how long a system call (a lock, a connect, a wait for a reply) may hold a thread.
// It runs on the real monotonic clock on purpose: the other side of the call (another process, a
// server) lives in real time whatever clock the program's timed behaviour follows, so a test's
// manual clock must not stretch or shrink it. Timed behaviour reads the injected `Clock`.
//
// A value; any thread.

#include <chrono>

namespace zevrin {

class CallDeadline
{
public:
    explicit CallDeadline(std::chrono::milliseconds budget)
        : end_(std::chrono::steady_clock::now() + budget)
    {
    }

    bool passed() const { return std::chrono::steady_clock::now() >= end_; }

private:
    std::chrono::steady_clock::time_point end_;
};

} // namespace zevrin
