#include "Overlay/StepTool.h"

#include "Overlay/InkCanvasView.h"
#include "Overlay/InkCommands.h"
#include "Overlay/OverlayManager.h"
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
    const double diameter = std::max(overlay().penSize() * 6, 30.0);
    TextItemPtr step = std::make_shared<StepItem>(static_cast<int>(count + 1), point,
                                                  overlay().penColor(), diameter);
    canvas().addText(step);
    overlay().commands().didAddText(step, &canvas());
}

} // namespace zevrin
