#pragma once
// The slow half of opening a recording, run off the main thread: reading the recording's
// container, joining the copy without the drawn pointer with the recording's sound, and making
// sure the webcam movie can be read. The editor window applies the answer on the main thread.
//
// A recording is outside input. One that cannot be read, holds no picture or claims a length
// no edit can hold is refused with words for the user, before any window opens. The side
// copies are optional: when the clean copy or the webcam movie cannot be used, the recording
// itself is edited, with the pointer and the bubble as they were recorded (drawing the webcam
// again over a picture that already holds it would show it twice).

#include "Platform/Media/MediaComposition.h"
#include "Platform/Media/MediaProbe.h"

#include <QString>

#include <optional>

namespace zevrin {

namespace RecordingLoader {

// Longer recordings are refused: the zoom camera alone plans 60 frames for every second.
inline constexpr double maxSeconds = 24 * 3600;

struct Refusal
{
    QString heading;
    QString detail;
};

// Why the probed recording cannot be edited, in the user's language; nothing when it can. The
// reader's message of an unreadable file (`probed.error`, English) is not shown: it goes to the
// log.
std::optional<Refusal> check(const MediaProbe::Result& probed);

struct Request
{
    MediaInfo recording;
    std::optional<QString> clean;    // the copy without the pointer
    std::optional<QString> camMovie; // the webcam movie
};

struct Loaded
{
    // The joined clean copy and sound, or the recording itself.
    MediaComposition composition;
    bool cleanUsed = false;
    bool camUsed = false;
    std::optional<MediaInfo> cam;
    // Why a side copy was given up (for the log), empty when none was.
    QString fallback;
};

// Blocking; any thread.
Loaded load(const Request& request);

} // namespace RecordingLoader

} // namespace zevrin
