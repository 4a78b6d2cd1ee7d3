/*
 * Mixes audio tracks into one stereo float stream, handed to a sink in output order. For each
 * piece of the edit, `run` pulls source samples from one `TrackFeed` per track by absolute
 * position, passes them through a `Stretcher` when the rate is not 1, and collects them in a
 * `PieceVoice` until each track has samples for the same step. Music comes from a `MusicFeed` that
 * lives across the pieces, so cuts in the picture do not restart it. Positions are whole samples
 * at the mix rate, and gaps become silence, which keeps tracks, music and output aligned.
 */
#include "Platform/Media/EditSound.h"

#include "Platform/Media/AudioEncoder.h"
#include "Platform/Media/FFmpegError.h"
#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/TrackDecoder.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

namespace zevrin {

namespace {

constexpr int soundRate = EditSound::sampleRate;
// Source samples read and stretched per step: long enough for the stretcher's window, short
// enough that a long piece costs little memory and a cancel is seen soon.
constexpr std::int64_t chunkSamples = 2 * soundRate;
// A frame whose time stamp is this close to where the track had got to follows on seamlessly.
constexpr std::int64_t seamSlack = soundRate / 50;
// A piece starting this far ahead of where a track is read is reached by seeking.
constexpr std::int64_t seekAhead = 2 * soundRate;

std::int64_t samplesAt(double seconds)
{
    // Rounds to the nearest sample rather than down, so 1.00001 s (48000.48 samples) becomes 48000
    // and 2.00002 s (96000.96) becomes 96001.
    return std::llround(seconds * soundRate);
}

// Stereo float samples, one vector per channel.
struct Planes
{
    // Both vectors must have the same length: `size` looks only at the first, and the mixing loops
    // index the two alike.
    std::array<std::vector<float>, EditSound::channels> c;

    std::int64_t size() const { return std::int64_t(c[0].size()); }
    void append(const float* const* planes, std::int64_t n)
    {
        for (std::size_t i = 0; i < c.size(); ++i)
            c[i].insert(c[i].end(), planes[i], planes[i] + n);
    }
    void appendFrom(const Planes& other, std::int64_t from, std::int64_t n)
    {
        // `from` counts from the front of `other`, not from the start of the track, and the range
        // must lie inside it, as nothing is checked here.
        for (std::size_t i = 0; i < c.size(); ++i)
            c[i].insert(c[i].end(), other.c[i].begin() + from, other.c[i].begin() + from + n);
    }
    void appendSilence(std::int64_t n)
    {
        for (auto& channel : c)
            channel.insert(channel.end(), std::size_t(n), 0.0f);
    }
    void dropFront(std::int64_t n)
    {
        // `n` must not exceed `size()`. The samples that stay move to the front, so whoever tracks
        // the position of the first one has to advance it by `n`.
        for (auto& channel : c)
            channel.erase(channel.begin(), channel.begin() + std::ptrdiff_t(n));
    }
    void clear()
    {
        for (auto& channel : c)
            channel.clear();
    }
};

// One audio track decoded and converted to the mix format, read by absolute sample position.
class TrackFeed
{
public:
    TrackFeed(const QString& path, int streamIndex, const std::atomic<bool>* cancel)
        : decoder_(path, streamIndex, cancel)
    {
    }

    // Appends exactly the samples [from, to) of the track to `out`; silence where it has none.
    void read(std::int64_t from, std::int64_t to, Planes& out)
    {
        // Short skips forward are decoded through, since a seek costs more than it saves there;
        // going back, a far skip or the first read needs a seek. With pending samples ending at
        // 100000, a read from 190000 decodes on, while one from 200000 lies beyond 196000 and
        // seeks.
        if (!placed_ || from < pendingAt_ || from > pendingAt_ + pending_.size() + seekAhead) {
            decoder_.seek(double(from) / soundRate);
            pending_.clear();
            placed_ = false;
            // A seek can lead back from the end of the track to where there is sound, so the end
            // mark has to go as well.
            ended_ = false;
        }
        // `at` is the next sample owed to `out`. Each round either moves it forward through
        // silence or pending samples, or decodes a frame and looks again, so a seek that lands
        // before `from` is made good by decoding up to it.
        std::int64_t at = from;
        while (at < to) {
            // Pending samples cover [pendingAt_, pendingAt_ + size).
            if (placed_ && at < pendingAt_) {
                // The track has nothing until `pendingAt_`, because it starts late or its time
                // stamps jumped. The gap is cut at `to` so that no more than the requested range
                // is written.
                const std::int64_t gap = std::min(pendingAt_, to) - at;
                out.appendSilence(gap);
                at += gap;
                continue;
            }
            if (placed_ && at < pendingAt_ + pending_.size()) {
                const std::int64_t n = std::min(pendingAt_ + pending_.size(), to) - at;
                out.appendFrom(pending_, at - pendingAt_, n);
                at += n;
                continue;
            }
            if (ended_ || !decodeMore()) {
                // Remembered so that later reads past the end give silence without asking the
                // decoder again.
                ended_ = true;
                out.appendSilence(to - at);
                at = to;
            }
        }
        // What lies before `to` is not needed again.
        if (placed_ && to > pendingAt_) {
            const std::int64_t n = std::min(to - pendingAt_, pending_.size());
            pending_.dropFront(n);
            // `pendingAt_` moves along even when nothing stays pending. It then marks where
            // decoding had got to, which is what the next frame's stamp is compared with.
            pendingAt_ += n;
        }
    }

