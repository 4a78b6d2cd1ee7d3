#pragma once
// Draws the recorded pointer into frames of a recording that was written without it, so that
// the editor and the export can show it larger or smoothed. One object per opened recording;
// the editor hands the same object to a save.
//
// The track and the decoded cursor pictures are fixed when the object is made; the size factor
// and the smoothing flag change while the user adjusts the look.
//
// Threads: `sizeValue` and `smoothValue` are written by the main thread and read by the
// compositing threads, both under `lock_`; everything else is read-only after construction, so
// `draw` may run on several threads at once.

#include "Core/Recording/PointerTrack.h"
#include "Platform/Runtime/ThreadAnnotations.h"

#include <QImage>

#include <vector>

namespace zevrin {

class PointerArt
{
public:
    // Decodes every cursor picture; one whose PNG does not decode stays null (that cursor is
    // never drawn).
    explicit PointerArt(PointerTrack track);
    PointerArt(const PointerArt&) = delete;
    PointerArt& operator=(const PointerArt&) = delete;

    const PointerTrack& track() const { return track_; }

    // The pointer size factor (the look's pointer size, 1 to 3) and whether its path is smoothed.
    void setSizeValue(double factor) ZEVRIN_EXCLUDES(lock_);
    void setSmoothValue(bool smooth) ZEVRIN_EXCLUDES(lock_);
    double sizeValue() const ZEVRIN_EXCLUDES(lock_);
    bool smoothValue() const ZEVRIN_EXCLUDES(lock_);

    // The frame with the cursor at source time `t`, scaled from the recorded area to the frame's
    // width and by the size factor around its hot spot; the input itself when no cursor shows.
    QImage draw(QImage image, double t) const ZEVRIN_EXCLUDES(lock_);

private:
    const PointerTrack track_;
    const std::vector<QImage> images_;

    mutable Mutex lock_;
    double sizeValue_ ZEVRIN_GUARDED_BY(lock_) = 1.5;
    bool smoothValue_ ZEVRIN_GUARDED_BY(lock_) = true;
};

} // namespace zevrin
