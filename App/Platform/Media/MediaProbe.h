#pragma once
// Reads what a movie holds: its duration and tracks, with each video track's natural size,
// nominal frame rate and display matrix and each audio track's format. Opening and probing may
// take a while on a large or slow file, so `load` runs off the main thread and answers on it.

#include "Platform/Media/MediaComposition.h"
#include "Platform/Runtime/Dispatch.h"

#include <QObject>

#include <functional>
#include <optional>

namespace zevrin {

namespace MediaProbe {

struct Result
{
    std::optional<MediaInfo> info; // nothing when the file cannot be read
    QString error;                 // why, in words for the user
};

// Blocking; any thread.
Result read(const QString& path);

// Reads on `queue` and answers on the main thread, unless `context` is gone by then; a read the
// queue's owner called off before it started never answers.
void load(Dispatch::WorkQueue& queue, const QString& path, QObject* context,
          std::function<void(Result)> done);

} // namespace MediaProbe

} // namespace zevrin
