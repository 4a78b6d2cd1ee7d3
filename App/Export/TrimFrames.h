#pragma once
// The frame functions that every edited frame passes through, shared by the editor's preview,
// the export and the GIF writer: the scaler, the covers of blur boxes, the boxes' hiding and
// the crop. (The editor's `TrimEditor` would be their natural home, but the editor sits above
// the export; they live here so both can call them.)
//
// Frames are QImages in ImageOps' format with their origin at the top-left corner, as every
// position of the edit model is measured, so no flipping happens here. The functions keep no
// state and may run on several threads at once.
//
// Hiding computes each style's cover at most once per frame, and only over the boxes of that
// style (plus the reach of the blur), from the frame as it came in; later boxes are drawn over
// earlier ones in span order.

#include "Core/Edit/CropRect.h"
#include "Core/Edit/TimedPiece.h"

#include <QImage>
#include <QRect>

#include <optional>
#include <vector>

namespace zevrin::TrimFrames {

// The cover's strength for a frame `width` pixels wide: the Gaussian's sigma of `blur` and the
// cell side of `pixelate`.
double blurSigma(int width);
double pixelCell(int width);

// The frame resized to exactly `size` (Lanczos); the input itself without a size or for an
// empty frame.
QImage scaled(const QImage& image, std::optional<QSize> size);

// The frame in `style` over `areas` (its own pixels elsewhere): blurred with the edges repeated
// without end, or pixellated in cells that line up with the frame's bottom-left corner (the
// corner the cells have always been counted from).
QImage cover(const QImage& image, BlurSegment::Style style, const std::vector<QRect>& areas);

// Only the covered pixels: one picture per area (cut to the frame; null outside it).
std::vector<QImage> coverParts(const QImage& image, BlurSegment::Style style,
                               const std::vector<QRect>& areas);

// A box's pixels in a frame of `size`: rounded outward to whole pixels and cut to the frame
// (empty when it lies outside).
QRect boxPixels(const BlurBox& box, QSize size);

// The frame with every box of every span active at `t` (both ends included, spans without boxes
// skipped) covered; the input itself when none is.
// Handing over the only reference to the frame has the covers drawn on it in place.
QImage hidden(QImage image, double t, const std::vector<BlurSegment>& blurs);
// The same drawn into `image` itself when it is its holder's alone (into a copy otherwise);
// false, and `image` untouched, when no box is active.
bool hide(QImage& image, double t, const std::vector<BlurSegment>& blurs);

// The crop's even pixel rectangle cut out, its top-left corner becoming the origin.
QImage cropped(const QImage& image, const CropRect& crop);

} // namespace zevrin::TrimFrames
