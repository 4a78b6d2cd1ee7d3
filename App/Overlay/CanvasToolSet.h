#pragma once
// The tools of one canvas, one object per tool, and which one serves each Tool value. The
// shapes share one tool (the shape is read from the drawing state); the two erasers are one
// class in two modes. The right button's grab is no Tool value: it serves every right-button
// drag.

#include "Core/Ink/Tool.h"
#include "Overlay/EraserTool.h"
#include "Overlay/GrabTool.h"
#include "Overlay/HighlighterTool.h"
#include "Overlay/LaserTool.h"
#include "Overlay/MagnifierTool.h"
#include "Overlay/PenTool.h"
#include "Overlay/SelectTool.h"
#include "Overlay/ShapeTool.h"
#include "Overlay/SpotlightTool.h"
#include "Overlay/StepTool.h"
#include "Overlay/TextGrabTool.h"
#include "Overlay/TextTool.h"

#include <array>

namespace zevrin {

struct CanvasToolSet
{
    explicit CanvasToolSet(ToolContext& canvas);

    CanvasTool& forTool(Tool tool);
    // Every tool, in the order their marks are drawn over the texts.
    std::array<CanvasTool*, 12> all();
    std::array<const CanvasTool*, 12> all() const;

    PenTool pen;
    HighlighterTool highlighter;
    ShapeTool shape;
    EraserTool eraser;
    EraserTool strokeEraser;
    TextTool text;
    StepTool step;
    SpotlightTool spotlight;
    MagnifierTool magnifier;
    SelectTool select;
    LaserTool laser;
    TextGrabTool textGrab;
    GrabTool rightGrab;
};

} // namespace zevrin