    // The track's whole length in seconds (0 when the file does not say).
    double seconds() const
    {
        const AVStream* s = decoder_.stream();
        // An unknown stream duration is a negative value in FFmpeg, so it fails this test and the
        // container's duration is used instead. A stream duration of 144000 in units of 1/48000
        // gives 3 s.
        if (s && s->duration > 0)
            return double(s->duration) * av_q2d(s->time_base);
        const AVFormatContext* f = decoder_.format();
        return f && f->duration > 0 ? double(f->duration) / AV_TIME_BASE : 0;
    }

private:
    // Decodes one more frame into the pending samples; false at the end of the track.
    bool decodeMore()
    {
        AVFrame* frame = decoder_.next();
        if (!frame)
            return false;
        // Set up on the first decoded frame, because its layout, sample format and rate are the
        // converter's input side.
        if (!swr_) {
            AVChannelLayout stereo{};
            av_channel_layout_default(&stereo, EditSound::channels);
            checkFFmpeg(swr_alloc_set_opts2(swr_.address(), &stereo, AV_SAMPLE_FMT_FLTP, soundRate,
                                            &frame->ch_layout, AVSampleFormat(frame->format),
                                            frame->sample_rate, 0, nullptr),
                        "cannot set up audio conversion");
            // Has to happen before `swr_init`, which fixes how input channels map to output
            // channels.
            if (frame->ch_layout.nb_channels == 1)
                monoOnBothSides(swr_.get());
            checkFFmpeg(swr_init(swr_.get()), "cannot set up audio conversion");
        }
        // An upper bound that includes samples the resampler still holds back. The count really
        // written is `got`, and only that many are appended from the scratch buffers.
        const int capacity = swr_get_out_samples(swr_.get(), frame->nb_samples);
        if (capacity <= 0)
            return true;
        for (auto& channel : scratch_.c)
            channel.resize(std::size_t(capacity));
        std::uint8_t* planes[EditSound::channels] = {
            reinterpret_cast<std::uint8_t*>(scratch_.c[0].data()),
            reinterpret_cast<std::uint8_t*>(scratch_.c[1].data())};
        const int got = checkFFmpeg(
            swr_convert(swr_.get(), planes, capacity,
                        const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples),
            "audio conversion failed");
        const std::int64_t stamped = samplesAt(decoder_.secondsOf(frame));
        const std::int64_t end = pendingAt_ + pending_.size();
        // Small differences are ignored and the samples joined, as stamps are often rounded. With
        // the track at 48000, a frame stamped 48500 is appended directly, while one stamped 50000
        // is 2000 off, more than the 960 allowed, so pending restarts there and `read` fills the
        // gap with silence. Clearing loses nothing still owed, since `read` decodes only once it
        // has used up what is pending.
        if (!placed_ || std::llabs(stamped - end) > seamSlack) {
            // A jump in the track's times (or its first frame): start afresh from the stamp.
            pending_.clear();
            pendingAt_ = stamped;
            placed_ = true;
        }
        const float* from[EditSound::channels] = {scratch_.c[0].data(), scratch_.c[1].data()};
        pending_.append(from, got);
        return true;
    }

