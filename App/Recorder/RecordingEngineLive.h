#pragma once
// The real recording engine: the screen capture and the sound streams of a `RecordingSources`
// bundle feeding `MediaWriter`s through the sample path on the queue "net.zevrin.recorder".
//
// Lifecycle. `prepare`, `stop` and `discard` each run as one item on the engine's life queue,
// in the order they were called, so no two threads ever set up, finish or cancel the writers at
// once. A `discard` raises a flag first, which a `prepare` still running sees between its steps:
// it gives up at once, and the discard then runs after it and cleans up whatever it had made.
//
// Threads:
// - main: the calls, the callbacks, the recorded window's check timer (`refresh_`);
// - life queue: `prepare`/`stop`/`discard` work; it owns the writers, the capture, the sound
//   streams and the file names (`life` fields below) — the sample path only borrows the writers
//   between the end of `prepare` and the snapshot of `stop`;
// - the queue "net.zevrin.recorder": the sample path and everything it owns;
// - the capture thread and the sound streams' threads only post to that queue.

#include "Recorder/RecordingEngine.h"
#include "Recorder/RecordingEngineCapture.h"
#include "Recorder/RecordingSamplePath.h"

#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/SerialQueue.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace zevrin {

struct RecordingEngineCameraGate;

class RecordingEngineLive final : public RecordingEngine
{
public:
    struct Stats
    {
        std::int64_t framesCaptured = 0;
        std::int64_t framesDroppedAtCapture = 0;
        // Ticks not grabbed because the main movie had no room: dropped frames too.
        std::int64_t framesSkipped = 0;
        std::int64_t framesRepeated = 0;
        std::int64_t ticksMissed = 0;
        // What the movies took of them.
        RecordingSamplePath::Counts written;
    };

    // `clock` stamps `go`, `pause` and `resume`; it must be the clock the sources stamp their
    // samples on and outlive the engine.
    RecordingEngineLive(RecordingSources sources, Clock& clock);
    ~RecordingEngineLive() override;

    void prepare(const RecordingTarget& target, const Options& options,
                 const std::filesystem::path& to, Done done) override;
    std::shared_ptr<CameraFeed> camera() const override;
    void go() override;
    void pause() override;
    void resume() override;
    void stop(const std::filesystem::path& saveTo, std::optional<std::filesystem::path> clean,
              std::optional<std::filesystem::path> cam, Mix mix, Stopped done) override;
    void discard(std::function<void()> done) override;

    // Any thread; for benchmarks and tests.
    Stats stats();

private:
    struct Plan;
    class Cancelled
    {
    };

    void doPrepare(const Plan& plan);
    std::variant<std::filesystem::path, Error>
    doStop(const std::filesystem::path& saveTo, const std::optional<std::filesystem::path>& clean,
           const std::optional<std::filesystem::path>& cam, Mix mix);
    void doDiscard();
    void checkCancelled() const;
    void stopSources();
    // Stops camera frames from reaching the engine, also those already on their way in.
    void closeCameraGate();
    // After the main writer failed: its file under the recovery name when it plays, else none.
    std::optional<std::filesystem::path> keepWhatWasWritten();
    // After the main writer failed: the clean copy and the webcam movie go.
    void dropSideMovies();
    void finishSideMovie(std::unique_ptr<MediaWriter>& writer,
                         const std::optional<std::filesystem::path>& temp,
                         const std::optional<std::filesystem::path>& destination,
                         std::optional<double> endAt, bool makeFolder, const char* what);
    // While the recording is live, looks at the main writer every `writerWatchSeconds` on the
    // queue: a movie that takes no more frames gets none grabbed for it, so no sample may come
    // to notice that its writer failed.
    void watchWriter();
    void startRefreshing();
    void refresh();
    void stopRefreshing();

    RecordingSources sources_;
    Clock& clock_;
    // Main thread: the context of every hand-off to it, and the recorded window's check.
    std::unique_ptr<QObject> context_;
    std::unique_ptr<QTimer> refresh_;
    std::uint32_t targetWindow_ = 0;          // main thread; 0 unless a window is recorded
    std::shared_ptr<CameraFeed> cameraShown_; // set by the life queue before `prepare` reports

    std::atomic<bool> cancelled_{false};

    // Life queue.
    std::unique_ptr<MediaWriter> writer_;
    std::unique_ptr<MediaWriter> cleanWriter_;
    std::unique_ptr<RecordingScreenSource> capture_;
    std::unique_ptr<PulseCapture> systemSound_;
    std::unique_ptr<PulseCapture> microphone_;
    std::optional<std::filesystem::path> tempPath_;
    std::optional<std::filesystem::path> cleanTemp_;
    std::optional<std::filesystem::path> camTemp_;
    std::shared_ptr<CameraFeed> camera_;
    std::shared_ptr<RecordingEngineCameraGate> cameraGate_;
    bool finished_ = false;

    // The queue "net.zevrin.recorder" and what runs on it.
    RecordingSamplePath path_;
    SerialQueue q_;
    // Declared last: destroyed first, so its pending work still finds every other member.
    SerialQueue life_;
};

// Moves `file` to "Zevrin recovered <at>.mp4" (" 2" … " 20") in its folder, `at` in the local
// time zone; the engine's `recover` with the clock made explicit.
std::optional<std::filesystem::path> recoverRecording(const std::filesystem::path& file,
                                                      std::chrono::system_clock::time_point at);

} // namespace zevrin
