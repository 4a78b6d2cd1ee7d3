#pragma once
// One timed piece of media on its way to a writer: a video frame (a BGRA image) or a run of PCM
// audio, with its presentation time and duration in seconds. Times are on whatever clock the
// producer chose (the host clock for captures, file time once re-timed); the sample does not know.
//
// Samples are values: copying one shares the pixels or the audio bytes (both are immutable once
// made), so keeping the last frame, making a still of it or re-timing it costs no copy of the data.

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zevrin {

class YuvPicture;

enum class PcmFormat {
    float32, // interleaved 32-bit float, -1 … 1
    int16    // interleaved signed 16-bit
};

// Interleaved PCM of any rate and channel count (channels in the usual order for the count:
// 1 mono, 2 left/right, 6 the 5.1 layout …).
struct AudioPcm
{
    PcmFormat format = PcmFormat::float32;
    int sampleRate = 48000;
    int channels = 2;
    std::shared_ptr<const std::vector<std::byte>> bytes;

    static AudioPcm fromFloat(std::span<const float> interleaved, int sampleRate, int channels);
    static AudioPcm fromInt16(std::span<const std::int16_t> interleaved, int sampleRate,
                              int channels);

    int bytesPerFrame() const;
    // Whole frames held (one frame = one value per channel).
    std::int64_t frameCount() const;
    double durationSeconds() const;
    const std::byte* data() const { return bytes ? bytes->data() : nullptr; }
};

class MediaSample
{
public:
    enum class Kind { video, audio };

    // The length given to a still: one frame at 30 frames per second.
    static constexpr double stillSeconds = 1.0 / 30.0;

    // A frame; the image should be QImage::Format_RGB32, ARGB32 or ARGB32_Premultiplied (BGRA in
    // memory); other formats are converted when written. Without a duration the frame lasts until
    // the next one.
    static MediaSample video(QImage image, double presentationSeconds,
                             std::optional<double> durationSeconds = std::nullopt);
    // A repeat of an earlier frame stamped with a new time, lasting `stillSeconds`.
    static MediaSample still(QImage image, double atSeconds);
    // Audio; its duration is the PCM's length.
    static MediaSample audio(AudioPcm pcm, double presentationSeconds);

    Kind kind() const { return kind_; }
    double presentationTime() const { return presentation_; }
    std::optional<double> duration() const { return duration_; }
    // Presentation time plus duration, or the presentation time alone without a duration.
    double endTime() const { return duration_ ? presentation_ + *duration_ : presentation_; }

    // Empty for audio samples.
    const QImage& image() const { return image_; }
    // Empty (no bytes) for video samples.
    const AudioPcm& pcm() const { return pcm_; }

    // The frame already converted for the encoders, shared by the movies that write the same
    // pixels (VideoFrameConverter); null when each encoder converts the image itself.
    const std::shared_ptr<const YuvPicture>& converted() const { return converted_; }
    MediaSample withConverted(std::shared_ptr<const YuvPicture> picture) const
    {
        MediaSample copy = *this;
        copy.converted_ = std::move(picture);
        return copy;
    }

    // A copy whose presentation time is moved earlier by `offsetSeconds` (the duration stays).
    // An offset of zero, or one that is not a finite number, gives the sample unchanged.
    MediaSample retimed(double offsetSeconds) const;

private:
    MediaSample() = default;

    Kind kind_ = Kind::video;
    double presentation_ = 0;
    std::optional<double> duration_;
    QImage image_;
    std::shared_ptr<const YuvPicture> converted_;
    AudioPcm pcm_;
};

} // namespace zevrin
