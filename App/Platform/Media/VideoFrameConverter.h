#pragma once
// One colour conversion for two movies. A recording writes the same captured frames into the
// main movie and into the clean copy; converting each frame from BGRA to the encoders' YUV 4:2:0
// once and handing the same picture to both encoders halves the work. The main movie's frames
// differ only where the pointer and the webcam bubble are drawn, so its picture is a copy of the
// shared one with just that rectangle converted again from the drawn frame.
//
// The conversion is the encoder's own (BT.709, limited range, no scaling), so a picture made
// here and one the encoder would make from the same frame are alike. Pictures are immutable once
// made and may be read by several encoder threads at once.
//
// A live recording asks for `Method::directRows`: the same colours by a direct loop over pairs of
// rows, each chroma sample the mean of its 2 x 2 pixels, about twice as fast as FFmpeg's scaler,
// and a part converts exactly as it would inside the whole frame.
//
// A converter is used by one thread at a time (the recording's queue).

#include "Platform/Media/FFmpegHandles.h"

#include <QImage>
#include <QRect>

#include <memory>
#include <vector>

namespace zevrin {

class YuvPicture
{
public:
    explicit YuvPicture(FrameHandle frame) : frame_(std::move(frame)) {}
    const AVFrame* frame() const { return frame_.get(); }
    AVFrame* frame() { return frame_.get(); }
    int width() const;
    int height() const;

private:
    FrameHandle frame_;
};

class VideoFrameConverter
{
public:
    // How the pixels are converted: FFmpeg's scaler, or the direct loop.
    enum class Method { scaler, directRows };

    explicit VideoFrameConverter(Method method = Method::scaler) : method_(method) {}

    // The frame as the encoders take it; null for an image with an odd side or that cannot be
    // converted (the encoder then converts, and scales, the frame itself).
    std::shared_ptr<const YuvPicture> convert(const QImage& image);
    // A copy of `base` with `part` converted in at `at` (frame pixels, both even; the part
    // must lie inside the frame and have even sides). Null when that cannot be done.
    std::shared_ptr<const YuvPicture> patched(const YuvPicture& base, const QImage& part,
                                              QPoint at);
    // Makes sure `count` pictures of that size that nobody holds are ready to be written,
    // their memory touched now: a fresh 1080p picture costs hundreds of page faults on its first
    // write, which is better paid before a frame waits for it.
    void reserve(QSize size, int count);

private:
    // Converts `image` whole into `out` at `at`.
    bool convertRows(const QImage& image, QPoint at, AVFrame* out);
    // The same with the direct loop (`at` even, the image inside `out`).
    static void convertDirect(const QImage& image, QPoint at, AVFrame* out);
    // A picture of that size to write into: one of the earlier ones that nobody holds any more
    // (fresh memory for every frame would cost a page fault per 4 KiB), else a new one.
    std::shared_ptr<YuvPicture> blank(int width, int height);
    static bool isFree(const std::shared_ptr<YuvPicture>& picture, int width, int height);

    Method method_;
    SwsHandle sws_;
    QSize swsSize_;
    FrameHandle part_; // a patch's own conversion, before it is copied in
    // The main movie's and the clean copy's queues, and the encoders' look-ahead, hold a few
    // dozen at most; beyond that a picture is simply not kept.
    static constexpr std::size_t maxPool = 48;
    std::vector<std::shared_ptr<YuvPicture>> pool_;
};

} // namespace zevrin
