#include "Editor/BlurStore.h"

#include <utility>

namespace zevrin {

// The old value of a replaced field is destroyed after the lock is released, so that a large
// event log is never freed while a reader waits.

std::vector<BlurSegment> BlurStore::value() const
{
    MutexLock hold(lock_);
    return value_;
}

void BlurStore::setValue(std::vector<BlurSegment> spans)
{
    MutexLock hold(lock_);
    std::swap(value_, spans);
}

std::optional<VideoLook> BlurStore::look() const
{
    MutexLock hold(lock_);
    return lookValue_;
}

void BlurStore::setLook(std::optional<VideoLook> look)
{
    MutexLock hold(lock_);
    std::swap(lookValue_, look);
}

std::optional<ZoomPlan> BlurStore::plan() const
{
    MutexLock hold(lock_);
    return planValue_;
}

void BlurStore::setPlan(std::optional<ZoomPlan> plan)
{
    MutexLock hold(lock_);
    std::swap(planValue_, plan);
}

std::optional<RecEvents> BlurStore::events() const
{
    MutexLock hold(lock_);
    return eventsValue_;
}

void BlurStore::setEvents(std::optional<RecEvents> events)
{
    MutexLock hold(lock_);
    std::swap(eventsValue_, events);
}

std::optional<CropRect> BlurStore::crop() const
{
    MutexLock hold(lock_);
    return cropValue_;
}

void BlurStore::setCrop(std::optional<CropRect> crop)
{
    MutexLock hold(lock_);
    std::swap(cropValue_, crop);
}

} // namespace zevrin
