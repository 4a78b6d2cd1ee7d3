/*
 * Runs each step on a fresh thread and posts its outcome to the context's main thread, whether the
 * work returned or threw. The cancel flag is shared by all steps of a job and is never lowered
 * again, so a cancelled job stays cancelled.
 */
#include "Editor/CaptionJob.h"

#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/StoppableThread.h"

namespace zevrin {

CaptionJob::CaptionJob(QObject* context)
    : context_(context), cancel_(std::make_shared<std::atomic<bool>>(false))
{
}

CaptionJob::~CaptionJob()
{
    // The flag has to be set first, as the reset waits for the thread and would otherwise sit
    // through the whole step.
    cancel();
    thread_.reset();
}

void CaptionJob::run(std::function<void(const std::atomic<bool>& cancel)> work,
                     std::function<void(std::exception_ptr)> done)
{
    // Ends the previous thread before the next one is made, so two steps never overlap.
    thread_.reset();
    thread_ = std::make_unique<StoppableThread>(
        "captions", [cancel = cancel_, context = context_, work = std::move(work),
                     done = std::move(done)](StoppableThread::Control&) mutable {
            std::exception_ptr error;
            try {
                work(*cancel);
            } catch (...) {
                // An exception must not leave the thread's function, so it travels to `done` as a
                // value.
                error = std::current_exception();
            }
            Dispatch::main(context, [done = std::move(done), error] { done(error); });
        });
}

Transcriber::Progress CaptionJob::progress(std::function<void(double)> show) const
{
    // Shared, so that each posted value refers to one `show` instead of copying it.
    auto shared = std::make_shared<std::function<void(double)>>(std::move(show));
    return [context = context_, shared](double value) {
        Dispatch::main(context, [shared, value] { (*shared)(value); });
    };
}

void CaptionJob::cancel()
{
    cancel_->store(true);
}

} // namespace zevrin