    TrackDecoder decoder_;
    SwrHandle swr_;
    Planes pending_;
    Planes scratch_;
    // Track position of the first sample in `pending_`; meaningful only while `placed_` is true.
    std::int64_t pendingAt_ = 0;
    bool placed_ = false;
    bool ended_ = false;
};

// Changes the length of a stream of samples by 1/tempo without changing its pitch.
class Stretcher
{
public:
    explicit Stretcher(double tempo)
    {
        graph_ = makeFilterGraph();
        char args[160];
        // The time base is one sample, so the `pts` set in `push` is simply the count of samples
        // fed so far.
        std::snprintf(args, sizeof args,
                      "sample_rate=%d:sample_fmt=fltp:channel_layout=stereo:time_base=1/%d",
                      soundRate, soundRate);
        checkFFmpeg(avfilter_graph_create_filter(&source_, avfilter_get_by_name("abuffer"), "in",
                                                 args, nullptr, graph_.get()),
                    "cannot set up the sound stretch");
        checkFFmpeg(avfilter_graph_create_filter(&sink_, avfilter_get_by_name("abuffersink"), "out",
                                                 nullptr, nullptr, graph_.get()),
                    "cannot set up the sound stretch");
        char chain[200];
        // Both chains end in `aformat`, which pins the output to planar float stereo at the mix
        // rate; `drain` relies on that when it reads two float planes.
        if (EditSound::hasRubberband())
            std::snprintf(chain, sizeof chain,
                          "rubberband=tempo=%.9g:pitchq=quality,aformat=sample_fmts=fltp:"
                          "sample_rates=%d:channel_layouts=stereo",
                          tempo, soundRate);
        else
            std::snprintf(chain, sizeof chain,
                          "atempo=%.9g,aformat=sample_fmts=fltp:sample_rates=%d:"
                          "channel_layouts=stereo",
                          tempo, soundRate);
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        // The names are seen from the chain's side: the output of `source_` is joined to the
        // chain's open input "in", and the chain's open output "out" to `sink_`.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink_;
        const int parsed =
            avfilter_graph_parse_ptr(graph_.get(), chain, &inputs, &outputs, nullptr);
        // Parsing may leave entries in either list, so both are freed before the result is
        // checked; a throw first would leak them.
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        checkFFmpeg(parsed, "cannot set up the sound stretch");
        checkFFmpeg(avfilter_graph_config(graph_.get(), nullptr),
                    "cannot set up the sound stretch");
        frame_ = makeFrame();
    }

    // Feeds `in` (all of it); null ends the stream. Appends what came out to `out`.
    void push(const Planes* in, Planes& out)
    {
        // Ending the stream makes the filter give up the samples held in its window. Nothing may
        // be pushed afterwards, so each stretched piece gets its own `Stretcher`.
        if (!in) {
            checkFFmpeg(av_buffersrc_add_frame(source_, nullptr), "the sound stretch failed");
            drain(out);
            return;
        }
        // The stretcher works in real-time blocks; a large frame at once overruns its buffers.
        for (std::int64_t at = 0; at < in->size(); at += blockSamples) {
            // A chunk of 96000 samples goes in as 93 blocks of 1024 and a last one of 768.
            const auto n = int(std::min<std::int64_t>(blockSamples, in->size() - at));
            av_frame_unref(frame_.get());
            frame_->nb_samples = n;
            frame_->format = AV_SAMPLE_FMT_FLTP;
            frame_->sample_rate = soundRate;
            av_channel_layout_default(&frame_->ch_layout, EditSound::channels);
            frame_->pts = fed_;
            // Allocated anew for each block, because the buffer source takes over the frame's
            // reference and leaves the frame empty.
            checkFFmpeg(av_frame_get_buffer(frame_.get(), 0), "out of memory");
            for (int c = 0; c < EditSound::channels; ++c) {
                const auto& channel = in->c[std::size_t(c)];
                std::copy(channel.begin() + at, channel.begin() + at + n,
                          reinterpret_cast<float*>(frame_->extended_data[c]));
            }
            fed_ += n;
            checkFFmpeg(av_buffersrc_add_frame(source_, frame_.get()), "the sound stretch failed");
            // Draining after each block keeps output from piling up in the sink, and `frame_` is
            // free for reuse here since its contents were handed over.
            drain(out);
        }
    }

private:
    static constexpr int blockSamples = 1024;

