#pragma once
// The export job on FFmpeg: writes one edit of a recording into a new movie along its plan.
//
// - Passthrough: the packets of the kept span copied as they are.
// - Single range and cut: every frame decoded once, made into the edited picture through the
//   request's recipe on a few workers, and encoded again (H.264, or HEVC tagged "hvc1"), with
//   the sound of every kept audio track and the music mixed into one AAC track.
//
// The job runs on a thread of its own ("zevrin-export"), the sound on a second one beside the
// pictures, so neither waits for the other except through the writer's queues. Status,
// progress and the cancel flag are atomics; the error text is set once by the job's thread
// before the status turns failed and read only afterwards. `cancel` is seen by the decoders,
// the workers' driver and the sound between two frames or packets, with no help from the main
// thread; the completion is posted to the main thread once the files are closed.
//
// On failure or cancel the partly written output is deleted; the source is only ever read.

#include "Export/ExportJob.h"
#include "Export/ExportPlan.h"
#include "Platform/Runtime/StoppableThread.h"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace zevrin {

class MovieExport : public ExportJob
{
public:
    // What the job reads of its source, found when it is made.
    struct Source
    {
        int videoStream = -1;
        int rotationDegrees = 0;
        std::vector<int> audioStreams;
    };

    MovieExport(ExportRequest request, ExportPlan plan, Source source);
    // Cancels a running job and waits for its threads.
    ~MovieExport() override;

    Status status() const override { return status_.load(); }
    void cancel() override;
    void start(std::function<void()> completion) override;
    double progress() const override { return progress_.load(); }
    std::optional<QString> error() const override;
    QString output() const override { return request_.to; }

    const ExportPlan& plan() const { return plan_; }

    // Frame workers, for benchmarks that compare settings; before `start`.
    void setWorkers(int workers) { workers_ = workers; }

private:
    void run();
    void copy();
    void render();
    void finish(Status status, std::optional<QString> error);

    // Fixed once made.
    const ExportRequest request_;
    const ExportPlan plan_;
    const Source source_;
    int workers_;

    std::atomic<Status> status_{Status::waiting};
    std::atomic<double> progress_{0};
    std::atomic<bool> cancel_{false};
    // Stops every reader and worker: set by a cancel, and by a failure of the pictures so that
    // the sound beside them stops too.
    std::atomic<bool> halt_{false};
    std::optional<QString> error_; // written by the job's thread before status turns failed
    std::function<void()> completion_;
    std::unique_ptr<StoppableThread> thread_; // started and joined by the owner's thread
};

// The exporter the save flow calls: reads the source, plans the export and makes the job; null
// when nothing is kept or the source has no video track.
Exporter standardExporter();

} // namespace zevrin
