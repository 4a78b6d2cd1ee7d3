#pragma once
// The recorder controller's disk rules: where recordings live, how much room is left for them,
// and the launch-time sweep of temporary files. Stateless; the rules themselves are in
// Core/RecordingsFolder.

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace zevrin {

class RecorderController
{
public:
    // "Zevrin" in the user's videos folder, as an absolute path. Reading it creates nothing.
    static QString folder();

    // Bytes left on the volume of the recordings folder; nothing when it cannot be told, which
    // callers take as enough room.
    static std::optional<std::int64_t> freeSpace();

    // Removes or puts back the stale temporary files of the recordings folder and logs each
    // one. Meant for a background thread: it takes no locks and touches no shared state.
    static void sweepTemp(std::chrono::system_clock::time_point now);
    static void sweepTemp(const QString& recordingsFolder,
                          std::chrono::system_clock::time_point now);
};

} // namespace zevrin
