#pragma once
// One save of an edit into a new file, as the editor sees it while it runs: the close question
// and the quit path only ask for its status and stop it (`SaveSession`); the save flow also
// starts it, watches its progress and reads its error (`ExportJob`).
//
// An export job is made unstarted by the export paths and runs on threads of its own. Its
// status and progress are atomics, readable from any thread; `cancel` may be called from any
// thread and is seen by the workers between two frames or packets, without the main thread.
// The completion given to `start` runs once, on the main thread, after the job reached
// completed, failed or cancelled and closed its files.

#include <QString>

#include <functional>
#include <optional>

namespace zevrin {

class SaveSession
{
public:
    enum class Status { waiting, exporting, completed, failed, cancelled };
    virtual ~SaveSession() = default;
    virtual Status status() const = 0;
    virtual void cancel() = 0;
};

class ExportJob : public SaveSession
{
public:
    // Starts the work; `completion` runs once on the main thread when it has ended.
    virtual void start(std::function<void()> completion) = 0;
    // From 0 to 1.
    virtual double progress() const = 0;
    // Why the job failed, in words for the user; none unless the status is failed.
    virtual std::optional<QString> error() const = 0;
    // The file being written.
    virtual QString output() const = 0;
};

} // namespace zevrin
