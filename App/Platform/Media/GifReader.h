#pragma once
// What a GIF file holds at a glance: its running time (the sum of its frames' delays), its
// picture size and its first frame, without decoding the other frames.
//
// The file comes from the recordings folder, where anything may lie under a ".gif" name, so
// the reader holds it to bounds: only a regular file is opened (never a pipe or a device),
// a canvas larger than `maxSide` either way or `maxPixels` in all is refused before anything is
// allocated, and the frames after the first are skipped block by block, so a file of many or
// huge frames costs time in proportion to its bytes and no memory. A damaged or cut-short file
// gives whatever was read before the damage.
//
// Frames without a delay, or with a delay of 0, count 0.1 seconds, as viewers show them.
//
// Any thread; no shared state.

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

namespace zevrin {

namespace GifReader {

inline constexpr int maxSide = 16384;
inline constexpr std::int64_t maxPixels = std::int64_t{7680} * 4320;
// Delay of a frame that states none.
inline constexpr double defaultDelaySeconds = 0.1;

struct Facts
{
    bool opened = false; // a GIF with at least one frame
    int frames = 0;
    double seconds = 0; // sum of the frame delays
    QSize size;         // the canvas, in pixels; empty when it cannot be read
    QImage first;       // the first frame on the canvas; null when it cannot be decoded
};

// `maxPicture`, when not empty, scales the first frame down to fit (keeping its proportions);
// `size` stays the file's own.
Facts read(const QString& path, QSize maxPicture = {});

} // namespace GifReader

} // namespace zevrin
