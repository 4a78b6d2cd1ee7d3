#pragma once
// The webcam bubble's camera: the reader on its own thread, the latest picture for the bubble's
// window, and, while the engine draws the camera itself, the hand-over of every frame to the
// engine's CameraFeed.
//
// Each frame is mirrored on the camera thread (the user sees themself as in a mirror) and kept
// as the latest preview picture; the main thread hears that a picture waits at most once per
// picture it takes, so a busy main thread paints only the newest. While feeding, the frame also
// goes to the feeder: a serial queue "net.zevrin.camfeed" that passes frames on to the feed. A
// frame that arrives while the previous one still waits for the queue replaces it, so a slow
// consumer never holds up the camera; the dropped ones are counted.
//
// Opening another camera stops and joins the old reader first thing after the new one is open,
// so an old camera's frames never reach the new picture or the feed; what an old camera still
// had on its way to the main thread is dropped there.
//
// Threads: the object and its calls belong to the main thread, where `Events` are called too.
// `CameraLink` (in the source) is what the camera thread, the feeder queue and the main thread
// share, under its own lock.

#include "Platform/Media/CameraReader.h"
#include "Recorder/CameraFeed.h"
#include "Recorder/CaptureDevices.h"

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zevrin {

class CameraLink;
class Clock;

class BubbleCamera final : public QObject
{
public:
    // Opens a camera; nothing, with the reason, when it cannot.
    using Opener = std::function<std::unique_ptr<CameraReader>(
        const CaptureDevices::Device&, CameraReader::OnFrame, CameraReader::OnEnded,
        std::string* error)>;

    struct Events
    {
        // A new picture waits for `takePreview`.
        std::function<void()> picture;
        // The open camera stopped delivering, with the reason; nothing reaches the feed after it.
        // Told once per camera.
        std::function<void(const std::string& reason)> ended;
    };

    // `clock` runs the feeder's queue and must outlive the camera.
    BubbleCamera(Clock& clock, Opener open, Events events);
    ~BubbleCamera() override;

    // Reads `device` from now on, in place of the camera open before; false (the old one kept)
    // when it cannot be opened.
    bool open(const CaptureDevices::Device& device);
    // Stops and joins the reader; harmless when nothing is open.
    void close();
    bool isOpen() const { return link_ != nullptr; }
    // The camera being read; nothing while closed.
    const std::optional<CaptureDevices::Device>& device() const { return device_; }

    // The latest mirrored picture; null before the first.
    QImage takePreview();

    // Hands every frame of this and any later camera to `feed`; null stops the hand-over.
    void setFeed(std::shared_ptr<CameraFeed> feed);
    bool isFeeding() const { return feed_ != nullptr; }
    // Frames the feeder let go because a newer one came before they were passed on.
    int droppedFrames() const;

private:
    void attachFeeder(CameraLink& link);

    Clock& clock_;
    Opener open_;
    Events events_;
    // All main thread.
    std::shared_ptr<CameraFeed> feed_;
    std::optional<CaptureDevices::Device> device_;
    std::shared_ptr<CameraLink> link_;
    std::unique_ptr<CameraReader> reader_;
};

} // namespace zevrin
