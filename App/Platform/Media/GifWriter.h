#pragma once
// Writes an animated GIF frame by frame: libimagequant picks each frame's palette, giflib writes
// the file. The GIF loops forever (the NETSCAPE2.0 block) and every frame carries its own delay
// in hundredths of a second and its own colour map.
//
// Screen recordings are mostly still: text, flat panels, a window that moves. So a frame is only
// written where its picture changed since the pixels last written there (by more than
// `Options::changeThreshold` in some channel, which keeps the encoder's noise from counting as a
// change), and inside that rectangle the unchanged pixels are transparent, letting the frame
// below show through. Each frame's palette is then spent on what changed, flat areas keep the
// colour they were first given (no palette flicker), and the file stays small. Without dithering
// text keeps clean edges; a little dithering helps photographs and gradients.
//
// Bytes go to a sink as they are made; a sink that throws fails the current call with
// `GifWriteError`, as does any failure of the two libraries. Not thread-safe: one thread at a
// time.

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace zevrin {

class GifWriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class GifWriter
{
public:
    struct Options
    {
        // libimagequant's dithering level, 0 (none) to 1.
        float dithering = 0;
        // libimagequant's speed, 1 (best) to 10 (fastest).
        int speed = 4;
        // The largest difference of a channel that still counts as the same pixel. Measured on
        // a 720p screen clip: 2 keeps the mean PSNR above ffmpeg's palettegen + paletteuse at a
        // slightly smaller file; 6 saves a tenth of the file but lets stale pixels cost 6 dB.
        int changeThreshold = 2;
    };

    // Called with each run of bytes of the file, in order.
    using Sink = std::function<void(const std::uint8_t* bytes, std::size_t count)>;

    // The largest side a GIF can describe.
    static constexpr int maxSide = 65535;

    // Writes the header, the screen and the loop block. Throws GifWriteError for a size outside
    // 1 … maxSide.
    GifWriter(int width, int height, Sink sink, Options options);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Adds a frame of exactly the GIF's size (any alpha is ignored: frames are opaque) shown for
    // `delayHundredths` (cut to 0 … 65535, the format's range).
    void add(const QImage& frame, int delayHundredths);
    // Writes the trailer. Nothing may be added afterwards.
    void finish();

    int frameCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zevrin
