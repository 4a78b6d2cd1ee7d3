#pragma once
// Everything that changes the picture of an edit, and the one order in which every frame goes
// through it: blur boxes, click marks, the recorded pointer, the crop, the zoom, the frame look,
// the webcam bubble, the burnt-in caption and the output size. The editor's preview and the
// export run the same recipe, so what the user sees is what is saved; the preview leaves out the
// captions (it shows them as a view over the picture) and the output size (it renders at the
// size it shows).
//
// A recipe is a value: its parts are copied in, or shared read-only (the pointer, camera and
// caption drawers serialise themselves), so `apply` may run on several threads at once for
// different frames and never reaches back into the editor.

#include "Core/Edit/CropRect.h"
#include "Core/Edit/RecEvents.h"
#include "Core/Edit/TimedPiece.h"
#include "Core/Edit/VideoLook.h"
#include "Core/Edit/ZoomPlan.h"
#include "Platform/Graphics/ImageOps.h"

#include <QImage>
#include <QRectF>
#include <QSize>

#include <memory>
#include <optional>
#include <vector>

namespace zevrin {

class PointerArt;

// Something drawn over every frame at its time (the webcam bubble). The frame comes by value so
// that a caller handing over its only reference has it painted in place, without a copy.
class FrameLayer
{
public:
    virtual ~FrameLayer() = default;
    virtual QImage draw(QImage frame, double t) const = 0;
};

// The burnt-in caption at a time: a picture meant to be stretched over the whole frame, or none
// between captions.
class CaptionSource
{
public:
    virtual ~CaptionSource() = default;
    virtual std::optional<QImage> image(double t) const = 0;
};

struct FrameRecipe
{
    // Zoom at or below this scale is no zoom at all.
    static constexpr double minZoom = 1.0005;

    std::vector<BlurSegment> blurs;
    std::optional<VideoLook> look;
    std::shared_ptr<const RecEvents> events;
    std::shared_ptr<const PointerArt> pointer;
    std::optional<CropRect> crop; // none, or the whole picture: no crop
    std::optional<ZoomPlan> zoom; // none, or empty: no zoom
    std::shared_ptr<const FrameLayer> camera;
    std::shared_ptr<const CaptionSource> captions;
    std::optional<QSize> outSize; // none: the size the steps leave
    // How the look resizes the picture into its frame: the preview trades the last bit of
    // sharpness for keeping up with playback.
    ImageOps::Filter filter = ImageOps::Filter::lanczos;

    // Whether any step changes the picture.
    bool changesPicture() const;

    // The frame at source time `t` through every step.
    // Handing over the only reference to the frame lets the steps draw on it in place.
    QImage apply(QImage source, double t) const;
};

// The zoom step on its own: the window of 1/scale of `image` centred on (cx, cy) (fractions
// from the top-left corner) stretched over the whole picture, edges repeated where the window
// leaves it. With `crop`, the centre is given in whole-picture fractions and `image` is the
// cropped picture: the centre is moved into the crop and kept where the window stays inside it.
QImage zoomed(const QImage& image, const ZoomPlan::Frame& frame,
              const std::optional<CropRect>& crop = std::nullopt,
              ImageOps::Filter filter = ImageOps::Filter::lanczos);
// The window `zoomed` stretches over a picture of `size`, in its pixels; none without a zoom.
std::optional<QRectF> zoomWindow(QSize size, const ZoomPlan::Frame& frame,
                                 const std::optional<CropRect>& crop = std::nullopt);

} // namespace zevrin
