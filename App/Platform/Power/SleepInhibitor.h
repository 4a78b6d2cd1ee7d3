#pragma once
// Keeps the computer from sleeping or going idle while something long runs (a video save).
// logind hands out an inhibitor lock as a file descriptor; the lock holds while the descriptor is
// open, so this object holds the descriptor and closing it (the destructor) lets go.
//
// Without a system bus, or when logind refuses, `begin` answers nothing and says nothing: the
// save runs the same, only without the lock. Main thread only (the call waits at most a second).

#include "Platform/FileSystem/UniqueFd.h"

#include <QString>

#include <memory>

namespace zevrin {

class SleepInhibitor
{
public:
    // A held lock "sleep:idle" with `why` shown by the desktop, or nullptr.
    static std::unique_ptr<SleepInhibitor> begin(const QString& why);

    explicit SleepInhibitor(UniqueFd lock) : lock_(std::move(lock)) {}

private:
    UniqueFd lock_;
};

} // namespace zevrin
