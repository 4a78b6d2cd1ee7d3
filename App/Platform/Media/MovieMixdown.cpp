/*
 * Rewrites one movie as a new MP4: video packets pass through, and sound is either decoded,
 * resampled, summed and encoded once, or passed through as well. A single read loop hands packets
 * to the video window, to the sound copy or to a track's decoder. Decoded sound is added to a
 * shared mix buffer at its track's cursor, and the finished front of that buffer goes to the
 * encoder after each packet. When the source ends, the video window, the decoders with their
 * resamplers, the mix and the encoder are emptied in that order, before the trailer. The result is
 * moved to its destination only once it is closed.
 */
#include "Platform/Media/MovieMixdown.h"

#include "Core/Recording/TemporaryNames.h"
#include "Platform/FileSystem/AtomicFile.h"
#include "Platform/Media/AudioEncoder.h"
#include "Platform/Media/FFmpegError.h"
#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/FFmpegLog.h"
#include "Platform/Media/TrackDecoder.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>
#include <system_error>
#include <vector>

namespace zevrin::MovieMixdown {

namespace {

constexpr int mixRate = 48000;
// `release`, `addToMix`, `drainResampler` and `place` spell out planes 0 and 1 in their pointer
// arrays, so another channel count has to be carried through there too.
constexpr int mixChannels = 2;
// The demuxer hands out packets in time order give or take a second, so a track that has given
// nothing for this long behind the others has ended or is silent there: the mix goes on without
// waiting for it, and what it brings later for that time is dropped. Bounds the mix buffer.
constexpr std::int64_t interleaveSlack = 3 * mixRate;

// One source audio track: its decoder, its converter to the mix format, and where its next
// sample lands on the mix time line.
struct SourceTrack
{
    int streamIndex = -1;
    AVRational timeBase{1, 1};
    CodecContextHandle decoder;
    SwrHandle swr;
    std::int64_t cursor = 0; // mix samples
    bool placed = false;     // cursor set from a first time stamp
    bool ended = false;
};

// Sums the tracks sample by sample. Holds mix samples from `base_` on; samples before the
// slowest unfinished track's cursor are complete and go to the encoder.
class MixBuffer
{
public:
    // Adds `frames` samples at mix position `at`. What lies before `base_` has already gone to the
    // encoder and is cut off: with `base_` at 1000, 480 frames at 900 lose their first 100 and the
    // other 380 land at index 0, while 480 frames at 500 are dropped whole.
    void add(const float* const* planes, int frames, std::int64_t at)
    {
        if (at < base_) {
            const std::int64_t skip = base_ - at;
            if (skip >= frames)
                return;
            at = base_;
            frames -= int(skip);
            for (int c = 0; c < mixChannels; ++c)
                offsets_[std::size_t(c)] = planes[c] + skip;
            // The shifted pointers are kept in a member because `planes` still refers to them
            // after this block.
            planes = offsets_.data();
        }
        const auto start = std::size_t(at - base_);
        for (int c = 0; c < mixChannels; ++c) {
            auto& channel = channels_[std::size_t(c)];
            // Growing fills with zeros, so a gap between the old end and `start` becomes silence
            // and the addition below needs no special case for new samples.
            if (channel.size() < start + std::size_t(frames))
                channel.resize(start + std::size_t(frames), 0.0f);
            for (int i = 0; i < frames; ++i)
                channel[start + std::size_t(i)] += planes[c][i];
        }
    }