    void drain(Planes& out)
    {
        for (;;) {
            av_frame_unref(frame_.get());
            const int got = av_buffersink_get_frame(sink_, frame_.get());
            // EAGAIN means the filter wants more input first, EOF that the flushed stream is
            // finished. Both are normal ends of the loop; other errors throw.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                break;
            checkFFmpeg(got, "the sound stretch failed");
            const float* planes[EditSound::channels] = {
                reinterpret_cast<const float*>(frame_->extended_data[0]),
                reinterpret_cast<const float*>(frame_->extended_data[1])};
            out.append(planes, frame_->nb_samples);
        }
    }

    FilterGraphHandle graph_;
    AVFilterContext* source_ = nullptr; // owned by the graph
    AVFilterContext* sink_ = nullptr;   // owned by the graph
    FrameHandle frame_;
    std::int64_t fed_ = 0;
};

// The music read from its start again and again, each copy `copySamples` long.
class MusicFeed
{
public:
    // `copySamples` must be above zero, or `read` would never advance. `EditSound` keeps music
    // only when it is longer than `minMusicSeconds`, which makes a copy at least 24000 samples.
    MusicFeed(const QString& path, int streamIndex, std::int64_t copySamples,
              const std::atomic<bool>* cancel)
        : path_(path), streamIndex_(streamIndex), copySamples_(copySamples), cancel_(cancel)
    {
    }

    void read(std::int64_t n, Planes& out)
    {
        while (n > 0) {
            // A new feed starts the music over. With copies of 144000 samples and the position at
            // 140000, a request for 10000 takes 4000 from this copy and 6000 from the next.
            if (!feed_ || position_ >= copySamples_) {
                feed_ = std::make_unique<TrackFeed>(path_, streamIndex_, cancel_);
                position_ = 0;
            }
            const std::int64_t take = std::min(n, copySamples_ - position_);
            feed_->read(position_, position_ + take, out);
            position_ += take;
            n -= take;
        }
    }

private:
    QString path_;
    int streamIndex_;
    std::int64_t copySamples_;
    const std::atomic<bool>* cancel_;
    std::unique_ptr<TrackFeed> feed_;
    std::int64_t position_ = 0;
};

// One track's share of one piece: read at the source's pace and stretched to the piece's rate.
struct PieceVoice
{
    // Borrowed from `run`, whose feeds outlive the pieces, so a piece that follows closely in the
    // source continues without a seek.
    TrackFeed* feed = nullptr;
    // Null when the piece plays at its original rate; samples then go straight into `ready`.
    std::unique_ptr<Stretcher> stretch;
    std::int64_t next = 0; // source sample read next
    std::int64_t end = 0;  // source sample where the piece ends
    bool flushed = false;
    Planes ready; // output samples not yet mixed
};

} // namespace

bool EditSound::hasRubberband()
{
    // Only asks whether the linked libavfilter has the filter registered; nothing is created.
    return avfilter_get_by_name("rubberband") != nullptr;
}

EditSound::EditSound(std::vector<Track> tracks, std::vector<TimeMap::Piece> pieces,
                     std::optional<Music> music, const std::atomic<bool>* cancel)
    : tracks_(std::move(tracks)), pieces_(std::move(pieces)), cancel_(cancel)
{
    if (!music)
        return;
    try {
        const TrackDecoder container(music->path, -1, cancel);
        const AVFormatContext* format = container.format();
        for (unsigned i = 0; format && i < format->nb_streams; ++i)
            if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                musicStream_ = int(i);
                break;
            }
        // The length decides both whether the music is kept and where its loop restarts. Without
        // an audio stream it stays 0 and the music is dropped below.
        if (musicStream_ >= 0)
            musicSeconds_ = TrackFeed(music->path, musicStream_, cancel).seconds();
    } catch (const MediaCancelled&) {
        // Caught ahead of the general handler so that a cancel reaches the caller instead of
        // passing for unreadable music.
        throw;
    } catch (const std::exception&) {
        musicSeconds_ = 0;
    }
    if (musicSeconds_ > minMusicSeconds)
        music_ = std::move(music);
}

