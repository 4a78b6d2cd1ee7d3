/*
 * Builds timed samples and the PCM they carry, and derives durations from byte counts. Raw audio
 * is copied once into a shared, constant buffer, so later copies of the sample, including the one
 * retimed makes, share it. The length follows one chain: bytesPerFrame feeds frameCount, which
 * feeds durationSeconds, which audio stamps on the sample.
 */
#include "Platform/Media/MediaSample.h"

#include <cmath>
#include <cstring>

namespace zevrin {

namespace {
std::shared_ptr<const std::vector<std::byte>> copyBytes(const void* data, std::size_t size)
{
    auto bytes = std::make_shared<std::vector<std::byte>>(size);
    // An empty span may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (size > 0)
        std::memcpy(bytes->data(), data, size);
    return bytes;
}
} // namespace

AudioPcm AudioPcm::fromFloat(std::span<const float> interleaved, int sampleRate, int channels)
{
    return {PcmFormat::float32, sampleRate, channels,
            copyBytes(interleaved.data(), interleaved.size_bytes())};
}

AudioPcm AudioPcm::fromInt16(std::span<const std::int16_t> interleaved, int sampleRate,
                             int channels)
{
    return {PcmFormat::int16, sampleRate, channels,
            copyBytes(interleaved.data(), interleaved.size_bytes())};
}

int AudioPcm::bytesPerFrame() const
{
    const int width = format == PcmFormat::float32 ? 4 : 2;
    // A negative channel count gives 0 here, which frameCount tests before it divides.
    return width * (channels > 0 ? channels : 0);
}

std::int64_t AudioPcm::frameCount() const
{
    const int perFrame = bytesPerFrame();
    if (!bytes || perFrame <= 0)
        return 0;
    // A trailing partial frame is not counted: 10 bytes of 16-bit stereo, at 4 bytes a frame, give
    // 2 frames.
    return std::int64_t(bytes->size()) / perFrame;
}

double AudioPcm::durationSeconds() const
{
    return sampleRate > 0 ? double(frameCount()) / sampleRate : 0.0;
}

MediaSample MediaSample::video(QImage image, double presentationSeconds,
                               std::optional<double> durationSeconds)
{
    MediaSample s;
    s.kind_ = Kind::video;
    s.image_ = std::move(image);
    s.presentation_ = presentationSeconds;
    s.duration_ = durationSeconds;
    return s;
}

MediaSample MediaSample::still(QImage image, double atSeconds)
{
    return video(std::move(image), atSeconds, stillSeconds);
}

MediaSample MediaSample::audio(AudioPcm pcm, double presentationSeconds)
{
    MediaSample s;
    s.kind_ = Kind::audio;
    // Read before the move on the next line, which would leave pcm without its bytes.
    s.duration_ = pcm.durationSeconds();
    s.pcm_ = std::move(pcm);
    s.presentation_ = presentationSeconds;
    return s;
}

MediaSample MediaSample::retimed(double offsetSeconds) const
{
    MediaSample copy = *this;
    if (offsetSeconds != 0 && std::isfinite(offsetSeconds))
        copy.presentation_ -= offsetSeconds;
    return copy;
}

} // namespace zevrin
