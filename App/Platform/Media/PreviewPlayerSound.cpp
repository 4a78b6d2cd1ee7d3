/*
 * Turns the enabled audio tracks into one stream of interleaved float stereo and feeds it to the
 * sink. `feedAudio` writes while the sink has room and asks `pullAudio` for another chunk when the
 * last is used up; that in turn has each lane fill its buffer and adds the lanes together. A lane
 * decodes a frame, pushes it through its tempo filter and collects what comes out. Lanes must be
 * started for a stretch before they are filled. When they run dry or the sink fails, the clock
 * passes to the host.
 */
#include "Platform/Media/PreviewPlayerRenderer.h"

#include "Platform/Runtime/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace zevrin {

namespace {

// `to_chars` writes a point whatever the locale; a decimal comma would be read as the separator
// between two filters in the chain. The shortest form of a double fits in 32 characters.
std::string number(double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

struct InOutFree
{
    void operator()(AVFilterInOut* list) const { avfilter_inout_free(&list); }
};

} // namespace

// Decoded sound in, 48 kHz float stereo at the playback rate out; `atempo` keeps the pitch.
class PreviewPlayer::AudioLane::TempoFilter
{
public:
    // The graph is fixed to one codec format and one rate, so each start of a lane builds a new
    // one. Throws `MediaReadError` when the format cannot be described or the graph cannot be
    // built.
    TempoFilter(const AVCodecContext* codec, double rate)
    {
        graph_ = makeFilterGraph();
        char layout[128] = {};
        if (codec->ch_layout.nb_channels <= 0 ||
            av_channel_layout_describe(&codec->ch_layout, layout, sizeof layout) < 0)
            throw MediaReadError("The sound's channel layout is not supported.");
        const char* sampleFormat = av_get_sample_fmt_name(codec->sample_fmt);
        if (!sampleFormat || codec->sample_rate <= 0)
            throw MediaReadError("The sound's format is not supported.");
        const std::string sourceArguments = "time_base=1/" + std::to_string(codec->sample_rate) +
                                            ":sample_rate=" + std::to_string(codec->sample_rate) +
                                            ":sample_fmt=" + sampleFormat +
                                            ":channel_layout=" + layout;
        if (avfilter_graph_create_filter(&source_, avfilter_get_by_name("abuffer"), "in",
                                         sourceArguments.c_str(), nullptr, graph_.get()) < 0 ||
            avfilter_graph_create_filter(&sink_, avfilter_get_by_name("abuffersink"), "out",
                                         nullptr, nullptr, graph_.get()) < 0)
            throw MediaReadError("The sound filter could not be made.");
        std::string chain = "aresample=" + std::to_string(AudioSink::sampleRate) +
                            ",aformat=sample_fmts=flt:channel_layouts=stereo";
        // At normal speed the tempo filter is left out. A rate of 2 appends ",atempo=2".
        if (std::abs(rate - 1) > 1e-6)
            chain += ",atempo=" + number(rate);
        std::unique_ptr<AVFilterInOut, InOutFree> outputs(avfilter_inout_alloc());
        std::unique_ptr<AVFilterInOut, InOutFree> inputs(avfilter_inout_alloc());
        if (!outputs || !inputs)
            throw MediaReadError("Out of memory.");
        // The names look crossed because they are seen from outside the chain: the source's open
        // output feeds the chain's input "in", and the chain's output "out" feeds the sink. They
        // are duplicated because freeing the list frees them too.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink_;
        // The parser takes over both lists and leaves in the pointers whatever is still
        // unconnected, so ownership is given up before the call and taken back after it, also when
        // parsing fails.
        AVFilterInOut* in = inputs.release();
        AVFilterInOut* out = outputs.release();
        const int parsed =
            avfilter_graph_parse_ptr(graph_.get(), chain.c_str(), &in, &out, nullptr);
        inputs.reset(in);
        outputs.reset(out);
        if (parsed < 0 || avfilter_graph_config(graph_.get(), nullptr) < 0)
            throw MediaReadError("The sound filter could not be made.");
    }

