#include "Editor/PreviewCompositor.h"

#include "Export/PointerArt.h"
#include "Platform/Graphics/ImageOps.h"

#include <algorithm>
#include <cmath>

namespace zevrin {

PreviewParts PreviewParts::of(const Edit& edit)
{
    const bool asEdited = !edit.blurSelected && !edit.cropping;
    PreviewParts parts;
    parts.look = edit.lookActive && asEdited;
    parts.crop = !edit.cropWhole && asEdited;
    parts.camera = edit.camFrames && edit.camTrack && asEdited;
    parts.plan = edit.zoomSpans && (parts.look || (edit.camFrames && asEdited) || parts.crop);
    // The bubble counts too: a webcam without a pointer track would otherwise never be drawn.
    parts.compose = edit.blurSpans || parts.look || edit.pointerTrack || parts.crop || parts.camera;
    return parts;
}

PreviewCompositor::PreviewCompositor(const BlurStore& store, const CamStore& cams,
                                     std::shared_ptr<const PointerArt> pointer)
    : store_(store), cams_(cams), pointer_(std::move(pointer))
{
}

void PreviewCompositor::setShownSize(QSize pixels)
{
    MutexLock hold(lock_);
    shown_ = pixels;
}

void PreviewCompositor::setEditedSize(QSize pixels)
{
    MutexLock hold(lock_);
    edited_ = pixels;
}

FrameRecipe PreviewCompositor::recipe() const
{
    FrameRecipe recipe;
    // One short hold per field, in the order the editor's changes are least likely to tear.
    if (const std::shared_ptr<const ZoomPlan> plan = store_.sharedPlan())
        recipe.zoom = *plan;
    recipe.blurs = store_.value();
    recipe.look = store_.look();
    recipe.events = store_.sharedEvents();
    recipe.camera = cams_.get();
    recipe.crop = store_.crop();
    recipe.pointer = pointer_;
    recipe.filter = ImageOps::Filter::bilinear;
    return recipe;
}

QImage PreviewCompositor::fitted(const QImage& frame, QSize edited, QSize shown)
{
    if (frame.isNull() || edited.isEmpty() || shown.isEmpty())
        return frame;
    const double k =
        std::min(double(shown.width()) / edited.width(), double(shown.height()) / edited.height());
    if (!(k < 1))
        return frame;
    const QSize size(std::max(1, int(std::lround(frame.width() * k))),
                     std::max(1, int(std::lround(frame.height() * k))));
    // The area average of the preview's resizer, the zoom's own: sharp enough on screen and a
    // fraction of a smooth scale's cost.
    const QImage out = ImageOps::scaled(frame, size, ImageOps::Filter::bilinear);
    return out.isNull() ? frame : out;
}

QImage PreviewCompositor::compose(const QImage& frame, double t) const
{
    const FrameRecipe edit = recipe();
    QSize shown;
    QSize edited;
    {
        MutexLock hold(lock_);
        shown = shown_;
        edited = edited_;
    }
    QImage source = fitted(frame, edited, shown);
    return edit.changesPicture() ? edit.apply(std::move(source), t) : source;
}

} // namespace zevrin
