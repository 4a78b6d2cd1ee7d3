#pragma once
// The webcam bubble the preview draws, handed from the main thread (which replaces it whenever
// the camera look, its hidden spans or the picture's mode change) to the compositing threads
// (which draw whatever is current for each frame). A frame may be drawn with the drawer from just
// before a change; nothing more is promised.

#include "Export/FrameRecipe.h"
#include "Platform/Runtime/ThreadAnnotations.h"

#include <memory>

namespace zevrin {

class CamStore
{
public:
    void set(std::shared_ptr<const FrameLayer> drawer) ZEVRIN_EXCLUDES(lock_)
    {
        MutexLock hold(lock_);
        value_ = std::move(drawer);
    }
    std::shared_ptr<const FrameLayer> get() const ZEVRIN_EXCLUDES(lock_)
    {
        MutexLock hold(lock_);
        return value_;
    }

private:
    mutable Mutex lock_;
    std::shared_ptr<const FrameLayer> value_ ZEVRIN_GUARDED_BY(lock_);
};

} // namespace zevrin