    // Without flags the filter takes over the reference of a counted frame and resets the frame,
    // so its time and length must be read beforehand.
    bool push(AVFrame* frame) { return av_buffersrc_add_frame_flags(source_, frame, 0) >= 0; }
    // A failure here only loses the filter's last few milliseconds of sound.
    void end()
    {
        [[maybe_unused]] const int ended = av_buffersrc_add_frame_flags(source_, nullptr, 0);
    }
    // 0 with a frame, AVERROR(EAGAIN) when it needs input, AVERROR_EOF at the end.
    int pull(AVFrame* frame) { return av_buffersink_get_frame(sink_, frame); }

private:
    FilterGraphHandle graph_;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
};

PreviewPlayer::AudioLane::AudioLane(const MediaTrack& track)
    : track_(track), decoder_(std::make_unique<TrackDecoder>(track.path, track.streamIndex)),
      filtered_(makeFrame())
{
}

// Defaulted here, where `TempoFilter` is a complete type, as destroying its `unique_ptr` requires.
PreviewPlayer::AudioLane::AudioLane(AudioLane&&) noexcept = default;
PreviewPlayer::AudioLane::~AudioLane() = default;

// The lane counts as ended until everything has succeeded, so after a failure `fill` has nothing
// to decode and the other lanes play on.
bool PreviewPlayer::AudioLane::start(double t, double rate)
{
    samples_.clear();
    tempo_.reset();
    silenceFrames_ = 0;
    done_ = true;
    if (t >= track_.end())
        return false;
    try {
        // For a stretch from 2 and a track starting at 5, decoding begins at 5. At rate 2 the 3
        // seconds between become 1.5 seconds of silence, 72000 frames at 48 kHz.
        const double from = std::max(t, track_.start);
        decoder_->seek(from);
        tempo_ = std::make_unique<TempoFilter>(decoder_->codec(), rate);
        dropUntil_ = from;
        dropSamples_ = 0;
        rate_ = rate;
        // Made as it is played: a track may start minutes (or, in a damaged file, years)
        // after the stretch.
        silenceFrames_ = static_cast<std::uint64_t>(
            std::clamp((from - t) / rate * AudioSink::sampleRate, 0.0, 1e15));
        done_ = false;
        return true;
    } catch (const MediaReadError& error) {
        Log::error(std::string("trim: preview plays without a sound track: ") + error.what());
        return false;
    }
}

// False means no more will be decoded, not that the buffer is empty: samples may still wait, and
// `pullAudio` plays them out. True means at least `frames` are ready.
bool PreviewPlayer::AudioLane::fill(std::size_t frames)
{
    // With 300 silent frames left, an empty buffer and 1024 asked for, the 300 go in first and
    // decoding supplies the other 724 or more.
    if (silenceFrames_ > 0 && availableFrames() < frames) {
        const std::size_t more =
            static_cast<std::size_t>(std::min<std::uint64_t>(silenceFrames_, frames));
        samples_.insert(samples_.end(), more * AudioSink::channels, 0.0F);
        silenceFrames_ -= more;
        if (availableFrames() >= frames)
            return true;
    }
    try {
        while (!done_ && availableFrames() < frames)
            pullOnce();
    } catch (const MediaReadError& error) {
        Log::error(std::string("trim: preview sound track stopped: ") + error.what());
        done_ = true;
    }
    return !done_;
}

// A lane with fewer samples than the mix leaves the rest of it untouched, which sounds as silence
// from this lane.
void PreviewPlayer::AudioLane::mixInto(std::vector<float>& mix)
{
    const std::size_t count = std::min(mix.size(), samples_.size());
    for (std::size_t i = 0; i < count; ++i)
        mix[i] += samples_[i];
    samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(count));
}

// One step of the lane: takes a filtered frame if one is ready, and decodes only when the filter
// asks for input. It may add no samples at all, so `fill` calls it in a loop.
void PreviewPlayer::AudioLane::pullOnce()
{
    av_frame_unref(filtered_.get());
    const int pulled = tempo_->pull(filtered_.get());
    if (pulled == 0) {
        const std::size_t count =
            static_cast<std::size_t>(filtered_->nb_samples) * AudioSink::channels;
        const auto* data = reinterpret_cast<const float*>(filtered_->data[0]);
        // The cut may span several filtered frames: with 960 samples to drop and 800 in this
        // frame, all 800 go and 160 are left for the next.
        const std::size_t skip = std::min(count, dropSamples_);
        dropSamples_ -= skip;
        samples_.insert(samples_.end(), data + skip, data + count);
        return;
    }
    if (pulled == AVERROR_EOF) {
        done_ = true;
        return;
    }
    if (pulled != AVERROR(EAGAIN))
        throw MediaReadError("The sound could not be filtered.");
    AVFrame* frame = decoder_->next();
    // Ending the input makes the filter release what it still holds; later pulls return that sound
    // and then the end, which sets `done_`.
    if (!frame) {
        tempo_->end();
        return;
    }
    const double start = decoder_->secondsOf(frame);
    const double length =
        frame->sample_rate > 0 ? frame->nb_samples / double(frame->sample_rate) : 0;
    if (dropUntil_) {
        // Sound before the stretch's start is cut off after the filter, where it lasts
        // 1/rate as long.
        if (start + length <= *dropUntil_)
            return;
        // A frame starting 0.02 seconds early at rate 2 leaves 0.01 seconds to cut, 480 frames or
        // 960 samples at 48 kHz. Rounding to whole frames before multiplying by the channels keeps
        // left and right in their places.
        const double early = std::max(0.0, *dropUntil_ - start) / rate_;
        dropSamples_ =
            static_cast<std::size_t>(early * AudioSink::sampleRate) * AudioSink::channels;
        dropUntil_.reset();
    }
    if (!tempo_->push(frame))
        throw MediaReadError("The sound could not be filtered.");
}