    // Hands samples [base, upTo) to `encoder`.
    void release(std::int64_t upTo, AudioEncoder& encoder, const PacketSink& sink)
    {
        // The limit can lie behind `base_`, for instance after a time stamp has set a track's
        // cursor back. What was handed out stays out, and `base_` never decreases.
        if (upTo <= base_)
            return;
        const auto count = std::size_t(upTo - base_);
        for (auto& channel : channels_) {
            // When no track has brought sound as far as `upTo`, the missing part is handed on as
            // silence, so the encoder gets an unbroken run of samples.
            if (channel.size() < count)
                channel.resize(count, 0.0f);
            // Two loud tracks add up past full scale; the encoder would wrap or distort what
            // lies beyond it, so the sum is held at the limit instead.
            for (std::size_t i = 0; i < count; ++i)
                channel[i] = std::clamp(channel[i], -1.0f, 1.0f);
        }
        // These pointers lead into the vectors, so the encoding has to come before the erase
        // below.
        const float* planes[mixChannels] = {channels_[0].data(), channels_[1].data()};
        encoder.encodePlanar(planes, int(count), base_, sink);
        for (auto& channel : channels_)
            channel.erase(channel.begin(), channel.begin() + std::ptrdiff_t(count));
        // Index 0 of each channel stands for `base_`, so the erase and this step belong together;
        // one without the other would shift all later sound.
        base_ = upTo;
    }

    // Channel 0 can speak for both, since `add` and `release` bring the channels to the same
    // length.
    std::int64_t end() const { return base_ + std::int64_t(channels_[0].size()); }
    std::int64_t held() const { return std::int64_t(channels_[0].size()); }

private:
    std::int64_t base_ = 0;
    std::vector<float> channels_[mixChannels];
    std::array<const float*, mixChannels> offsets_{};
};

InputFormatHandle openSource(const std::filesystem::path& from)
{
    InputFormatHandle input;
    AVDictionary* options = nullptr;
    // The lists are passed as options of the open call because they must already apply while the
    // demuxer reads the file's header.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "codec_whitelist", TrackDecoder::allowedCodecs, 0);
    const AVInputFormat* mov = av_find_input_format("mov");
    // The explicit prefix keeps a path with a colon in it from being taken for the address of
    // another protocol.
    const std::string url = "file:" + from.string();
    const int opened = avformat_open_input(input.address(), url.c_str(), mov, &options);
    // The call leaves unused entries in the dictionary, on failure too, so it is freed before the
    // result is checked and the throw leaks nothing.
    av_dict_free(&options);
    if (opened < 0)
        throw Error(Problem::media, ffmpegErrorText(opened));
    ProbeOptions probing(*input.get());
    const int info = avformat_find_stream_info(input.get(), probing.perStream());
    if (info < 0)
        throw Error(Problem::media, ffmpegErrorText(info));
    return input;
}

// Carries over the rotation or flip that a player applies to the picture. A source without a
// matrix leaves the new track without one. The copy belongs to the output stream, so nothing is
// freed here.
void copyDisplayMatrix(const AVStream* from, AVStream* to)
{
    size_t size = 0;
    const std::uint8_t* matrix = av_stream_get_side_data(from, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size == 0)
        return;
    std::uint8_t* copy = av_stream_new_side_data(to, AV_PKT_DATA_DISPLAYMATRIX, size);
    if (!copy)
        throw MediaError("out of memory", AVERROR(ENOMEM));
    std::memcpy(copy, matrix, size);
}

// What becomes of the sound tracks: one mix of them all, or each copied as it is.
enum class Sound { mixed, copied };

// One pass from one source to one output. The constructor leaves both files open with the output
// header written; `run` then may be called once, because it ends by writing the trailer and
// closing the output. A failing step throws, and the caller deals with the unfinished file.
class Mixdown
{
public:
    Mixdown(const std::filesystem::path& from, const std::filesystem::path& temp, Sound sound,
            const Progress& progress, Statistics* statistics)
        : progress_(progress), statistics_(statistics)
    {
        input_ = openSource(from);
        for (unsigned i = 0; i < input_->nb_streams; ++i) {
            const AVStream* s = input_->streams[i];
            // Cover art is stored as a video stream too, marked as an attached picture; it is
            // passed over so that the first moving picture is taken.
            if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                !(s->disposition & AV_DISPOSITION_ATTACHED_PIC) && videoIndex_ < 0)
                videoIndex_ = int(i);
        }
        if (videoIndex_ < 0)
            throw Error(Problem::noVideo, "no video");
        // Sized for all source streams, as `run` looks packets up by their stream index. The
        // entries stay -1 unless `openOutput` adds a copied sound track.
        audioCopies_.assign(input_->nb_streams, -1);
        for (unsigned i = 0; i < input_->nb_streams; ++i)
            if (input_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
                sound == Sound::mixed)
                openTrack(int(i));
        // Comes after the decoders are open, because `openOutput` adds the mixed sound track only
        // when `tracks_` has entries.
        openOutput(temp, sound);
    }

