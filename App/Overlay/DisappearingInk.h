#pragma once
// Disappearing ink on one canvas: finished strokes that fade away instead of leaving an undo
// step. The fade waits fadeDelaySeconds after the last ink activity (any press in draw mode, or
// a drag still in progress), then takes fadeSeconds, and the strokes are gone. Turning the
// switch off stops it: full colour back, the strokes stay (still without undo steps).
//
// The ticks run on the overlay's clock, every fadeTickSeconds while anything fades.

#include "Core/Ink/InkStroke.h"
#include "Platform/Runtime/Clock.h"

#include <optional>
#include <utility>
#include <vector>

namespace zevrin {

class InkCanvasView;

class DisappearingInk
{
public:
    static constexpr double fadeDelaySeconds = 2.5;
    static constexpr double fadeSeconds = 0.6;
    static constexpr double fadeTickSeconds = 0.03;

    DisappearingInk(InkCanvasView& canvas, Clock& clock) : canvas_(canvas), clock_(clock) {}
    ~DisappearingInk();
    DisappearingInk(const DisappearingInk&) = delete;
    DisappearingInk& operator=(const DisappearingInk&) = delete;

    void start(const std::vector<InkStrokePtr>& strokes);
    void stop();
    // Puts `pieces` in the place of a fading stroke, each with the stroke's starting alpha, so
    // they go on fading with it. False when the stroke is not fading.
    bool replace(const InkStrokePtr& stroke, const std::vector<InkStrokePtr>& pieces);
    // One step of the fade.
    void tick();
    // The fading strokes with the alpha their colour had when fading began.
    const std::vector<std::pair<InkStrokePtr, double>>& strokes() const { return fading_; }

private:
    void schedule();
    void cancel();

    InkCanvasView& canvas_;
    Clock& clock_;
    std::vector<std::pair<InkStrokePtr, double>> fading_;
    std::optional<Clock::Handle> tick_;
};

} // namespace zevrin
