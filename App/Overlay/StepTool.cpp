/*
 * Each press puts a numbered badge at the pointer and returns no drag, so moving the mouse
 * afterwards changes nothing.
 */
#include "Overlay/StepTool.h"

#include "Overlay/TextItem.h"

#include <algorithm>

namespace zevrin {

std::unique_ptr<CanvasDrag> StepTool::press(const CanvasPointerEvent& event)
{
    addStep(event.location);
    return nullptr;
}

Qt::CursorShape StepTool::cursor(Point) const
{
    return Qt::PointingHandCursor;
}

void StepTool::addStep(Point point)
{
    const auto& texts = canvas().content().texts();
    const auto count = std::count_if(texts.begin(), texts.end(), [](const TextItemPtr& item) {
        return dynamic_cast<const StepItem*>(item.get()) != nullptr;
    });
    // Six times the pen size, but at least 30: a pen of 4 gives 30, not 24, and one of 10 gives
    // 60.
    const double diameter = std::max(state().penSize * 6, 30.0);
    TextItemPtr step =
        std::make_shared<StepItem>(static_cast<int>(count + 1), point, state().penColor, diameter);
    canvas().addText(step);
    canvas().didAddText(step);
}

} // namespace zevrin
