#pragma once
// The one way the overlay takes a still picture of the screen: an area of one display as the
// display shows it, with every window of the application left out except those the caller
// keeps. Keeping the overlay panels puts the ink into the picture; keeping none gives the bare
// screen. Screenshots, text grab, the magnifier, the smart highlighter and the phone pen use it.
//
// The pixels come from the shared `ScreenGrabber`, on the capture queue "net.zevrin.capture";
// the answer is handed back on the main thread. Every capture is bounded in time: a server
// that does not answer within `timeLimitSeconds` gives `noImage`, never a wait without end.
//
// On X11 any client may read the screen, so `noPermission` never occurs here; the case and its
// text stay for the callers that tell it apart.

#include "Core/Ink/SmartHighlight.h"
#include "Foundation/Failure.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QObject;
class QScreen;

namespace zevrin::ScreenCapture {

inline constexpr double timeLimitSeconds = 2.0;

enum class FailureCase { noPermission, noDisplay, noImage };
// The English text of a case, which is also its translation key.
const char* englishText(FailureCase c);
using Failure = zevrin::Failure<FailureCase>;

// What a caller shows for any error of a capture, a save or a recognition: a failure's own
// description, else the error's message as the system gave it.
QString describe(const std::exception& error);

// The display number of a screen (its RandR output id); none off X11.
std::optional<std::uint32_t> displayID(const QScreen* screen);

// The part of a display a capture takes. `rect` is in points from the display's top-left
// corner (canvas coordinates), none for the whole display; it is clipped to the display and
// made integral (origin rounded down, far edges up). The picture is that many points times
// `scale` pixels, fractions dropped. Throws `noImage` when less than a point remains.
struct Area
{
    QRect points;
    QSize pixelSize;

    friend bool operator==(const Area&, const Area&) = default;
};
Area area(QSizeF displaySize, std::optional<QRectF> rect, double scale);

// The answer of a capture: a picture, or the failure.
using Done = std::function<void(QImage image, std::optional<Failure> failure)>;

// Takes the picture off the main thread and calls `done` on the main thread, unless `context`
// is gone by then. `keepWindows` are X window ids of the application's windows that stay in
// the picture; ids that match no window are ignored. Main thread.
void capture(QScreen* screen, std::optional<QRectF> rect, std::vector<std::uint32_t> keepWindows,
             QObject* context, Done done);

// The signature of `capture`, for the flows that take it injected.
using Function = std::function<void(QScreen*, std::optional<QRectF>, std::vector<std::uint32_t>,
                                    QObject*, Done)>;

// The picture as words 0x00RRGGBB with its place in display pixels: `origin` (points, as given
// to `capture`) times `scale`, rounded half away from zero. None for a null image.
std::optional<PixelImage> pixels(const QImage& image, QPointF origin, double scale);

} // namespace zevrin::ScreenCapture
