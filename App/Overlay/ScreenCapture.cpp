/*
 * Takes a still picture of one display and answers through a callback. The caller's thread checks
 * the screen, turns the wanted area into device pixels and lists the application windows to leave
 * out; the grab then runs on a queue shared by all captures, and the result goes back to the main
 * thread. Failures found before the grab take the same callback route, so a caller handles errors
 * in one place. A separate helper converts a finished picture into pixel words with their
 * position.
 */
#include "Overlay/ScreenCapture.h"

#include "Core/Geometry/Geometry.h"
#include "Foundation/AppServices.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/SerialQueue.h"
#include "Platform/X11/DisplayNumbers.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/ScreenGrabber.h"

#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <memory>

namespace zevrin::ScreenCapture {

namespace {

SerialQueue& captureQueue()
{
    static SerialQueue queue("net.zevrin.capture", AppServices::liveClock());
    return queue;
}

} // namespace

const char* englishText(FailureCase c)
{
    switch (c) {
    case Failure::Case::noPermission:
        return "Zevrin needs the Screen Recording permission.";
    case Failure::Case::noDisplay:
        return "That screen isn't available.";
    case Failure::Case::noImage:
        return "The screen picture came back empty.";
    }
    // Reached only by a value outside the enumeration; the switch has no default.
    return "";
}

QString describe(const std::exception& error)
{
    if (const auto* failure = dynamic_cast<const Failure*>(&error))
        return failure->description();
    return QString::fromUtf8(error.what());
}

std::optional<std::uint32_t> displayID(const QScreen* screen)
{
    // The qualified name reaches the function of the outer namespace; without it this one would
    // call itself.
    return zevrin::displayID(screen);
}

Area area(QSizeF displaySize, std::optional<QRectF> rect, double scale)
{
    const Rect frame(0, 0, displaySize.width(), displaySize.height());
    const Rect wanted = rect ? Rect(rect->x(), rect->y(), rect->width(), rect->height()) : frame;
    // On a 1920 by 1080 display, a rect at (-10.5, 20.25) sized 100 by 50 is clipped to x 0 to
    // 89.5 and y 20.25 to 70.25, then widened to 90 by 51 points. At scale 1.5 that makes 135 by
    // 76 pixels, the half pixel being dropped.
    const Rect clipped = wanted.intersection(frame);
    if (clipped.isNull())
        throw Failure(Failure::Case::noImage);
    const Rect whole = clipped.integral();
    if (whole.isNull() || whole.width() < 1 || whole.height() < 1)
        throw Failure(Failure::Case::noImage);
    Area out;
    out.points = QRect(static_cast<int>(whole.minX()), static_cast<int>(whole.minY()),
                       static_cast<int>(whole.width()), static_cast<int>(whole.height()));
    out.pixelSize = QSize(static_cast<int>(std::floor(whole.width() * scale)),
                          static_cast<int>(std::floor(whole.height() * scale)));
    // With a scale below 1, a single point can floor to zero pixels.
    if (out.pixelSize.isEmpty())
        throw Failure(Failure::Case::noImage);
    return out;
}

void capture(QScreen* screen, std::optional<QRectF> rect, std::vector<std::uint32_t> keepWindows,
             QObject* context, Done done)
{
    // Answers always arrive later, on the main thread, like a real capture's.
    auto fail = [context, done](Failure::Case c) {
        Dispatch::main(context, [done, c] { done(QImage(), Failure(c)); });
    };
    // The null test comes first because the lines below use the screen directly.
    if (!screen || !displayID(screen)) {
        fail(Failure::Case::noDisplay);
        return;
    }
    const double scale = screen->devicePixelRatio();
    Area part;
    try {
        // The exception is turned into an answer here, so it does not escape to the caller.
        part = area(screen->geometry().size(), rect, scale);
    } catch (const Failure& failure) {
        fail(failure.kind());
        return;
    }
    // Qt keeps a screen's origin in device pixels and scales only its size.
    const QPoint origin = screen->geometry().topLeft();
    // Only the offset inside the display is scaled. With the screen's origin at (2560, 0), scale
    // 1.5 and an area starting at (101, 20), the grab starts at (2712, 30), as 151.5 rounds to
    // 152.
    const QRect pixels(origin.x() + static_cast<int>(std::lround(part.points.x() * scale)),
                       origin.y() + static_cast<int>(std::lround(part.points.y() * scale)),
                       part.pixelSize.width(), part.pixelSize.height());

    std::vector<std::uint32_t> leftOut = RecordedWindows::ownWindowIds();
    // The binary search below needs sorted ids. With own windows 3, 7 and 9 and 9 and 7 to keep,
    // only 3 is left out; a kept id that is not ours removes nothing.
    std::sort(keepWindows.begin(), keepWindows.end());
    std::erase_if(leftOut, [&](std::uint32_t id) {
        return std::binary_search(keepWindows.begin(), keepWindows.end(), id);
    });

    // Set before queueing, so time spent waiting behind an earlier capture counts against the
    // limit.
    const auto deadline = ScreenGrabber::deadlineIn(timeLimitSeconds);
    QPointer<QObject> guard(context);
    // An empty guard alone could mean either that no context was given or that it has been
    // destroyed. Only the second case may drop the answer, so the difference is recorded now.
    const bool hadContext = context != nullptr;
    // The kept windows are ours, drawn into just before: a compositing manager may not have
    // shown their new contents yet.
    captureQueue().async([pixels, leftOut = std::move(leftOut), keep = std::move(keepWindows),
                          deadline, guard, hadContext, done = std::move(done)] {
        GrabResult grab = ScreenGrabber::shared().grabScreenWithout(
            pixels, leftOut, CursorInPicture::hidden, deadline, keep);
        std::optional<Failure> failure;
        if (grab.failure == GrabFailure::noConnection)
            failure = Failure(Failure::Case::noDisplay);
        else if (!grab.ok())
            failure = Failure(Failure::Case::noImage);
        // Handed to the application object and checked there: the context may die on the main
        // thread at any moment, so it is only looked at on the main thread.
        Dispatch::main(nullptr,
                       [guard, hadContext, done, image = std::move(grab.image), failure]() mutable {
                           if (hadContext && !guard)
                               return;
                           // A failure always comes with a null image, so the callback should look
                           // at the failure first.
                           done(failure ? QImage() : std::move(image), failure);
                       });
    });
}

std::optional<PixelImage> pixels(const QImage& image, QPointF origin, double scale)
{
    if (image.isNull())
        return std::nullopt;
    // std::lround rounds halves away from zero.
    const int left = static_cast<int>(std::lround(origin.x() * scale));
    // The position is relative to the display, as the screen's own origin is not added. An origin
    // of (101, 20) at scale 1.5 gives left 152 and top 30, the same rounding that capture applies
    // to its offset.
    const int top = static_cast<int>(std::lround(origin.y() * scale));
    return PixelImage(image.width(), image.height(), left, top, ScreenGrabber::pixelWords(image));
}

} // namespace zevrin::ScreenCapture
