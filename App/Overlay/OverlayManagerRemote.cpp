// The phone pen's events applied to a canvas. At most one phone stroke or erase is in progress
// in the whole overlay: the one on `remote_.canvas`. The stroke in progress is the canvas
// pen tool's remote stroke, painted above the finished ink but not among the canvas's strokes
// until it ends; an erase keeps the stroke list from its start so that the whole pass is one
// undo step.
//
// Phone input follows the overlay's state instead of changing it: it draws whether draw mode
// is on or not, keeps the overlay's tool, colour and size, and ignores the board. It only shows
// hidden ink again.

#include "Overlay/CanvasToolSet.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "Platform/Runtime/Log.h"

#include <algorithm>
#include <string>

namespace zevrin {

namespace {

constexpr double highlighterAlpha = 0.45;
constexpr double minPressure = 0.05;
constexpr double laserDotSide = 20;

InkStrokePtr makeRemoteStroke(const RemoteInput& input)
{
    if (input.tool == RemoteInput::Tool::hl)
        return std::make_shared<InkStroke>(input.color.withAlpha(highlighterAlpha),
                                           input.size * 3 + 8, StrokeKind::highlighter, false);
    return std::make_shared<InkStroke>(input.color, input.size, StrokeKind::pen,
                                       input.hasPressure());
}

} // namespace

void OverlayManager::remoteInput(const RemoteInput& input, QScreen* screen)
{
    if (screen == nullptr)
        return;
    for (const OverlayDisplay& display : remote_.displays) {
        if (display.screen == screen) {
            remoteInput(input, display.number);
            return;
        }
    }
}

void OverlayManager::remoteInput(const RemoteInput& input, std::uint32_t displayNumber)
{
    const auto found = entries().find(displayNumber);
    if (found == entries().end())
        return;
    // The numbers come from another device: a NaN or a position far off the display would
    // make ink that can be neither drawn nor saved.
    if (!input.isUsable()) {
        Log::debug("phone pen: event with unusable numbers ignored");
        return;
    }
    InkCanvasView* canvas = found->second.canvas;
    const double w = canvas->width();
    const double h = canvas->height();
    state_.lastInkActivity = now();
    if (state_.inkHidden) {
        state_.inkHidden = false;
        for (InkCanvasView* c : canvases())
            c->show();
        post();
    }
    const Point p{input.x * w, input.y * h};
    PenTool& pen = canvas->tools().pen;

    switch (input.tool) {
    case RemoteInput::Tool::pen:
    case RemoteInput::Tool::hl: {
        if (input.phase == RemoteInput::Phase::down || remote_.canvas != canvas ||
            !pen.remoteStroke()) {
            remoteEnded();
            pen.beginRemote(makeRemoteStroke(input));
            remote_.canvas = canvas;
        }
        const InkStrokePtr& stroke = pen.remoteStroke();
        double pressure = std::clamp(input.pressure, minPressure, 1.0);
        if (input.phase == RemoteInput::Phase::up)
            pressure = stroke->points().empty() ? 0.5 : stroke->points().back().pressure;
        pen.extendRemote(InkPoint(p, pressure));
        if (input.phase == RemoteInput::Phase::up)
            remoteEnded();
        return;
    }
    case RemoteInput::Tool::laser:
        switch (input.phase) {
        case RemoteInput::Phase::down:
            remoteEnded();
            canvas->laserMove(p, LaserTrail::Press::pressed);
            return;
        case RemoteInput::Phase::move:
            canvas->laserMove(p, LaserTrail::Press::pressed);
            return;
        case RemoteInput::Phase::up:
            canvas->laserMove(p, LaserTrail::Press::hovering);
            // The dot goes with the finger; the trail fades on the laser's own tick.
            if (const std::optional<Point> dot = canvas->laser().dot())
                canvas->markDirty(Rect(dot->x - laserDotSide / 2, dot->y - laserDotSide / 2,
                                       laserDotSide, laserDotSide));
            canvas->tools().laser.pointerLeft();
            return;
        }
        return;
    case RemoteInput::Tool::eraser:
        if (input.phase == RemoteInput::Phase::down || remote_.canvas != canvas) {
            remoteEnded();
            remote_.canvas = canvas;
            remote_.eraseBefore = canvas->strokes();
        }
        canvas->tools().eraser.remoteErase(p, std::max(input.size * 3, 16.0));
        if (input.phase == RemoteInput::Phase::up)
            remoteEnded();
        return;
    }
}

InkCanvasView* OverlayManager::remoteCanvas() const
{
    return remote_.canvas.data();
}

void OverlayManager::remoteEnded()
{
    InkCanvasView* canvas = remote_.canvas.data();
    remote_.canvas = nullptr;
    if (canvas == nullptr) {
        remote_.eraseBefore.reset();
        return;
    }
    PenTool& pen = canvas->tools().pen;
    if (InkStrokePtr stroke = pen.remoteStroke()) {
        pen.endRemote();
        canvas->handOver(stroke);
        Log::debug("phone pen: stroke " + std::to_string(stroke->points().size()) + " points, " +
                   std::to_string(canvas->strokes().size()) + " on screen");
    }
    if (remote_.eraseBefore) {
        std::vector<InkStrokePtr> before = std::move(*remote_.eraseBefore);
        remote_.eraseBefore.reset();
        if (canvas->strokes().size() != before.size())
            didReplace(canvas, before, canvas->strokes());
    }
}

} // namespace zevrin
