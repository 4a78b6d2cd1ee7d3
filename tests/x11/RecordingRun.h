#pragma once
// Driving a real recording engine from a test on the real display: the engine answers its
// prepare and stop later on the main thread, so each call here waits for the answer while the
// event loop runs, and turns a failure into the engine's own text for the assertion. The test
// desktop has no camera; the webcam's pictures come from FFmpeg's generator.

#include "Recorder/RecordingEngine.h"
#include "Recorder/WebcamBubble.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace zevrin::test {

// Prepares `engine` for `target`, writing into `temp`, and waits for it to be ready.
::testing::AssertionResult prepareAndWait(RecordingEngine& engine, const RecordingTarget& target,
                                          const RecordingEngine::Options& options,
                                          const std::filesystem::path& temp);

// Stops `engine` and waits until the movie stands at `saveTo` (the side copies at `clean` and
// `cam` when given).
::testing::AssertionResult stopAndWait(RecordingEngine& engine, const std::filesystem::path& saveTo,
                                       std::optional<std::filesystem::path> clean = std::nullopt,
                                       std::optional<std::filesystem::path> cam = std::nullopt,
                                       RecordingEngine::Mix mix = RecordingEngine::Mix::together);

// Pixels of a movie's picture within `tolerance` of `colour` in every channel: the colours come
// back through 4:2:0 compression, never exactly.
int countNear(const QImage& picture, QColor colour, int tolerance);

// A webcam bubble's camera that shows one plain colour (0xRRGGBB) at 30 pictures a second.
WebcamBubble::Options generatedCamera(const char* colour);

} // namespace zevrin::test
