#pragma once
// The hand-off box between the webcam's reader, the pointer recorder and the recording engine:
// the latest camera picture, where the bubble sits over the recorded area, and the callback that
// takes every camera frame for the webcam movie.
//
// Every field is read and written under one lock; readers copy values out and use them after
// unlocking. The receiver is called outside the lock (`deliver` copies it out first), so a
// receiver may take as long as it likes without holding up the writers of the other fields.

#include "Core/Geometry/Geometry.h"
#include "Platform/Media/MediaSample.h"
#include "Platform/Runtime/ThreadAnnotations.h"

#include <QImage>

#include <functional>
#include <optional>

namespace zevrin {

class CameraFeed
{
public:
    struct Place
    {
        // Points from the recorded area's top-left corner, y downwards.
        Rect rect;
        double radius = 0;
        friend bool operator==(const Place&, const Place&) = default;
    };
    // Takes one camera frame stamped on the monotonic clock (seconds).
    using Receiver = std::function<void(const MediaSample&)>;

    std::optional<QImage> frame() const
    {
        MutexLock lock(mutex_);
        return frame_;
    }
    void setFrame(std::optional<QImage> image)
    {
        MutexLock lock(mutex_);
        frame_ = std::move(image);
    }

    std::optional<Place> place() const
    {
        MutexLock lock(mutex_);
        return place_;
    }
    void setPlace(std::optional<Place> place)
    {
        MutexLock lock(mutex_);
        place_ = place;
    }

    void setReceiver(Receiver receiver)
    {
        MutexLock lock(mutex_);
        receiver_ = std::move(receiver);
    }

    // What the camera reader calls for every frame: keeps it as the latest picture and hands it
    // to the receiver, if one is set.
    void deliver(const MediaSample& sample)
    {
        Receiver receiver;
        {
            MutexLock lock(mutex_);
            frame_ = sample.image();
            receiver = receiver_;
        }
        if (receiver)
            receiver(sample);
    }

private:
    mutable Mutex mutex_;
    std::optional<QImage> frame_ ZEVRIN_GUARDED_BY(mutex_);
    std::optional<Place> place_ ZEVRIN_GUARDED_BY(mutex_);
    Receiver receiver_ ZEVRIN_GUARDED_BY(mutex_);
};

} // namespace zevrin
