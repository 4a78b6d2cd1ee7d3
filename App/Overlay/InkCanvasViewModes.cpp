// Presentation modes of the canvas: the board behind the ink, the spotlight, the magnifier's
// lens, numbered steps and disappearing ink.

#include "Overlay/InkCanvasView.h"

#include "Overlay/OverlayManager.h"

#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

// Disappearing ink waits this long after the last ink activity, then fades over fadeSeconds.
constexpr double fadeDelaySeconds = 2.5;
// Together with the delay, this makes ink vanish 3.1 seconds after the last activity.
constexpr double fadeSeconds = 0.6;
constexpr int fadeTickMilliseconds = 30;

// One family of parallel lines across the dirty rectangle, stroked as one path.
void strokeLines(DrawingContext& context, const Rect& r, double spacing, double offset,
                 bool vertical, int skipEvery)
{
    Path path;
    const double from = vertical ? r.minX() : r.minY();
    const double to = vertical ? r.maxX() : r.maxY();
    // The first index is the line position at or before the near edge, counted from the display's
    // zero. With a range from 50 to 110, spacing 40 and offset 39.5, i runs from 1 to 2 and the
    // lines land at 79.5 and 119.5.
    for (auto i = static_cast<long long>(std::floor(from / spacing)); spacing * double(i) <= to;
         ++i) {
        // Skipped indices are left for a coarser family to draw: at spacing 20 with skipEvery 5,
        // the positions 0, 100 and 200 stay free.
        if (skipEvery > 0 && i % skipEvery == 0)
            continue;
        const double at = spacing * double(i) + offset;
        if (vertical) {
            path.moveTo({at, r.minY()});
            path.lineTo({at, r.maxY()});
        } else {
            path.moveTo({r.minX(), at});
            path.lineTo({r.maxX(), at});
        }
    }
    // Skipping can leave nothing to stroke: a range from 0 to 19 at spacing 20 reaches just i = 0,
    // which skipEvery 5 drops.
    if (path.isEmpty())
        return;
    context.addPath(path);
    context.strokePath();
}

} // namespace

void InkCanvasView::drawBoard(DrawingContext& context, const Rect& dirty) const
{
    const OverlayManager::Board board = overlay_.board();
    if (board == OverlayManager::Board::none)
        return;
    const bool white = board == OverlayManager::Board::white;
    context.saveGState();
    context.setFillColor(white ? RGBA(1, 1, 1, 1) : RGBA(30.0 / 255, 30.0 / 255, 30.0 / 255, 1));
    context.fillRect(dirty);
    // Both line colours are translucent, so a line stroked twice in the same place would come out
    // stronger than its neighbours.
    const RGBA minor =
        white ? RGBA(48.0 / 255, 96.0 / 255, 192.0 / 255, 56.0 / 255) : RGBA(1, 1, 1, 64.0 / 255);
    const RGBA major =
        white ? RGBA(48.0 / 255, 96.0 / 255, 192.0 / 255, 96.0 / 255) : RGBA(1, 1, 1, 112.0 / 255);
    // The pattern is anchored to the display's corner, so any redrawn part continues it.
    switch (overlay_.boardPattern()) {
    case 1: // grid
        context.setStrokeColor(minor);
        context.setLineWidth(1);
        // The half-unit offset centres a line of width 1 inside one unit, covering 0 to 1 instead
        // of straddling the edge at 0.
        strokeLines(context, dirty, 40, 0.5, true, 0);
        strokeLines(context, dirty, 40, 0.5, false, 0);
        break;
    case 2: // lined: a line at the bottom of every row
        context.setStrokeColor(minor);
        context.setLineWidth(1);
        // A centre at 39.5 covers 39 to 40, the last unit of the row from 0 to 40.
        strokeLines(context, dirty, 40, 39.5, false, 0);
        break;
    case 3: // graph paper
        context.setStrokeColor(minor);
        context.setLineWidth(1);
        // The fine lines leave out each fifth position because the heavier lines at spacing 100
        // fall exactly there, with the same 0.5 offset.
        strokeLines(context, dirty, 20, 0.5, true, 5);
        strokeLines(context, dirty, 20, 0.5, false, 5);
        context.setStrokeColor(major);
        context.setLineWidth(1.2);
        strokeLines(context, dirty, 100, 0.5, true, 0);
        strokeLines(context, dirty, 100, 0.5, false, 0);
        break;
    default:
        break;
    }
    context.restoreGState();
}

// --- Spotlight ---

void InkCanvasView::spotlightMoved(std::optional<QPointF> global)
{
    const std::optional<Point> old = spotHole_;
    spotHole_ = global ? localPoint(*global) : std::nullopt;
    // The square reaches 2 units past the circle on each side, so its soft edge is repainted too:
    // a radius of 100 gives a side of 204.
    const double side = 2 * (overlay_.spotRadius + 2);
    for (const auto& hole : {old, spotHole_}) {
        if (hole)
            markDirty(Rect(hole->x - side / 2, hole->y - side / 2, side, side));
    }
    // Moving the hole changes just the two squares marked above; gaining or losing it repaints the
    // whole canvas.
    if (old.has_value() != spotHole_.has_value())
        markAllDirty();
}

