#pragma once
// Reads a GIF back the way a viewer shows it, for the GIF writer's tests and benchmark: every
// frame composed over the ones before it (their sub-rectangles, transparency and disposal), with
// its delay, and whether the file loops forever.

#include <QImage>
#include <QString>

#include <vector>

namespace zevrin::test {

struct GifReadBack
{
    bool ok = false;
    QString error;
    int width = 0;
    int height = 0;
    // The NETSCAPE2.0 block with a loop count of 0.
    bool loopsForever = false;
    std::vector<int> delays;     // hundredths of a second
    std::vector<QImage> frames;  // the full picture shown from each frame on, RGB32
    std::vector<bool> localMaps; // whether each frame brought its own colour map
};

GifReadBack readGif(const QString& path);

// Peak signal-to-noise ratio of two pictures of the same size over red, green and blue, in dB
// (99 for identical pictures).
double psnr(const QImage& a, const QImage& b);

} // namespace zevrin::test
