#pragma once
// A screen-like recording made once with our MediaWriter (H.264 at a low bit rate, a screen
// that barely changes, as screen recordings do, with silent sound) and kept in the working
// folder (the build folder) for later runs.

#include <QSize>
#include <QString>

namespace zevrin::bench {

struct RecordingShape
{
    double seconds = 600;
    double frameRate = 30;
    QSize size{1920, 1080};
};

// The recording's absolute path, `fileName` in the working folder; empty when it could not be
// written.
QString cachedRecording(const QString& fileName, RecordingShape shape);

} // namespace zevrin::bench
