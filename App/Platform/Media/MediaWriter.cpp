/*
 * Encodes queued samples on one thread per input and interleaves the packets into a single movie
 * file through FFmpeg. A sample goes from append into the queue, run takes it out, process hands
 * it to the encoder, and writePacket passes the packets to the shared muxer under its lock. Inputs
 * have to be added before startWriting, and a session started before samples are accepted. The
 * atomic status ties the threads together: the first failure on an encoder thread changes it and
 * stops all inputs, while finishing lets them drain before the trailer is written.
 */
#include "Platform/Media/MediaWriter.h"

#include "Platform/FileSystem/UniqueFd.h"
#include "Platform/Media/AudioEncoder.h"
#include "Platform/Media/FFmpegError.h"
#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/FFmpegLog.h"
#include "Platform/Media/VideoEncoder.h"

extern "C" {
#include <libavutil/display.h>
}

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zevrin {

namespace {
// NaN marks a session time as unset because zero and negative values are valid times. It never
// equals itself, so it has to be tested with isnan.
constexpr double notSet = std::numeric_limits<double>::quiet_NaN();

// The display matrix as QuickTime stores it: a, b, c, d, tx, ty in 16.16, the last column 2.30.
void storeTransform(AVStream* stream, const AffineTransform& t)
{
    auto* matrix = reinterpret_cast<std::int32_t*>(
        av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
    if (!matrix)
        throw MediaError("out of memory for the display matrix", AVERROR(ENOMEM));
    // Rounds to the nearest 1/65536: 1.0 becomes 65536, 0.5 becomes 32768 and -1.0 becomes -65536.
    const auto fixed = [](double v) { return std::int32_t(std::lround(v * 65536.0)); };
    matrix[0] = fixed(t.a);
    matrix[1] = fixed(t.b);
    matrix[2] = 0;
    matrix[3] = fixed(t.c);
    matrix[4] = fixed(t.d);
    matrix[5] = 0;
    matrix[6] = fixed(t.tx);
    matrix[7] = fixed(t.ty);
    // This is 1.0 in 2.30 fixed point; the entries above use 16 fraction bits instead.
    matrix[8] = 1 << 30;
}
} // namespace

struct MediaWriterMuxer
{
    OutputFormatHandle format;
    Mutex lock; // every call on `format` after the header
};

// Holds either a video or an audio encoder, set by the add method that made the input; process and
// flush tell the two apart by whether audio is set.
struct MediaWriterInput::Encoder
{
    std::unique_ptr<VideoEncoder> video;
    std::unique_ptr<AudioEncoder> audio;
    VideoSettings videoSettings;
    AudioSettings audioSettings;
    AVRational codecTimeBase{1, 1};
    AVRational streamTimeBase{1, 1};

    // The frame waiting for its successor, which tells how long it lasts.
    std::optional<MediaSample> pending;
    // Counted in ticks of VideoEncoder::timeBase, like the interval below.
    std::int64_t pendingPts = 0;
    // Ticks between the two newest frames, zero until a second one arrives. It is flush's estimate
    // for a last frame that has no duration of its own.
    std::int64_t lastInterval = 0;
};

// ---- input ---------------------------------------------------------------------------------

MediaWriterInput::MediaWriterInput(MediaWriter& writer, MediaSample::Kind kind, int capacity)
    : writer_(writer), kind_(kind), capacity_(std::size_t(capacity > 0 ? capacity : 1)),
      encoder_(std::make_unique<Encoder>())
{
}

// The encoder thread uses this object's queue, lock and encoder, so it has to be joined before
// they are destroyed.
MediaWriterInput::~MediaWriterInput()
{
    stop();
}

bool MediaWriterInput::isReadyForMoreMediaData() const
{
    if (writer_.status() != MediaWriter::Status::writing)
        return false;
    MutexLock lock(lock_);
    return !finished_ && !stop_ && queue_.size() < capacity_;
}

bool MediaWriterInput::append(const MediaSample& sample)
{
    if (sample.kind() != kind_ || writer_.status() != MediaWriter::Status::writing ||
        !writer_.sessionStarted() || !std::isfinite(sample.presentationTime()))
        return false;
    {
        MutexLock lock(lock_);
        if (finished_ || stop_ || queue_.size() >= capacity_)
            return false;
        // Written as a negated comparison so that equal times are refused along with earlier ones.
        // The first sample has nothing to be compared with.
        if (lastAppended_ && !(sample.presentationTime() > *lastAppended_))
            return false;
        // Recorded for what is queued, not for what is encoded: a frame that process later drops
        // for lying before the session start still raises this limit.
        lastAppended_ = sample.presentationTime();
        queue_.push_back(sample);
    }
    changed_.notify_all();
    return true;
}

// Failure and cancellation also set stop_ and notify, so a waiting producer wakes for them too.
// With a single producer the room found here stays, since the encoder thread only takes samples
// out.
bool MediaWriterInput::waitUntilReadyForMoreMediaData()
{
    MutexLock lock(lock_);
    lock.wait(changed_, [&]() ZEVRIN_REQUIRES(lock_) {
        return finished_ || stop_ || writer_.status() != MediaWriter::Status::writing ||
               queue_.size() < capacity_;
    });
    return !finished_ && !stop_ && writer_.status() == MediaWriter::Status::writing;
}

void MediaWriterInput::markAsFinished()
{
    {
        MutexLock lock(lock_);
        finished_ = true;
    }
    changed_.notify_all();
}

// Abandons what is queued and waits for the thread to end, so it must not be called from the
// encoder thread itself. Before startWriting there is no thread and only the flag is set.
void MediaWriterInput::stop()
{
    {
        MutexLock lock(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_)
        thread_->join();
}

void MediaWriterInput::run()
{
    try {
        for (;;) {
            // An empty placeholder, needed because MediaSample has no public default constructor;
            // the queue's front replaces it below.
            MediaSample sample = MediaSample::video(QImage(), 0);
            {
                MutexLock lock(lock_);
                // A stop gets through even while the encoders are held, but finishing does not: a
                // held thread stays here until released.
                lock.wait(changed_, [&]() ZEVRIN_REQUIRES(lock_) {
                    return stop_ || (!writer_.encodersHeld() && (!queue_.empty() || finished_));
                });
                // Leaves without flush, so the frame held back in pending is dropped as well.
                if (stop_)
                    return;
                if (queue_.empty())
                    break; // finished and drained
                // Taken out under the lock but encoded after it is released, so append can go on
                // queueing during a slow encode.
                sample = std::move(queue_.front());
                queue_.pop_front();
            }
            changed_.notify_all(); // room for a waiting producer
            process(sample);
        }
        // Reached after markAsFinished once the queue is empty; this writes the held-back frame
        // and whatever the encoder still buffers.
        flush();
    } catch (const std::exception& e) {
        // An exception must not leave the thread's function, so it becomes the writer's failed
        // status and error text.
        writer_.fail(e.what());
    } catch (...) {
        writer_.fail("the encoder failed");
    }
}

void MediaWriterInput::writePacket(AVPacket* packet)
{
    // The encoder stamps packets in its own time base, while the muxer expects the one its stream
    // settled on when the header was written.
    av_packet_rescale_ts(packet, encoder_->codecTimeBase, encoder_->streamTimeBase);
    packet->stream_index = streamIndex_;
    // The encoder threads share one format context, and FFmpeg does not allow concurrent writes to
    // it.
    MutexLock lock(writer_.muxer_->lock);
    checkFFmpeg(av_interleaved_write_frame(writer_.muxer_->format.get(), packet),
                "cannot write to the movie file");
}

// Audio goes straight to its encoder, but a video frame is encoded one step late, when its
// successor's time gives its duration. Frames at 0 and 40 ms mean that the first is encoded with
// 40 ms on the second's arrival, and the second waits in pending.
void MediaWriterInput::process(const MediaSample& sample)
{
    Encoder& e = *encoder_;
    const PacketSink sink = [this](AVPacket* p) { writePacket(p); };
    const double t = writer_.fileSeconds(sample.presentationTime());
    const double end = writer_.sessionEnd_.load();
    if (e.audio) {
        // Passed on before encoding, so that an end set while samples are still queued applies to
        // this one. It is a sample index: 2.5 s at 48000 Hz gives 120000.
        if (!std::isnan(end))
            e.audio->setEndSample(std::llround(end * e.audioSettings.sampleRate));
        e.audio->encode(sample.pcm(), t, sink);
        return;
    }
    // The small tolerance keeps a frame that lies exactly on the end from being dropped over
    // floating-point rounding.
    if (t < 0 || (!std::isnan(end) && t > end + 1e-9))
        return;
    std::int64_t pts = std::llround(t * VideoEncoder::timeBase.den);
    if (e.pending) {
        // Times that differ in seconds can round to the same tick. If the pending frame is at 100
        // and this one also rounds to 100, it moves to 101, which keeps timestamps increasing and
        // the interval at least 1.
        if (pts <= e.pendingPts)
            pts = e.pendingPts + 1;
        e.lastInterval = pts - e.pendingPts;
        e.video->encode(e.pending->image(), e.pendingPts, e.lastInterval, sink,
                        e.pending->converted().get());
    }
    e.pending = sample;
    e.pendingPts = pts;
}

// Runs once, after the last sample. The pending frame has no successor, so its duration comes from
// the session end if set, otherwise from its own duration, then the last interval, then the
// expected frame rate.
void MediaWriterInput::flush()
{
    Encoder& e = *encoder_;
    const PacketSink sink = [this](AVPacket* p) { writePacket(p); };
    if (e.audio) {
        e.audio->flush(sink);
        return;
    }
    if (e.pending) {
        const auto tb = double(VideoEncoder::timeBase.den);
        std::int64_t duration = e.lastInterval;
        if (e.pending->duration())
            duration = std::llround(*e.pending->duration() * tb);
        if (duration <= 0)
            duration = std::llround(tb / (e.videoSettings.expectedFrameRate > 0
                                              ? e.videoSettings.expectedFrameRate
                                              : 30.0));
        // With a session end the last frame lasts until it, whatever its own length or the
        // interval before it said: guessed from a jittery interval, it would leave the track a
        // few milliseconds short of the end.
        const double end = writer_.sessionEnd_.load();
        if (!std::isnan(end))
            duration = std::llround(end * tb) - e.pendingPts;
        // At least one tick, because an end set at or before the pending frame's time makes the
        // difference zero or negative.
        e.video->encode(e.pending->image(), e.pendingPts, std::max<std::int64_t>(duration, 1), sink,
                        e.pending->converted().get());
        e.pending.reset();
    }
    e.video->flush(sink);
}

// ---- writer --------------------------------------------------------------------------------

MediaWriter::MediaWriter(std::filesystem::path path, MediaFileType fileType)
    : path_(std::move(path)), fileType_(fileType), sessionStart_(notSet), sessionEnd_(notSet)
{
    routeFFmpegLog();
}

// Threads are joined here rather than left to the inputs' destructors: muxer_ is declared after
// inputs_ and is therefore destroyed first, while a running thread could still write to it.
MediaWriter::~MediaWriter()
{
    const Status s = status();
    if (s == Status::writing || s == Status::unknown)
        cancelWriting();
    else
        stopInputs(false);
}

MediaWriterInput* MediaWriter::addVideoInput(const VideoSettings& settings)
{
    if (status() != Status::unknown)
        return nullptr;
    for (const auto& input : inputs_)
        if (input->kind_ == MediaSample::Kind::video)
            return nullptr;
    // The constructor is private and open to this class as a friend, which make_unique is not.
    auto input = std::unique_ptr<MediaWriterInput>(
        new MediaWriterInput(*this, MediaSample::Kind::video, settings.queueCapacity));
    try {
        input->encoder_->video = std::make_unique<VideoEncoder>(settings, true);
    } catch (const std::exception& e) {
        // The status stays unknown, so the caller can try again with other settings.
        MutexLock lock(errorLock_);
        error_ = e.what();
        return nullptr;
    }
    input->encoder_->videoSettings = settings;
    input->encoder_->codecTimeBase = VideoEncoder::timeBase;
    inputs_.push_back(std::move(input));
    // The writer owns the input; the pointer stays valid when inputs_ grows, because the vector
    // holds unique_ptrs.
    return inputs_.back().get();
}

MediaWriterInput* MediaWriter::addAudioInput(const AudioSettings& settings)
{
    if (status() != Status::unknown)
        return nullptr;
    auto input = std::unique_ptr<MediaWriterInput>(
        new MediaWriterInput(*this, MediaSample::Kind::audio, settings.queueCapacity));
    try {
        input->encoder_->audio = std::make_unique<AudioEncoder>(settings, true);
    } catch (const std::exception& e) {
        MutexLock lock(errorLock_);
        error_ = e.what();
        return nullptr;
    }
    input->encoder_->audioSettings = settings;
    input->encoder_->codecTimeBase = input->encoder_->audio->timeBase();
    inputs_.push_back(std::move(input));
    return inputs_.back().get();
}

bool MediaWriter::startWriting()
{
    if (status() != Status::unknown)
        return false;
    try {
        auto muxer = std::make_unique<MediaWriterMuxer>();
        const char* formatName = fileType_ == MediaFileType::mpeg4 ? "mp4" : "mov";
        checkFFmpeg(avformat_alloc_output_context2(muxer->format.address(), nullptr, formatName,
                                                   path_.c_str()),
                    "cannot create the movie");
        AVFormatContext* format = muxer->format.get();
        for (auto& input : inputs_) {
            AVStream* stream = avformat_new_stream(format, nullptr);
            if (!stream)
                throw MediaError("cannot add a track", AVERROR(ENOMEM));
            auto& e = *input->encoder_;
            const AVCodecContext* codec = e.video ? e.video->context() : e.audio->context();
            checkFFmpeg(avcodec_parameters_from_context(stream->codecpar, codec),
                        "cannot describe a track");
            stream->time_base = e.codecTimeBase;
            if (e.video) {
                stream->avg_frame_rate = codec->framerate;
                stream->sample_aspect_ratio = codec->sample_aspect_ratio;
                if (!e.videoSettings.transform.isIdentity())
                    storeTransform(stream, e.videoSettings.transform);
            }
            // Ties the input's packets to its track; writePacket stamps this index on them.
            input->streamIndex_ = stream->index;
        }
        checkFFmpeg(avio_open(&format->pb, path_.c_str(), AVIO_FLAG_WRITE),
                    "cannot create the movie file");
        AVDictionary* options = nullptr;
        if (fragmentSeconds_ > 0) {
            av_dict_set(&options, "movflags", "+empty_moov+delay_moov+default_base_moof", 0);
            // The option takes microseconds: 2.5 seconds becomes 2500000.
            av_dict_set_int(&options, "frag_duration",
                            static_cast<int64_t>(fragmentSeconds_ * 1'000'000), 0);
            // Each fragment goes to the system as soon as it is whole, not when the buffer fills.
            format->flush_packets = 1;
        } else {
            // The index goes in front so that the movie plays while it is still loading.
            av_dict_set(&options, "movflags", "+faststart", 0);
        }
        const int header = avformat_write_header(format, &options);
        // The header call leaves options it did not use in the dictionary, so it is freed before
        // the result is checked, which may throw.
        av_dict_free(&options);
        checkFFmpeg(header, "cannot write the movie header");
        // Read after the header because the muxer may replace the time base suggested above with
        // one of its own.
        for (auto& input : inputs_)
            input->encoder_->streamTimeBase = format->streams[input->streamIndex_]->time_base;
        muxer_ = std::move(muxer);
    } catch (const std::exception& e) {
        {
            MutexLock lock(errorLock_);
            error_ = e.what();
        }
        status_ = Status::failed;
        return false;
    }
    // Set before the threads start, since fail acts only on a writer that is writing and would
    // ignore an earlier error. The muxer and stream time bases are in place by now too.
    status_ = Status::writing;
    for (auto& input : inputs_) {
        MediaWriterInput* in = input.get();
        // run() turns any failure into the writer's, which its caller sees in status().
        in->thread_ = std::make_unique<StoppableThread>(
            "media writer", [in](StoppableThread::Control&) { in->run(); });
    }
    return true;
}

bool MediaWriter::sessionStarted() const
{
    return !std::isnan(sessionStart_.load());
}

// The first finite time wins; later calls change nothing, so file times already computed stay
// consistent.
void MediaWriter::startSession(double sourceSeconds)
{
    if (!sessionStarted() && std::isfinite(sourceSeconds))
        sessionStart_ = sourceSeconds;
}

void MediaWriter::endSession(double sourceSeconds)
{
    // Stored relative to the start: a session from 100 s to 102.5 s gives 2.5. A later call
    // replaces it.
    if (sessionStarted() && std::isfinite(sourceSeconds))
        sessionEnd_ = sourceSeconds - sessionStart_.load();
}

void MediaWriter::holdEncoders(bool hold)
{
    hold_ = hold;
    for (auto& input : inputs_) {
        {
            // hold_ is not guarded by this lock. Taking it briefly ensures that a thread which has
            // just tested the old value is already waiting when the notification comes; otherwise
            // it could miss it and sleep on.
            MutexLock lock(input->lock_);
        }
        input->changed_.notify_all();
    }
}

void MediaWriter::fail(const std::string& text)
{
    Status expected = Status::writing;
    // The first failure wins: a second one, or one that comes after cancellation, finds another
    // status and leaves the text alone.
    if (!status_.compare_exchange_strong(expected, Status::failed))
        return;
    {
        MutexLock lock(errorLock_);
        error_ = text;
    }
    // Flags are set without joining, because this usually runs on an encoder thread, which cannot
    // join itself.
    for (auto& input : inputs_) {
        {
            MutexLock lock(input->lock_);
            input->stop_ = true;
        }
        input->changed_.notify_all();
    }
}

// Without discard this only joins, so the inputs must already be finished or stopped and the
// encoders released, or it waits forever.
void MediaWriter::stopInputs(bool discard)
{
    for (auto& input : inputs_) {
        if (discard)
            input->stop();
        else if (input->thread_)
            input->thread_->join();
    }
}

bool MediaWriter::finishWriting()
{
    if (status() == Status::failed) {
        // Nothing more can reach the file; what is queued goes.
        stopInputs(true);
        muxer_.reset();
        return false;
    }
    // Calling again after success returns true; a writer never started or already cancelled gives
    // false.
    if (status() != Status::writing)
        return status() == Status::completed;
    // Held threads would ignore the finished mark, and the join below would never return.
    holdEncoders(false);
    for (auto& input : inputs_)
        input->markAsFinished();
    stopInputs(false);
    // Draining can itself fail, for example on a full disk, so the status is checked again before
    // the trailer.
    if (status() != Status::writing) {
        muxer_.reset();
        return false;
    }
    try {
        MutexLock lock(muxer_->lock);
        checkFFmpeg(av_write_trailer(muxer_->format.get()), "cannot finish the movie file");
        // Closed explicitly so that an error while writing out buffered data still counts as a
        // failure, before the status becomes completed.
        checkFFmpeg(avio_closep(&muxer_->format->pb), "cannot close the movie file");
    } catch (const std::exception& e) {
        fail(e.what());
        muxer_.reset();
        return false;
    }
    muxer_.reset();
    status_ = Status::completed;
    return true;
}

void MediaWriter::cancelWriting()
{
    const Status s = status();
    if (s == Status::completed || s == Status::cancelled)
        return;
    // Set before stopping the inputs, so that appends are refused and an encoder error during the
    // shutdown cannot turn the status into failed.
    status_ = Status::cancelled;
    stopInputs(true);
    // False when writing never started, and also after a failed finishWriting, which has released
    // the muxer; the file is then left in place.
    const bool opened = muxer_ != nullptr;
    muxer_.reset();
    // Only a file we made goes; a device or anything else at the path stays.
    std::error_code ignored;
    if (opened && std::filesystem::is_regular_file(path_, ignored))
        std::filesystem::remove(path_, ignored);
}

bool MediaWriter::cutToWholeFragments(const std::filesystem::path& file)
{
    // O_NOFOLLOW makes the open fail if the last path component is a symbolic link, so a link's
    // target is not truncated.
    UniqueFd fd(::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    struct stat info
    {
    };
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const auto length = static_cast<std::uint64_t>(info.st_size);
    // Walks the top-level boxes: a size (with a 64-bit one after the type when it reads 1),
    // then a type. The end of the last media data box that follows a fragment header is the
    // end of the last whole fragment.
    std::uint64_t at = 0;
    std::uint64_t keep = 0;
    bool header = false;
    bool fragment = false;
    while (at + 8 <= length) {
        unsigned char head[16];
        if (::pread(fd.get(), head, sizeof head, static_cast<off_t>(at)) < 8)
            break;
        std::uint64_t size = 0;
        for (int i = 0; i < 4; ++i)
            size = size << 8 | head[i];
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        if (size == 1) {
            if (at + 16 > length)
                break;
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = size << 8 | head[i];
        }
        // Compared with the bytes left rather than by adding to at, which a huge 64-bit size could
        // overflow. A box that runs past the end of the file is the cut-off one, and the walk
        // stops there.
        if (size < 8 || size > length - at)
            break;
        at += size;
        if (type == "moov")
            header = true;
        else if (type == "moof")
            fragment = true;
        else if (type == "mdat" && header && fragment) {
            // Needs the movie header and a fragment header of its own before it. If such a box
            // ends at 5000 and a partial one follows up to 5600, the file is cut to 5000.
            keep = at;
            fragment = false;
        }
    }
    if (keep == 0)
        return false;
    return keep == length || ::ftruncate(fd.get(), static_cast<off_t>(keep)) == 0;
}

std::string MediaWriter::errorText() const
{
    MutexLock lock(errorLock_);
    return error_;
}

} // namespace zevrin
