#pragma once
// Turns a finished movie into an animated GIF that loops forever. The save flow renders the edit
// into a temporary movie first and hands it here; the GIF writer knows nothing of the edit.
//
// One frame is kept per step of 1/fps seconds of the movie's own times (a slower movie gives
// every frame), each scaled to the GIF's size with the export's scaler and shown until the next
// kept frame's time, rounded to the hundredths of a second a GIF counts in. Delays are rounded
// against the running total, so they never drift from the movie's times; every frame lasts at
// least 2 hundredths (browsers slow shorter frames down), and the last one until the movie's end.
//
// The file is written under a hidden temporary name beside the destination and only replaces
// it when complete; a failure or a cancel leaves nothing behind.
//
// Blocking: call it from a background task, never the main thread. `progress` is called on that
// thread; `cancel`, when given, is read before every decoded frame and before the file is moved
// into place.

#include "Foundation/Failure.h"

#include <QString>

#include <atomic>
#include <exception>
#include <functional>

namespace zevrin::GifMaker {

enum class FailureCase { read, write };
const char* englishText(FailureCase c);
using Failure = zevrin::Failure<FailureCase>;

// The sampling rate the save flow asks for.
inline constexpr int standardFPS = 12;

// A frame's delay in hundredths of a second when it ends at `endSeconds` and the frames before
// it lasted `totalHundredths`; at least 2. The caller adds it to the total.
int delayHundredths(double endSeconds, int totalHundredths);

using Progress = std::function<void(double fraction)>;

// Writes the GIF of `source` to `destination` (replacing a file there), every frame `width` ×
// `height` pixels. Throws Failure (`read`: no video, no duration, a movie that cannot be decoded
// or is damaged; `write`: an impossible size, a file that cannot be written, no frame at all)
// or MediaCancelled.
void make(const QString& source, const QString& destination, int width, int height, int fps,
          const Progress& progress, const std::atomic<bool>* cancel = nullptr);

} // namespace zevrin::GifMaker
