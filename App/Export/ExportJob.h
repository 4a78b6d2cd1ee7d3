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
//
// `ExportRequest` is one edit as the export paths take it, captured by value: the save flow
// fills it on the main thread and hands it to an `Exporter` on its background thread.

#include "Core/Edit/ClipList.h"
#include "Core/Edit/MusicPlan.h"
#include "Core/Edit/TrimRange.h"
#include "Export/FrameRecipe.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

// The background music of a saved video: the file, looped from its start until the output
// ends, and its volume over the output timeline as straight ramps (seconds of output, gains).
struct MusicMix
{
    using Ramp = MusicPlan::Ramp;
    QString file;
    std::vector<Ramp> ramps;
};

struct ExportRequest
{
    QString source; // the movie the editor plays
    // Where the sound comes from when it is another file than the picture's: the recording, when
    // the picture is its copy without the pointer. Empty: the source's own sound.
    QString soundSource;
    TrimRange range;                  // kept part of it, seconds
    std::vector<SpeedSegment> speeds; // speed and cut spans; with the range they give the time map
    FrameRecipe recipe;               // every picture step, evaluated at source time
    bool hevc = false;
    std::optional<MusicMix> music;
    QString to; // the temporary output; its extension chooses the container
};

// Makes the unstarted job for a request; null when no job can be made (nothing kept, no video
// track, an encoder missing). May block on reading the source: call it off the main thread.
using Exporter = std::function<std::shared_ptr<ExportJob>(const ExportRequest&)>;

} // namespace zevrin
