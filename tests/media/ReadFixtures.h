#pragma once
// Small movies for the reading tests, made once per test run in this process (FixtureWriter.h).
// Every video frame shows its own index: the top half
// holds eight blocks of 40 pixels, bit k of the index bright in block k (least significant at
// the left); the bottom half is mid grey, so a frame shown upside down or sideways is told apart.

#include <QImage>
#include <QString>

namespace zevrin::ReadFixtures {

constexpr int fps = 30;

// H.264 with B-frames and a one-second GOP, 320x240, 4 s; AAC sine 4 s.
QString indexed();
// The same picture stored sideways (240x320) with a display matrix that turns it upright, 2 s.
QString rotated();
// AAC only, 5 s.
QString audioOnly();
// Video only, 3 s (the clean copy of a join).
QString videoOnly();
// `indexed` for 2 s with a sound that ends after 0.5 s.
QString soundEndsEarly();
// The first half of `indexed` (its index is at the end, so it is lost).
QString truncated();
// A text file named ".mp4".
QString textAsMovie();
// A damaged copy of `indexed` with its index moved to the front and the second half of the
// sample data overwritten with noise.
QString damagedData();

// The index painted into `image`, or -1 when the picture is not an upright indexed frame.
int frameIndex(const QImage& image);

} // namespace zevrin::ReadFixtures