    void run()
    {
        PacketHandle packet = makePacket();
        FrameHandle frame = makeFrame();
        for (;;) {
            const int read = av_read_frame(input_.get(), packet.get());
            if (read == AVERROR_EOF)
                break;
            if (read < 0)
                throw Error(Problem::media, ffmpegErrorText(read));
            const AVStream* stream = input_->streams[packet->stream_index];
            if (progress_ && packet->pts != AV_NOPTS_VALUE)
                progress_(double(packet->pts) * av_q2d(stream->time_base));
            // Decode times follow the order of reading, while presentation times jump about where
            // frames are reordered, so the latter only stand in when the former are missing. A
            // time of 90000 in units of 1/90000 s becomes 48000 mix samples.
            const std::int64_t readAt = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
            if (readAt != AV_NOPTS_VALUE)
                readAt_ = std::max(readAt_,
                                   av_rescale_q(readAt, stream->time_base, AVRational{1, mixRate}));
            // Packets of other streams, such as a second video or subtitles, match no branch and
            // are dropped. With copied sound `tracks_` is empty, so `trackFor` finds nothing.
            if (packet->stream_index == videoIndex_)
                copyVideo(packet.get());
            else if (audioCopies_[std::size_t(packet->stream_index)] >= 0)
                copyAudio(packet.get());
            else if (SourceTrack* track = trackFor(packet->stream_index))
                decode(*track, packet.get(), frame.get());
            // `copyVideo` has already moved the contents out and left the packet blank, for which
            // this does nothing; after the other branches it frees the data before the next read.
            av_packet_unref(packet.get());
            emitReady();
        }
        finishVideo();
        for (auto& track : tracks_) {
            // A null packet tells the decoder that no more input follows, so it gives up the
            // frames it was holding back; `decode` then empties the resampler as well.
            decode(track, nullptr, frame.get());
            track.ended = true;
        }
        noteHeld();
        if (encoder_) {
            // No track can add anything now, so the whole rest is final. The encoder's own delayed
            // packets follow with the flush, and both must be written before the trailer.
            mix_.release(mix_.end(), *encoder_, sink());
            encoder_->flush(sink());
        }
        checkFFmpeg(av_write_trailer(output_.get()), "cannot finish the movie file");
        // Closing writes out what is still buffered, so a full disk may show only here. Checking
        // the result keeps such a file from being moved into place.
        checkFFmpeg(avio_closep(&output_->pb), "cannot close the movie file");
    }

private:
    // Opens a decoder for one sound track. A track that cannot be decoded fails the whole mix; it
    // is not silently left out of the new movie.
    void openTrack(int index)
    {
        const AVStream* s = input_->streams[index];
        const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
        if (!codec || !TrackDecoder::decodable(*s))
            throw Error(Problem::media, "no decoder for the sound track");
        SourceTrack track;
        track.streamIndex = index;
        track.timeBase = s->time_base;
        track.decoder = makeCodecContext(codec);
        checkFFmpeg(avcodec_parameters_to_context(track.decoder.get(), s->codecpar),
                    "cannot read the sound track");
        // Gives the decoder the unit of the packet times, which it needs to correct time stamps
        // when it skips samples at the start.
        track.decoder->pkt_timebase = s->time_base;
        TrackDecoder::limit(*track.decoder.get());
        checkFFmpeg(avcodec_open2(track.decoder.get(), codec, nullptr),
                    "cannot decode the sound track");
        tracks_.push_back(std::move(track));
    }

