#pragma once
// Reads a camera through FFmpeg: a V4L2 device (format "v4l2", url "/dev/videoN"), whose MJPEG
// or YUYV frames are decoded and converted to 32-bit RGB pictures, each handed on as a video
// sample stamped on the monotonic clock. Tests read the generated "lavfi" source the same way,
// since test machines have no camera.
//
// The time of a frame is the driver's capture time when the device gives one on the monotonic
// clock (UVC cameras do), else the moment the frame was read; either way it is on the clock the
// screen frames and the sound use, and never later than the moment it was read.
//
// `open` opens the input on the caller's thread, so a missing or busy device is its answer; then
// one thread ("camera") reads, decodes and calls `onFrame` for every frame. When the input ends
// or fails (the camera was unplugged) `onEnded` is called once on that thread with the reason,
// and reading stops. Destroying the reader stops and joins the thread; no call comes after it.
// Both callbacks must not destroy the reader.

#include "Platform/Media/MediaSample.h"

#include <functional>
#include <memory>
#include <string>

namespace zevrin {

class Clock;

class CameraReader
{
public:
    using OnFrame = std::function<void(const MediaSample& frame)>;
    using OnEnded = std::function<void(const std::string& reason)>;

    // The input formats a reader may open: the camera devices and, for tests, generated sources.
    static constexpr const char* cameraFormat = "v4l2";
    static constexpr const char* generatedFormat = "lavfi";

    // Nothing, with the reason in `error`, when the format is not one of the two above or the
    // input cannot be opened or decoded.
    static std::unique_ptr<CameraReader> open(const std::string& inputFormat,
                                              const std::string& url, OnFrame onFrame,
                                              OnEnded onEnded, std::string* error);
    // The same with another clock for the read times (its `now` must follow CLOCK_MONOTONIC).
    static std::unique_ptr<CameraReader> open(const std::string& inputFormat,
                                              const std::string& url, OnFrame onFrame,
                                              OnEnded onEnded, Clock& clock, std::string* error);
    ~CameraReader();
    CameraReader(const CameraReader&) = delete;
    CameraReader& operator=(const CameraReader&) = delete;

private:
    struct Impl;
    explicit CameraReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace zevrin
