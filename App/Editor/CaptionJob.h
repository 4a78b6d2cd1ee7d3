#pragma once
// The background half of an editor's caption job: it runs one step at a time (the download
// check, the model download, the listening) on a thread of its own and hands each step's end,
// and every progress value, to the main thread. The caption controller holds the job while it
// runs and drives its steps; there is at most one per editor.
//
// Cancelling sets a flag the speech engine looks at between chunks of audio, so a step ends
// soon after; the step's end still arrives, and the editor treats the job as cancelled
// whatever it says. The destructor cancels and waits for the thread, which by then has at most
// one chunk of audio left to decode; the owner (the caption controller, `context`) destroys the
// job before itself, so the thread only ever posts to a living context, and Qt drops what is
// still queued when the context goes.
//
// Threads: every member is called on the main thread; the cancel flag is shared with the
// step's thread, which also reads `context_` (set once, before any thread starts).

#include "Platform/Speech/Transcriber.h"

#include <QObject>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

namespace zevrin {

class StoppableThread;

class CaptionJob
{
public:
    explicit CaptionJob(QObject* context);
    ~CaptionJob();
    CaptionJob(const CaptionJob&) = delete;
    CaptionJob& operator=(const CaptionJob&) = delete;

    // Runs `work` on the job's thread after the previous step's thread has ended; `done` gets
    // what it threw (null when nothing) on the main thread.
    void run(std::function<void(const std::atomic<bool>& cancel)> work,
             std::function<void(std::exception_ptr)> done);
    // A progress callback for the step's thread: each value goes to `show` on the main thread.
    Transcriber::Progress progress(std::function<void(double)> show) const;

    void cancel();
    bool cancelled() const { return cancel_->load(); }

private:
    QObject* const context_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::unique_ptr<StoppableThread> thread_;
};

} // namespace zevrin