    // Describes all output tracks, then opens the file and writes the header. The order is fixed:
    // the muxer takes no new tracks after the header, and the header needs an open file.
    void openOutput(const std::filesystem::path& temp, Sound sound)
    {
        checkFFmpeg(avformat_alloc_output_context2(output_.address(), nullptr, "mp4", temp.c_str()),
                    "cannot create the movie");
        const AVStream* in = input_->streams[videoIndex_];
        AVStream* video = avformat_new_stream(output_.get(), nullptr);
        if (!video)
            throw MediaError("cannot add a track", AVERROR(ENOMEM));
        checkFFmpeg(avcodec_parameters_copy(video->codecpar, in->codecpar),
                    "cannot describe the video track");
        // Keep the source's tag (such as "hvc1") only where MPEG-4 knows it for this codec.
        const std::uint32_t tag = in->codecpar->codec_tag;
        // A tag of 0 lets the muxer choose its own; a tag it does not accept for the codec would
        // make writing the header fail.
        if (tag == 0 || av_codec_get_id(output_->oformat->codec_tag, tag) != in->codecpar->codec_id)
            video->codecpar->codec_tag = 0;
        // Only a wish: the muxer may settle on another unit when it writes the header. Packets are
        // therefore rescaled to the output stream's own value when they are written.
        video->time_base = in->time_base;
        video->avg_frame_rate = in->avg_frame_rate;
        video->sample_aspect_ratio = in->sample_aspect_ratio;
        copyDisplayMatrix(in, video);
        videoOut_ = video->index;

        if (sound == Sound::copied) {
            for (unsigned i = 0; i < input_->nb_streams; ++i) {
                const AVStream* s = input_->streams[i];
                if (s->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
                    continue;
                AVStream* audio = avformat_new_stream(output_.get(), nullptr);
                if (!audio)
                    throw MediaError("cannot add a track", AVERROR(ENOMEM));
                checkFFmpeg(avcodec_parameters_copy(audio->codecpar, s->codecpar),
                            "cannot describe the sound track");
                if (av_codec_get_id(output_->oformat->codec_tag, s->codecpar->codec_tag) !=
                    s->codecpar->codec_id)
                    audio->codecpar->codec_tag = 0;
                audio->time_base = s->time_base;
                audioCopies_[i] = audio->index;
            }
        } else if (!tracks_.empty()) {
            encoder_ = std::make_unique<AudioEncoder>(AudioSettings{}, true);
            AVStream* audio = avformat_new_stream(output_.get(), nullptr);
            if (!audio)
                throw MediaError("cannot add a track", AVERROR(ENOMEM));
            checkFFmpeg(avcodec_parameters_from_context(audio->codecpar, encoder_->context()),
                        "cannot describe the sound track");
            audio->time_base = encoder_->timeBase();
            audioOut_ = audio->index;
        }
        checkFFmpeg(avio_open(&output_->pb, temp.c_str(), AVIO_FLAG_WRITE),
                    "cannot create the movie file");
        AVDictionary* options = nullptr;
        // The muxer moves the index ahead of the media data in a second pass while it writes the
        // trailer, so finishing a long movie takes noticeable time.
        av_dict_set(&options, "movflags", "+faststart", 0);
        const int header = avformat_write_header(output_.get(), &options);
        av_dict_free(&options);
        checkFFmpeg(header, "cannot write the movie header");
    }

    SourceTrack* trackFor(int streamIndex)
    {
        for (auto& track : tracks_)
            if (track.streamIndex == streamIndex)
                return &track;
        return nullptr;
    }

    // Makes the callback through which the encoder delivers packets: times go from the encoder's
    // unit to the output track's, and the packet gets the sound track's index. It captures `this`
    // and needs `encoder_` and a written header.
    PacketSink sink()
    {
        return [this](AVPacket* p) {
            av_packet_rescale_ts(p, encoder_->timeBase(), output_->streams[audioOut_]->time_base);
            p->stream_index = audioOut_;
            checkFFmpeg(av_interleaved_write_frame(output_.get(), p),
                        "cannot write to the movie file");
        };
    }

    // Packets keep their bytes and times. The demuxer gives no durations, and the muxer takes
    // the track's end from the latest presentation time plus its duration, so each packet
    // gets the distance to the next presentation time. Frames are reordered by at most a few
    // places, so a small window of packets in decode order always holds that next time; the
    // frame shown last lasts until the source track's end.
    static constexpr std::size_t reorderWindow = 16;

    // Takes the contents of `packet` and queues them. The 17th packet pushes out the oldest, which
    // can thus look at 16 later ones for its end time.
    void copyVideo(AVPacket* packet)
    {
        PacketHandle held = makePacket();
        av_packet_move_ref(held.get(), packet);
        window_.push_back(std::move(held));
        if (window_.size() > reorderWindow)
            writeOldestVideo();
    }

    void finishVideo()
    {
        while (!window_.empty())
            writeOldestVideo();
    }

    // Writes the front of the window, first giving it a duration if it has none. `window_` must
    // not be empty.
    void writeOldestVideo()
    {
        AVPacket* oldest = window_.front().get();
        if (oldest->duration <= 0 && oldest->pts != AV_NOPTS_VALUE) {
            std::int64_t next = AV_NOPTS_VALUE;
            // Finds the nearest later presentation time. For packets in decode order 0, 3, 1, 2
            // the first finds 1 and so lasts one unit, although 3 comes right after it.
            for (const auto& p : window_)
                if (p->pts != AV_NOPTS_VALUE && p->pts > oldest->pts &&
                    (next == AV_NOPTS_VALUE || p->pts < next))
                    next = p->pts;
            // Nothing later is waiting and nothing later was written, so this frame is shown last.
            // If the movie ends with 0, 3, 1, 2, frame 3 takes the track's end; frame 2 also finds
            // nothing later, but 3 has been written by then, so its duration stays unset.
            if (next == AV_NOPTS_VALUE && oldest->pts >= lastWrittenPts_) {
                const AVStream* in = input_->streams[videoIndex_];
                const std::int64_t start = in->start_time != AV_NOPTS_VALUE ? in->start_time : 0;
                if (in->duration > 0)
                    next = start + in->duration;
            }
            // A track end at or before the frame's own time would give a zero or negative
            // duration, so none is set in that case.
            if (next != AV_NOPTS_VALUE && next > oldest->pts)
                oldest->duration = next - oldest->pts;
        }
        if (oldest->pts != AV_NOPTS_VALUE)
            lastWrittenPts_ = std::max(lastWrittenPts_, oldest->pts);
        writeVideo(oldest);
        // `oldest` is owned by the window, so it is removed only after the write.
        window_.pop_front();
    }

    void writeVideo(AVPacket* packet)
    {
        av_packet_rescale_ts(packet, input_->streams[videoIndex_]->time_base,
                             output_->streams[videoOut_]->time_base);
        packet->stream_index = videoOut_;
        // The byte position in the source means nothing in the new file; -1 marks it as unknown.
        packet->pos = -1;
        checkFFmpeg(av_interleaved_write_frame(output_.get(), packet),
                    "cannot write to the movie file");
    }

    // A sound packet taken over as it is, bytes and times.
    void copyAudio(AVPacket* packet)
    {
        const int out = audioCopies_[std::size_t(packet->stream_index)];
        av_packet_rescale_ts(packet, input_->streams[packet->stream_index]->time_base,
                             output_->streams[out]->time_base);
        // Overwritten only now, because both lookups above still need the source's stream index.
        packet->stream_index = out;
        packet->pos = -1;
        checkFFmpeg(av_interleaved_write_frame(output_.get(), packet),
                    "cannot write to the movie file");
    }

    // Sends one packet, or null to drain, and mixes every frame that comes out. Reading until the
    // decoder asks for more input leaves it ready to accept the next packet.
    void decode(SourceTrack& track, const AVPacket* packet, AVFrame* frame)
    {
        const int sent = avcodec_send_packet(track.decoder.get(), packet);
        if (sent < 0 && sent != AVERROR_EOF)
            throw Error(Problem::media, ffmpegErrorText(sent));
        for (;;) {
            const int got = avcodec_receive_frame(track.decoder.get(), frame);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                break;
            if (got < 0)
                throw Error(Problem::media, ffmpegErrorText(got));
            addToMix(track, frame);
            av_frame_unref(frame);
        }
        if (!packet)
            drainResampler(track);
    }

    // Sets up the track's converter from its first decoded frame, whose format, layout and rate
    // are those the samples really have. Later calls return at once.
    void ensureResampler(SourceTrack& track, AVFrame* frame)
    {
        if (track.swr)
            return;
        AVChannelLayout out{};
        av_channel_layout_default(&out, mixChannels);
        checkFFmpeg(swr_alloc_set_opts2(track.swr.address(), &out, AV_SAMPLE_FMT_FLTP, mixRate,
                                        &frame->ch_layout, AVSampleFormat(frame->format),
                                        frame->sample_rate, 0, nullptr),
                    "cannot set up audio conversion");
        // Done between allocation and `swr_init`, because the converter takes its set-up into
        // account only when it is initialised.
        if (frame->ch_layout.nb_channels == 1)
            monoOnBothSides(track.swr.get());
        checkFFmpeg(swr_init(track.swr.get()), "cannot set up audio conversion");
    }

    void addToMix(SourceTrack& track, AVFrame* frame)
    {
        ensureResampler(track, frame);
        const int capacity = swr_get_out_samples(track.swr.get(), frame->nb_samples);
        if (capacity <= 0)
            return;
        resize(capacity);
        std::uint8_t* planes[mixChannels] = {reinterpret_cast<std::uint8_t*>(scratch_[0].data()),
                                             reinterpret_cast<std::uint8_t*>(scratch_[1].data())};
        const int got = checkFFmpeg(
            swr_convert(track.swr.get(), planes, capacity,
                        const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples),
            "audio conversion failed");
        // Place by time stamp, but take small differences as jitter so the track stays seamless.
        const std::int64_t ts = frame->best_effort_timestamp;
        if (ts != AV_NOPTS_VALUE) {
            const std::int64_t at = av_rescale_q(ts, track.timeBase, AVRational{1, mixRate});
            // The tolerance is 960 samples, or 20 ms. With the cursor at 48000, a stamp of 48500
            // is ignored and the sound joins on, while 50000 moves the cursor and leaves silence
            // between. The first stamp is always taken; a frame without one continues at the
            // cursor.
            if (!track.placed || std::llabs(at - track.cursor) > mixRate / 50)
                track.cursor = at;
            track.placed = true;
        }
        place(track, got);
    }

    // Fetches the samples the resampler kept back for its filter and places them right behind the
    // track's last ones. A track that never gave a frame has no converter and is skipped.
    void drainResampler(SourceTrack& track)
    {
        if (!track.swr)
            return;
        const int rest = swr_get_out_samples(track.swr.get(), 0);
        if (rest <= 0)
            return;
        resize(rest);
        std::uint8_t* planes[mixChannels] = {reinterpret_cast<std::uint8_t*>(scratch_[0].data()),
                                             reinterpret_cast<std::uint8_t*>(scratch_[1].data())};
        const int got = swr_convert(track.swr.get(), planes, rest, nullptr, 0);
        if (got > 0)
            place(track, got);
    }

    void place(SourceTrack& track, int frames)
    {
        if (frames <= 0)
            return;
        const float* planes[mixChannels] = {scratch_[0].data(), scratch_[1].data()};
        mix_.add(planes, frames, track.cursor);
        // Advances also for samples that `add` dropped as too late, so the track keeps its place
        // on the time line.
        track.cursor += frames;
    }

    // Only grows, so blocks of varying size do not allocate each time. Old samples may remain
    // behind the new ones; callers go by the frame count, not by the vector's size.
    void resize(int frames)
    {
        for (auto& s : scratch_)
            if (s.size() < std::size_t(frames))
                s.resize(std::size_t(frames));
    }

    // Everything before the slowest unfinished track's cursor is final; a track far behind
    // what is being read holds nothing back.
    void emitReady()
    {
        if (!encoder_)
            return;
        // Measured before the release, when the buffer is at its fullest.
        noteHeld();
        std::optional<std::int64_t> ready;
        for (const auto& track : tracks_) {
            if (track.ended)
                continue;
            // With reading at 480000 (10 s) and slack of 144000 (3 s), a track whose cursor stands
            // at 96000 (2 s) counts as being at 336000 (7 s), and the mix is released up to there.
            const std::int64_t at = std::max(track.cursor, readAt_ - interleaveSlack);
            ready = ready ? std::min(*ready, at) : at;
        }
        if (ready)
            mix_.release(*ready, *encoder_, sink());
    }

    void noteHeld()
    {
        if (statistics_)
            statistics_->mostHeldSeconds =
                std::max(statistics_->mostHeldSeconds, double(mix_.held()) / mixRate);
    }

    Progress progress_;
    Statistics* statistics_ = nullptr;
    std::int64_t readAt_ = 0; // latest packet time read, in mix samples
    InputFormatHandle input_;
    OutputFormatHandle output_;
    int videoIndex_ = -1;
    std::deque<PacketHandle> window_; // video packets in decode order, not yet written
    // The no-time value is the smallest 64-bit number, so the first real time stamp is later than
    // it in both comparisons.
    std::int64_t lastWrittenPts_ = AV_NOPTS_VALUE;
    int videoOut_ = -1;
    int audioOut_ = -1;
    std::vector<int> audioCopies_; // source stream -> copied sound track; -1 for the others
    std::vector<SourceTrack> tracks_;
    std::unique_ptr<AudioEncoder> encoder_;
    MixBuffer mix_;
    std::vector<float> scratch_[mixChannels];
};

} // namespace

namespace {

void rewrite(const std::filesystem::path& from, const std::filesystem::path& to, Sound sound,
             const Progress& progress, Statistics* statistics)
{
    routeFFmpegLog();
    // Shares the destination's folder, so the final move need not cross file systems.
    const std::filesystem::path temp =
        to.parent_path() / TemporaryNames::saving(to.filename().string());
    try {
        {
            // The inner block destroys the mixdown, and with it its handles on both files, before
            // the file is moved.
            Mixdown mixdown(from, temp, sound, progress, statistics);
            mixdown.run();
        }
        try {
            moveIntoPlace(temp, to, Replace::never);
        } catch (const std::system_error& e) {
            throw Error(Problem::media, e.code().message());
        }
    } catch (const Error&) {
        // Uses the form that does not throw: a failed clean-up must not hide the error being
        // reported. A file that was never created is no error either.
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw;
    } catch (const std::exception& e) {
        // Other exceptions become `Error`, so callers have one type to catch. This clause must
        // stay behind the one for `Error`, which also derives from `std::exception` and would lose
        // its specific problem here.
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw Error(Problem::media, e.what());
    }
}

} // namespace

void run(const std::filesystem::path& from, const std::filesystem::path& to,
         const Progress& progress, Statistics* statistics)
{
    rewrite(from, to, Sound::mixed, progress, statistics);
}

void copyIndexFirst(const std::filesystem::path& from, const std::filesystem::path& to)
{
    rewrite(from, to, Sound::copied, {}, nullptr);
}

} // namespace zevrin::MovieMixdown