// A track without an entry in `enabled_` counts as enabled.
bool PreviewPlayer::Renderer::openAudio()
{
    const std::vector<MediaTrack>& tracks = composition_.tracks();
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].kind == TrackKind::audio && (i >= enabled_.size() || enabled_[i]))
            chosen.push_back(i);
    // Lanes keep their decoders from stretch to stretch and are rebuilt only when the choice of
    // tracks changes. The choice is recorded even if a track fails to open, so that track is not
    // tried again at every play.
    if (chosen != laneTracks_) {
        lanes_.clear();
        laneTracks_ = chosen;
        for (const std::size_t index : chosen) {
            try {
                lanes_.emplace_back(tracks[index]);
            } catch (const MediaReadError& error) {
                Log::error(std::string("trim: preview plays without a sound track: ") +
                           error.what());
            }
        }
    }
    return !lanes_.empty();
}

// While any lane goes on, a chunk is 1024 frames, and lanes that have ended add what they have
// left. After that, one last chunk as long as the longest remainder empties them all.
bool PreviewPlayer::Renderer::pullAudio()
{
    constexpr std::size_t chunkFrames = 1024;
    std::size_t frames = chunkFrames;
    bool anyLeft = false;
    for (AudioLane& lane : lanes_) {
        if (lane.fill(chunkFrames)) {
            anyLeft = true;
            frames = std::min(frames, lane.availableFrames());
        }
    }
    if (!anyLeft) {
        // The lanes that ended early may still hold their last few samples.
        frames = 0;
        for (const AudioLane& lane : lanes_)
            frames = std::max(frames, lane.availableFrames());
        if (frames == 0) {
            audioDone_ = true;
            return false;
        }
    }
    std::vector<float> mix(frames * AudioSink::channels, 0.0F);
    for (AudioLane& lane : lanes_)
        lane.mixInto(mix);
    // Tracks are added at full volume, so 0.8 and 0.7 make 1.5, which is limited to 1.
    for (float& sample : mix)
        sample = std::clamp(sample, -1.0F, 1.0F);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(mix.data());
    pending_.assign(bytes, bytes + mix.size() * sizeof(float));
    pendingOffset_ = 0;
    return true;
}

void PreviewPlayer::Renderer::feedAudio()
{
    if (!onAudio_ || !sink_)
        return;
    try {
        if (!sink_->healthy()) {
            Log::error("trim: the sound output went away; the preview plays on");
            toHostClock();
            return;
        }
        while (true) {
            const std::size_t room = sink_->writableBytes();
            if (room == 0)
                break;
            // A new chunk is mixed only when the old one is fully written, since `pullAudio`
            // overwrites `pending_`. If 8192 bytes wait and there is room for 5000, the other 3192
            // go out first on a later round.
            if (pendingOffset_ >= pending_.size() && !pullAudio())
                break;
            const std::size_t bytes = std::min(room, pending_.size() - pendingOffset_);
            if (!sink_->write(pending_.data() + pendingOffset_, bytes))
                break;
            pendingOffset_ += bytes;
            writtenSeconds_ += static_cast<double>(bytes) / AudioSink::bytesPerSecond;
        }
        // Once the last sound is written the picture goes on by the host clock from where the
        // sound clock stands, while the sink plays out what it holds. Waiting for the sink
        // to report the end instead stalls the picture: a server reports its position in
        // steps, and the last one may come long after the sound has been heard.
        if (audioDone_ && pendingOffset_ >= pending_.size()) {
            // The hand-over clears `onAudio_`, so later calls return at the top and the sink is
            // finished once per stretch. The sink is kept, because closing it would cut off the
            // sound it still holds.
            sink_->finish();
            handOverToHost();
        }
    } catch (const MediaReadError& error) {
        Log::error(std::string("trim: preview sound stopped: ") + error.what());
        toHostClock();
    }
}

} // namespace zevrin
