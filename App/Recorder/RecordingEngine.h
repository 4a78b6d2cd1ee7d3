#pragma once
// Turns one screen, one window or one area of a screen into an MPEG-4 movie: H.264 video with
// optional AAC tracks for the system sound and the microphone. While the app draws its own
// pointer (a PointerFeed is given) the pointer and the webcam bubble are drawn into the picture,
// and a copy without them (the clean copy) and the webcam's own movie are written beside it.
//
// The recorder controller is the only user and makes one engine per recording, in this order:
// set `onFailure`/`onStopped`, `prepare` (capture running, nothing written), `go` when the
// countdown ends, any number of `pause`/`resume`, then `stop`. `discard` may come at any point
// instead of `stop`, also after a failed `prepare` or `stop`, and also while `prepare` is still
// running: it then cancels the preparation and waits for it, so the writers are never touched by
// two threads.
//
// This is the interface; `create` makes the real engine over our X11 capture, PulseAudio and
// FFmpeg. Tests of the controller hand in a fake.
//
// Main thread: every call, and every callback and completion is delivered on it.

#include "Foundation/Failure.h"
#include "Recorder/CameraFeed.h"
#include "Recorder/PointerFeed.h"
#include "Recorder/RecordingTarget.h"

#include <QString>

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace zevrin {

struct AppServices;

class RecordingEngine
{
public:
    // The engine's failures. A writer's failure is shown in the writer's own words; a recording
    // kept under another name also tells where it is.
    enum class FailureCase { writer, recovered, noDisplay, noWindow };
    friend const char* englishText(FailureCase c);
    class Failure : public zevrin::Failure<FailureCase>
    {
    public:
        using zevrin::Failure<FailureCase>::Failure;
        static Failure writer(QString text) { return Failure(Case::writer, std::move(text)); }
        static Failure recovered(std::filesystem::path kept)
        {
            Failure f(Case::recovered, QString::fromStdString(kept.filename().string()));
            f.kept_ = std::move(kept);
            return f;
        }
        static Failure noDisplay() { return Failure(Case::noDisplay); }
        static Failure noWindow() { return Failure(Case::noWindow); }

        const std::filesystem::path& kept() const { return kept_; }

    private:
        std::filesystem::path kept_;
    };

    // An error as the controller shows it: one of ours, or the system's own text (a file that
    // could not be made, a capture that could not start).
    using Error = std::variant<Failure, QString>;
    static QString describe(const Error& error);

    struct Options
    {
        bool systemAudio = false;
        bool microphone = false;
        // The microphone to record: a PulseAudio source name; empty = the system default.
        QString microphoneDevice;
        // Present when the app draws its own pointer; the camera feed only counts with it.
        std::shared_ptr<PointerFeed> pointer;
        std::shared_ptr<CameraFeed> camera;
    };

    // Whether a recording with both system sound and microphone gets them mixed into one track
    // (`apart` after a stop for low disk space: the mix would need room for a second copy).
    enum class Mix { together, apart };

    using Done = std::function<void(std::optional<Error>)>;
    using Stopped = std::function<void(std::variant<std::filesystem::path, Error>)>;

    // The real capture and sound server on the services' clock and screen; the microphone
    // follows the pick stored in their settings.
    static std::unique_ptr<RecordingEngine> create(const AppServices& services);
    virtual ~RecordingEngine() = default;

    // Told on the main thread when the main writer fails while recording (a full disk …).
    std::function<void(Error)> onFailure;
    // Told on the main thread when the capture stops by itself (the window closed, the display
    // went away).
    std::function<void(Error)> onStopped;

    // Starts the capture and the writers for `target` into `to`; `done` gets nothing on
    // success. Asynchronous.
    virtual void prepare(const RecordingTarget& target, const Options& options,
                         const std::filesystem::path& to, Done done) = 0;
    // Present only when a camera feed was given and the clean copy could be started: absent
    // means the webcam is not drawn into the picture (the bubble window is recorded instead).
    virtual std::shared_ptr<CameraFeed> camera() const = 0;
    virtual void go() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Finishes the movie at `saveTo` (which must not exist); the clean copy and the webcam
    // movie go to `clean` and `cam` when given. Asynchronous; the result is `saveTo` or an
    // error.
    virtual void stop(const std::filesystem::path& saveTo,
                      std::optional<std::filesystem::path> clean,
                      std::optional<std::filesystem::path> cam, Mix mix, Stopped done) = 0;
    // Throws the recording away at any stage; never fails. Asynchronous; `done` may be empty.
    virtual void discard(std::function<void()> done) = 0;

    // Moves a finished movie that could not take its final name to "Zevrin recovered <date>.mp4"
    // (or " 2" … " 20") in its folder; nothing when all are taken or the move fails.
    static std::optional<std::filesystem::path> recover(const std::filesystem::path& file,
                                                        std::chrono::system_clock::time_point at);
};

} // namespace zevrin
