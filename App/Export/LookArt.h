#pragma once
// The look of an edited video drawn into its frames: click rings and a pointer halo from the
// recorded event log, and the frame set on a backdrop with room around it, rounded corners and a
// shadow.
//
// Frames are QImages in ImageOps' format, top-left origin. Everything that stays the same for
// every frame of an export is made once and kept in process-wide caches that any thread may use:
// the ring pictures (at most `ringSteps` + 1 per frame height, never dropped, like the rings
// themselves) and the stage of a framed look (backdrop with its shadow, the corner mask and
// where the video sits) for the last few looks and sizes asked for. Pictures handed out of a
// cache are shared copies; drawing on one copies it first.

#include "Core/Edit/RecEvents.h"
#include "Core/Edit/VideoLook.h"
#include "Platform/Graphics/ImageOps.h"

#include <QImage>
#include <QRectF>

#include <cstddef>
#include <optional>
#include <utility>

namespace zevrin::LookArt {

// A ring grows and fades in this many steps.
inline constexpr int ringSteps = 20;
// How long the pointer may rest before its halo goes, in seconds.
inline constexpr double haloStaleSeconds = 4;

// The frame with the pointer halo (below) and the click rings shown at `t`; the input itself
// when there is no event log or the look shows neither.
// Handing over the only reference to the frame has it drawn on in place.
QImage marks(QImage image, double t, const VideoLook& look, const RecEvents* events);
inline QImage marks(QImage image, double t, const VideoLook& look,
                    const std::optional<RecEvents>& events)
{
    return marks(std::move(image), t, look, events ? &*events : nullptr);
}

// The frame shrunk into the look's content rectangle on its backdrop, with rounded corners and
// a shadow as the look asks; the same size as the input. The input itself without a backdrop.
// The content rectangle is rounded to whole pixels. With `window`, only that part of the input
// (in its pixels, edges repeating beyond it) is put into the frame: a zoom in the same resample.
QImage framed(const QImage& image, const VideoLook& look,
              ImageOps::Filter filter = ImageOps::Filter::lanczos,
              const std::optional<QRectF>& window = std::nullopt);

// The backdrop of `size`: black for none, a plain colour, or a gradient from the first colour at
// the top-left corner to the second at the bottom-right one.
QImage background(VideoLook::Background backdrop, QSize size);

// The ring picture at `progress` (0 … 1, cut to it) for a frame `height` pixels high: a white
// circle with a dark edge, growing and fading with the progress. Null when it cannot be drawn.
QImage ringImage(double progress, double height);

// How many ring pictures the cache holds (for tests of the bound).
std::size_t cachedRings();

} // namespace zevrin::LookArt