void InkCanvasView::drawSpotlight(DrawingContext& context, const Rect& dirty) const
{
    if (!overlay_.drawMode() || overlay_.tool() != Tool::spotlight)
        return;
    context.saveGState();
    context.setFillColor(RGBA(0, 0, 0, 200.0 / 255));
    // Under the even-odd rule, points inside both the rectangle and the circle are counted twice
    // and stay unfilled, which cuts the hole out of the shade. Without a hole the shade covers the
    // whole dirty rectangle.
    Path path;
    path.addRect(dirty);
    if (spotHole_) {
        const double r = overlay_.spotRadius;
        path.addEllipse(Rect(spotHole_->x - r, spotHole_->y - r, 2 * r, 2 * r));
    }
    context.addPath(path);
    context.fillPath(FillRule::evenOdd);
    context.restoreGState();
}

// --- Magnifier: the lens picture comes from the screen capture, which is not wired yet ---

void InkCanvasView::lensMoved(std::optional<Point> point)
{
    // The negative inset grows the lens square by 14 on each side, so a radius of 100 gives a
    // square of 228.
    const double r = overlay_.lensRadius;
    auto redrawArea = [r](Point p) {
        return Rect(p.x - r, p.y - r, 2 * r, 2 * r).insetBy(-14, -14);
    };
    if (lensPoint_)
        markDirty(redrawArea(*lensPoint_));
    // The old area has to be marked before the point is overwritten, or the previous lens picture
    // would stay on screen. An empty point just removes the lens.
    lensPoint_ = point;
    if (lensPoint_)
        markDirty(redrawArea(*lensPoint_));
}

void InkCanvasView::refreshLens() {}

void InkCanvasView::drawLens(QPainter&) const {}

// --- Numbered steps ---

void InkCanvasView::addStep(Point point)
{
    // Numbers are counted, not stored: after a step is removed the next one repeats a number.
    const auto count = std::count_if(texts.begin(), texts.end(), [](const TextItemPtr& item) {
        return dynamic_cast<const StepItem*>(item.get()) != nullptr;
    });
    // Steps grow with the pen but never fall below 30: a pen size of 4 gives 30, a size of 8 gives
    // 48.
    const double diameter = std::max(overlay_.penSize() * 6, 30.0);
    TextItemPtr step = std::make_shared<StepItem>(static_cast<int>(count + 1), point,
                                                  overlay_.penColor(), diameter);
    addText(step);
    // The history can outlive the canvas, so its closures hold a pointer that turns null with it.
    // They share ownership of the step, so redo puts back the same item with its original number.
    QPointer<InkCanvasView> self(this);
    overlay_.history.record(
        [self, step] {
            if (self)
                self->removeText(step);
        },
        [self, step] {
            if (self)
                self->addText(step);
        });
}

// --- Disappearing ink ---

void InkCanvasView::startFading(const std::vector<InkStrokePtr>& fadingStrokes)
{
    // The starting alpha is kept beside the stroke, because each tick scales from it and
    // stopFading puts it back.
    for (const InkStrokePtr& stroke : fadingStrokes)
        fading_.emplace_back(stroke, stroke->color.a);
    // A running timer picks up the new strokes as well; every waiting stroke follows the same
    // lastInkActivity and so fades in step with the rest.
    if (fadeTimer_)
        return;
    fadeTimer_ = new QTimer(this);
    fadeTimer_->setInterval(fadeTickMilliseconds);
    connect(fadeTimer_, &QTimer::timeout, this, &InkCanvasView::fadeTick);
    fadeTimer_->start();
}

void InkCanvasView::stopFadeTimer()
{
    if (!fadeTimer_)
        return;
    fadeTimer_->stop();
    // fadeTick calls this from inside the timer's own signal, so the timer must not be destroyed
    // before that signal returns. Clearing the pointer lets startFading create a new one.
    fadeTimer_->deleteLater();
    fadeTimer_ = nullptr;
}

void InkCanvasView::fadeTick()
{
    if (fading_.empty()) {
        stopFadeTimer();
        return;
    }
    const double now = overlay_.now();
    // The fade waits while the user keeps drawing.
    if (overlay_.drawMode() &&
        (isDragging() || QGuiApplication::mouseButtons().testFlag(Qt::LeftButton)))
        overlay_.lastInkActivity = now;
    const double elapsed = now - overlay_.lastInkActivity;
    if (elapsed - fadeDelaySeconds <= 0)
        return;
    // One factor serves all strokes: at 2.8 seconds it is 1 - 0.3 / 0.6 = 0.5, so an alpha of 0.8
    // becomes 0.4. From 3.1 seconds on it is held at 0, which leads to the removal below.
    const double factor = std::max(1 - (elapsed - fadeDelaySeconds) / fadeSeconds, 0.0);
    for (auto& [stroke, alpha] : fading_) {
        stroke->color.a = alpha * factor;
        markDirty(stroke->renderBounds());
    }
    if (factor > 0)
        return;
    std::vector<InkStrokePtr> gone;
    for (const auto& [stroke, alpha] : fading_)
        gone.push_back(stroke);
    fading_.clear();
    // Strokes are matched by pointer, so ink that was not fading stays, and a stroke already taken
    // off the canvas is simply not found.
    std::erase_if(strokes, [&](const InkStrokePtr& s) {
        return std::find(gone.begin(), gone.end(), s) != gone.end();
    });
    stopFadeTimer();
}

// Ends the fade without removing anything: strokes get their starting alpha back and stay on the
// canvas as ordinary ink.
void InkCanvasView::stopFading()
{
    for (auto& [stroke, alpha] : fading_) {
        stroke->color.a = alpha;
        markDirty(stroke->renderBounds());
    }
    fading_.clear();
    stopFadeTimer();
}

} // namespace zevrin
