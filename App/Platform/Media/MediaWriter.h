#pragma once
// Writes one movie file (MPEG-4 with its index at the front, or QuickTime) from timed samples,
// the way a live capture needs it:
//
// - Each input has a bounded queue and its own encoder thread. `append` only queues, so the
//   capture thread never waits for an encoder; when the queue is full `isReadyForMoreMediaData`
//   is false and `append` refuses the sample, and a real-time caller drops it.
// - Times are the caller's (host clock or file time). `startSession(t)` makes t the file's zero;
//   samples before it are dropped (audio is cut at it). Each input accepts only strictly
//   increasing presentation times.
// - Any encoder or disk failure moves the writer to `failed` with an error text; from then on
//   nothing is accepted, and the caller learns it by looking at `status()`.
// - `finishWriting` drains the queues, writes the index and closes the file; `cancelWriting`
//   stops everything and deletes the file, so no half-written movie is left behind.
//
// Threads: set-up (`addVideoInput`, `addAudioInput`, `startWriting`) and the end
// (`finishWriting`, `cancelWriting`) on one controlling thread; `append`, `isReady…`,
// `markAsFinished` of an input from any one thread at a time (the capture queue); `status` and
// `errorText` from anywhere. The encoder threads own the encoders; the muxer is shared under
// `muxLock_`.

#include "Platform/Media/MediaSample.h"
#include "Platform/Media/MediaSettings.h"
#include "Platform/Runtime/StoppableThread.h"
#include "Platform/Runtime/ThreadAnnotations.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zevrin {

class MediaWriter;
struct MediaWriterMuxer;
} // namespace zevrin
struct AVPacket;
namespace zevrin {

class MediaWriterInput
{
public:
    ~MediaWriterInput();
    MediaWriterInput(const MediaWriterInput&) = delete;
    MediaWriterInput& operator=(const MediaWriterInput&) = delete;

    MediaSample::Kind mediaType() const { return kind_; }

    // True while the writer is writing, the input is not finished and its queue has room.
    bool isReadyForMoreMediaData() const;
    // Queues the sample for encoding. False, and nothing queued, when not ready, before
    // `startSession`, for a sample of the wrong kind, or when its presentation time is not
    // strictly after the last one appended here.
    bool append(const MediaSample& sample);
    // Waits until ready; false once the input can never become ready (finished, writer not
    // writing). For callers that are not real-time (exports).
    bool waitUntilReadyForMoreMediaData();
    // No more samples; what is queued is still written.
    void markAsFinished();

private:
    friend class MediaWriter;
    struct Encoder;
    MediaWriterInput(MediaWriter& writer, MediaSample::Kind kind, int capacity);

    void run();
    void process(const MediaSample& sample);
    void flush();
    void writePacket(AVPacket* packet);
    void stop();

    MediaWriter& writer_;
    const MediaSample::Kind kind_;
    const std::size_t capacity_;
    std::unique_ptr<Encoder> encoder_; // encoder thread only, after startWriting
    int streamIndex_ = -1;

    mutable Mutex lock_;
    std::condition_variable changed_;
    std::deque<MediaSample> queue_ ZEVRIN_GUARDED_BY(lock_);
    std::optional<double> lastAppended_ ZEVRIN_GUARDED_BY(lock_);
    bool finished_ ZEVRIN_GUARDED_BY(lock_) = false;
    bool stop_ ZEVRIN_GUARDED_BY(lock_) = false;
    // The encoder thread; started by startWriting, joined by the controlling thread.
    std::unique_ptr<StoppableThread> thread_;
};

class MediaWriter
{
public:
    enum class Status {
        unknown,   // created, not started
        writing,   // started; samples accepted
        completed, // finished, the file is complete
        failed,    // see errorText()
        cancelled  // cancelled, the file is gone
    };

    MediaWriter(std::filesystem::path path, MediaFileType fileType);
    // Cancels (and deletes the file) unless finished.
    ~MediaWriter();
    MediaWriter(const MediaWriter&) = delete;
    MediaWriter& operator=(const MediaWriter&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Before startWriting only; nullptr when the input cannot be added (already started, a
    // second video input, or settings the encoders refuse, in which case errorText says why).
    MediaWriterInput* addVideoInput(const VideoSettings& settings);
    MediaWriterInput* addAudioInput(const AudioSettings& settings);

    // Before startWriting only: the index is written every `seconds` along with the samples
    // (a fragmented movie) instead of once at the end, so that a movie whose writing stops
    // half-way (a full disk, a crash) still plays up to its last whole fragment.
    void writeInFragments(double seconds) { fragmentSeconds_ = seconds; }

    // Opens the encoders and the file. False, with status failed, when that is impossible.
    bool startWriting();
    // The source time that becomes the file's zero. Once, before the first append.
    void startSession(double sourceSeconds);
    bool sessionStarted() const;
    // Nothing after this source time is kept; the last frame lasts until it.
    void endSession(double sourceSeconds);

    // Marks every input finished, writes what is queued, the index and closes the file.
    // Blocks until done; returns whether the status is then completed. After a failure it only
    // stops the encoders and closes the file, leaving what reached the disk.
    bool finishWriting();
    // Stops at once, discards what is queued and deletes the file.
    void cancelWriting();

    Status status() const { return status_.load(); }
    // Why the writer failed (FFmpeg's or the system's text); empty otherwise.
    std::string errorText() const;

    // Cuts a fragmented movie whose writing stopped half-way back to its last whole fragment,
    // so that it plays to the end without a damaged sample. Whether a playable movie (its
    // header and at least one whole fragment) is left; the file is not changed when not.
    static bool cutToWholeFragments(const std::filesystem::path& file);

    // Keeps the encoder threads from taking samples until released, so that queues can be
    // filled deterministically (tests, benchmarks of the queue). Any thread.
    void holdEncoders(bool hold);

private:
    friend class MediaWriterInput;

    void fail(const std::string& text);
    bool encodersHeld() const { return hold_.load(); }
    void stopInputs(bool discard);
    // Seconds from the session start, for the encoder threads.
    double fileSeconds(double sourceSeconds) const { return sourceSeconds - sessionStart_.load(); }

    std::filesystem::path path_;
    MediaFileType fileType_;
    double fragmentSeconds_ = 0;
    std::vector<std::unique_ptr<MediaWriterInput>> inputs_;
    std::unique_ptr<MediaWriterMuxer> muxer_;

    std::atomic<Status> status_{Status::unknown};
    std::atomic<double> sessionStart_; // NaN until startSession
    std::atomic<double> sessionEnd_;   // NaN until endSession
    std::atomic<bool> hold_{false};
    mutable Mutex errorLock_;
    std::string error_ ZEVRIN_GUARDED_BY(errorLock_);
};

} // namespace zevrin
