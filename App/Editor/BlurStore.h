#pragma once
// The box through which the editor hands the parts of the edit that the live preview needs (blur
// spans, look, zoom plan, recorded events, crop) from the main thread to the preview compositor,
// which runs on media threads.
//
// Every read and write takes the one lock for a single field: a writer replaces one field, a
// reader copies one field out, and nothing else happens while the lock is held (no call into
// other code, no second lock). The values are plain values, so a copy stays valid after the lock
// is released. A reader that takes several fields one after another may therefore see some from
// before and some from after a concurrent update; the compositor accepts that for one frame.
//
// The zoom plan and the event log can be large and are read for every frame, so they are kept as
// shared read-only values: a frame's reader takes a reference, not a copy.
//
// Threads: written on the main thread, read on any thread.

#include "Core/Edit/CropRect.h"
#include "Core/Edit/RecEvents.h"
#include "Core/Edit/TimedPiece.h"
#include "Core/Edit/VideoLook.h"
#include "Core/Edit/ZoomPlan.h"
#include "Platform/Runtime/ThreadAnnotations.h"

#include <memory>
#include <optional>
#include <vector>

namespace zevrin {

class BlurStore
{
public:
    BlurStore() = default;
    BlurStore(const BlurStore&) = delete;
    BlurStore& operator=(const BlurStore&) = delete;

    std::vector<BlurSegment> value() const ZEVRIN_EXCLUDES(lock_);
    void setValue(std::vector<BlurSegment> spans) ZEVRIN_EXCLUDES(lock_);

    // Absent while the preview shows the plain video.
    std::optional<VideoLook> look() const ZEVRIN_EXCLUDES(lock_);
    void setLook(std::optional<VideoLook> look) ZEVRIN_EXCLUDES(lock_);

    // Absent unless the compositor must draw the zoom itself.
    std::optional<ZoomPlan> plan() const ZEVRIN_EXCLUDES(lock_);
    std::shared_ptr<const ZoomPlan> sharedPlan() const ZEVRIN_EXCLUDES(lock_);
    void setPlan(std::optional<ZoomPlan> plan) ZEVRIN_EXCLUDES(lock_);

    std::optional<RecEvents> events() const ZEVRIN_EXCLUDES(lock_);
    std::shared_ptr<const RecEvents> sharedEvents() const ZEVRIN_EXCLUDES(lock_);
    void setEvents(std::optional<RecEvents> events) ZEVRIN_EXCLUDES(lock_);

    std::optional<CropRect> crop() const ZEVRIN_EXCLUDES(lock_);
    void setCrop(std::optional<CropRect> crop) ZEVRIN_EXCLUDES(lock_);

private:
    mutable Mutex lock_;
    std::vector<BlurSegment> value_ ZEVRIN_GUARDED_BY(lock_);
    std::optional<VideoLook> lookValue_ ZEVRIN_GUARDED_BY(lock_);
    std::shared_ptr<const ZoomPlan> planValue_ ZEVRIN_GUARDED_BY(lock_);
    std::shared_ptr<const RecEvents> eventsValue_ ZEVRIN_GUARDED_BY(lock_);
    std::optional<CropRect> cropValue_ ZEVRIN_GUARDED_BY(lock_);
};

} // namespace zevrin
