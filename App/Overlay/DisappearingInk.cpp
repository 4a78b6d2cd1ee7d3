/*
 * Fades finished strokes by lowering their colour's alpha on a repeating one-shot timer, then
 * removes them from the canvas content. All fading strokes share one factor, worked out from the
 * overlay's last ink activity, so they vanish together and new activity restarts the wait for all
 * of them.
 */
#include "Overlay/DisappearingInk.h"

#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"

#include <QGuiApplication>

#include <algorithm>

namespace zevrin {

DisappearingInk::~DisappearingInk()
{
    cancel();
}

void DisappearingInk::start(const std::vector<InkStrokePtr>& strokes)
{
    for (const InkStrokePtr& stroke : strokes)
        fading_.emplace_back(stroke, stroke->color.a);
    schedule();
}

void DisappearingInk::schedule()
{
    // At most one tick is pending, however often start() is called.
    if (tick_)
        return;
    tick_ = clock_.after(fadeTickSeconds, &canvas_, [this] {
        // The handle is cleared first, since otherwise schedule() inside tick() would see a
        // pending tick and the fade would stop.
        tick_.reset();
        tick();
    });
}

void DisappearingInk::cancel()
{
    if (!tick_)
        return;
    clock_.cancel(*tick_);
    tick_.reset();
}

void DisappearingInk::tick()
{
    if (fading_.empty()) {
        cancel();
        return;
    }
    OverlayManager& overlay = canvas_.overlay();
    DrawingState& state = overlay.state();
    const double now = overlay.now();
    // The fade waits while the user keeps drawing.
    if (state.drawMode &&
        (canvas_.isDragging() || QGuiApplication::mouseButtons().testFlag(Qt::LeftButton)))
        state.lastInkActivity = now;
    const double elapsed = now - state.lastInkActivity;
    if (elapsed - fadeDelaySeconds <= 0) {
        schedule();
        return;
    }
    // With 2.8 seconds elapsed, 0.3 of the 0.6 fade seconds have passed and the factor is 0.5;
    // from 3.1 seconds on it is 0.
    const double factor = std::max(1 - (elapsed - fadeDelaySeconds) / fadeSeconds, 0.0);
    for (auto& [stroke, alpha] : fading_) {
        // Scales the starting alpha, not the current one, so the steps do not compound. Activity
        // during a fade brings the factor back to 1 at the next drawn step or leaves the alpha as
        // it is while waiting.
        stroke->color.a = alpha * factor;
        canvas_.markDirty(stroke->renderBounds());
    }
    if (factor > 0) {
        schedule();
        return;
    }
    std::vector<InkStrokePtr> gone;
    for (const auto& [stroke, alpha] : fading_)
        gone.push_back(stroke);
    fading_.clear();
    canvas_.change([&](CanvasContent& content) { return content.removeStrokes(gone); });
    // Needed when tick() was called directly while a scheduled one was still pending.
    cancel();
}

bool DisappearingInk::replace(const InkStrokePtr& stroke, const std::vector<InkStrokePtr>& pieces)
{
    const auto found = std::find_if(fading_.begin(), fading_.end(),
                                    [&](const auto& entry) { return entry.first == stroke; });
    if (found == fading_.end())
        return false;
    // Copied out before the erase, which invalidates `found`.
    const double alpha = found->second;
    fading_.erase(found);
    for (const InkStrokePtr& piece : pieces)
        fading_.emplace_back(piece, alpha);
    return true;
}

void DisappearingInk::stop()
{
    for (auto& [stroke, alpha] : fading_) {
        stroke->color.a = alpha;
        canvas_.markDirty(stroke->renderBounds());
    }
    fading_.clear();
    cancel();
}

} // namespace zevrin
