/*
 * Builds one stroke out of a press and its moves, repainting just the stroke's end after each
 * added point, and hands the result to a callback that runs at most once. Every move is also kept
 * as a timed sample, from which the finish works out the rest time.
 */
#include "Overlay/FreehandDrag.h"

#include "Core/Ink/StrokeRenderer.h"
#include "Platform/Runtime/Log.h"

#include <charconv>
#include <string>

namespace zevrin {

FreehandDrag::FreehandDrag(ToolContext& canvas, const CanvasPointerEvent& event,
                           InkStrokePtr stroke, Finish finish)
    : canvas_(canvas), stroke_(std::move(stroke)), finish_(std::move(finish))
{
    const Point q = canvas_.clamped(event.location);
    stroke_->append(InkPoint(q, event.pressure()), minPointDistance);
    samples_ = {SmartShapes::Sample{event.time, stroke_->points().front().location}};
    canvas_.markDirty(stroke_->renderBounds());
}

void FreehandDrag::drag(const CanvasPointerEvent& event)
{
    canvas_.moveRing(event.location);
    const Point q = canvas_.clamped(event.location);
    // Sampled before the distance test: a pen held still adds no points, yet restTime() needs its
    // moves.
    samples_.push_back(SmartShapes::Sample{event.time, q});
    if (!stroke_->append(InkPoint(q, event.pressure()), minPointDistance))
        return;
    const auto& points = stroke_->points();
    Rect last = Rect::null();
    // The newest three points at most: of 10 points, those at 7 to 9; of two, both.
    for (std::size_t i = points.size() > 3 ? points.size() - 3 : 0; i < points.size(); ++i)
        last = last.unionWith(Rect(points[i].location, Size{0, 0}));
    // The rect spans centre points only, so a stroke drawn 10 wide needs 7 more on each side.
    const double grow = stroke_->maxDrawWidth() * 0.5 + 2;
    canvas_.markDirty(last.insetBy(-grow, -grow));
}

double FreehandDrag::restTime(double now) const
{
    return SmartShapes::restDuration(samples_, now, 0.15, 5);
}

void FreehandDrag::finish()
{
    if (!finish_)
        return;
    const double now = canvas_.now();
    const double rested = restTime(now);
    Log::debugLazy([&] {
        std::vector<Point> locations;
        for (const InkPoint& p : stroke_->points())
            locations.push_back(p.location);
        const auto shape = SmartShapes::recognize(locations, stroke_->width);
        // Logs are read by people of every locale alike: always a full stop.
        char text[32];
        const auto end =
            std::to_chars(text, text + sizeof text - 1, rested, std::chars_format::fixed, 2).ptr;
        *end = '\0';
        return "stroke done, " + std::to_string(stroke_->points().size()) + " points, rested " +
               text + " s, shape " + std::to_string(shape ? shape->size() : 0);
    });
    // A drag finishes once, however it ends.
    Finish done = std::move(finish_);
    // A moved-from std::function has no specified state, so it is emptied by hand, before the
    // call, and a finish() reached from the callback returns at once.
    finish_ = nullptr;
    done(stroke_, rested);
}

void FreehandDrag::draw(DrawingContext& context) const
{
    StrokeRenderer::draw(*stroke_, context);
}

} // namespace zevrin