void EditSound::run(const Sink& sink) const
{
    // Built afresh on each call, so a run starts with no read position left over from an earlier
    // one.
    std::vector<std::unique_ptr<TrackFeed>> feeds;
    for (const Track& track : tracks_)
        feeds.push_back(std::make_unique<TrackFeed>(track.path, track.streamIndex, cancel_));
    std::optional<MusicFeed> music;
    if (music_)
        music.emplace(music_->path, musicStream_, samplesAt(musicSeconds_), cancel_);

    Planes mix;
    Planes bed;
    Planes read;
    for (const TimeMap::Piece& piece : pieces_) {
        const std::int64_t outStart = samplesAt(piece.out);
        // The difference of two rounded edges, not a rounded length, so rounding errors do not add
        // up over many pieces. Pieces from 0 to 1.00001 s and on to 2.00002 s get 48000 and 48001
        // samples, 96001 together; rounding each length would give 96000 and leave the end one
        // sample short.
        const std::int64_t length = samplesAt(piece.outEnd()) - outStart;
        const bool stretched = piece.rate != 1;
        std::vector<PieceVoice> voices(feeds.size());
        for (std::size_t i = 0; i < feeds.size(); ++i) {
            voices[i].feed = feeds[i].get();
            voices[i].next = samplesAt(piece.src0);
            // Unstretched, the source range is set to the output length, so the samples fit
            // exactly whatever the rounding. Stretched, the range comes from the source: at rate
            // 2, source 4 s to 8 s reads samples 192000 to 384000 for 96000 samples of output.
            voices[i].end = stretched ? samplesAt(piece.src1) : voices[i].next + length;
            if (stretched)
                voices[i].stretch = std::make_unique<Stretcher>(piece.rate);
        }
        std::int64_t done = 0;
        while (done < length) {
            if (cancel_ && cancel_->load())
                throw MediaCancelled();
            const std::int64_t left = length - done;
            // Starts as the most that may be written and shrinks to what the least advanced voice
            // has ready, as a sample can be mixed only once each voice has it.
            std::int64_t step = std::min(left, chunkSamples);
            for (PieceVoice& voice : voices) {
                if (voice.next < voice.end) {
                    const std::int64_t take = std::min(chunkSamples, voice.end - voice.next);
                    read.clear();
                    voice.feed->read(voice.next, voice.next + take, stretched ? read : voice.ready);
                    voice.next += take;
                    if (stretched)
                        voice.stretch->push(&read, voice.ready);
                }
                if (voice.next >= voice.end && stretched && !voice.flushed) {
                    // Run once, when the source range is used up, to get the tail out of the
                    // stretcher; `flushed` prevents a second end of stream.
                    voice.stretch->push(nullptr, voice.ready);
                    voice.flushed = true;
                }
                // A stretch that came out short is made up with silence at the piece's end.
                if (voice.next >= voice.end && (!stretched || voice.flushed) &&
                    voice.ready.size() < left)
                    voice.ready.appendSilence(left - voice.ready.size());
                // A surplus in `ready` waits for the next round. What a stretch yields beyond the
                // piece's length is dropped with the voice when the piece ends.
                step = std::min(step, voice.ready.size());
            }
            // Can happen only while some voice still has source to read: a finished one has been
            // filled up to `left`, which is above zero. Each such round therefore reads on, and
            // the loop ends.
            if (step <= 0)
                continue; // the stretchers are still filling their windows
            mix.clear();
            // Starting from silence lets the voices simply be added, and leaves a valid bed for
            // the music when there are no tracks.
            mix.appendSilence(step);
            for (PieceVoice& voice : voices) {
                for (std::size_t c = 0; c < mix.c.size(); ++c)
                    for (std::int64_t i = 0; i < step; ++i)
                        mix.c[c][std::size_t(i)] += voice.ready.c[c][std::size_t(i)];
                voice.ready.dropFront(step);
            }
            const std::int64_t at = outStart + done;
            if (music) {
                bed.clear();
                // Takes exactly `step` samples, so the music's position advances in step with the
                // output, across pieces too.
                music->read(step, bed);
                for (std::int64_t i = 0; i < step; ++i) {
                    // Evaluated per sample at output time, so fades are smooth and do not depend
                    // on chunk size; sample 96000 asks for the gain at 2 s. Without a gain
                    // function the music plays at full level.
                    const float gain = music_->gain ? music_->gain(double(at + i) / soundRate) : 1;
                    for (std::size_t c = 0; c < mix.c.size(); ++c)
                        mix.c[c][std::size_t(i)] += gain * bed.c[c][std::size_t(i)];
                }
            }
            // Loud tracks add up past full scale; the encoder would distort what lies beyond.
            for (auto& channel : mix.c)
                for (float& v : channel)
                    v = std::clamp(v, -1.0f, 1.0f);
            const float* planes[channels] = {mix.c[0].data(), mix.c[1].data()};
            // The planes point into `mix`, which the next round overwrites, so a sink has to use
            // or copy them before it returns.
            sink(planes, int(step), at);
            done += step;
        }
    }
}

} // namespace zevrin
