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

namespace {

template <class T> std::optional<T> copyOf(const std::shared_ptr<const T>& value)
{
    return value ? std::optional<T>(*value) : std::nullopt;
}

template <class T> std::shared_ptr<const T> shareOf(std::optional<T> value)
{
    return value ? std::make_shared<const T>(std::move(*value)) : nullptr;
}

} // namespace

std::optional<ZoomPlan> BlurStore::plan() const
{
    return copyOf(sharedPlan());
}

std::shared_ptr<const ZoomPlan> BlurStore::sharedPlan() const
{
    MutexLock hold(lock_);
    return planValue_;
}

void BlurStore::setPlan(std::optional<ZoomPlan> plan)
{
    // Made before the lock is taken, so a reader waits for no allocation.
    std::shared_ptr<const ZoomPlan> shared = shareOf(std::move(plan));
    MutexLock hold(lock_);
    std::swap(planValue_, shared);
}

std::optional<RecEvents> BlurStore::events() const
{
    return copyOf(sharedEvents());
}

std::shared_ptr<const RecEvents> BlurStore::sharedEvents() const
{
    MutexLock hold(lock_);
    return eventsValue_;
}

void BlurStore::setEvents(std::optional<RecEvents> events)
{
    std::shared_ptr<const RecEvents> shared = shareOf(std::move(events));
    MutexLock hold(lock_);
    std::swap(eventsValue_, shared);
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
