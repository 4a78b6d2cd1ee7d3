#pragma once
// Paints one stroke through a DrawingContext.

#include "Core/Geometry/DrawingContext.h"
#include "Core/Ink/InkStroke.h"

namespace zevrin::StrokeRenderer {

// Strokes the ink into the context and leaves its graphics state as it found it; a stroke
// without points touches nothing, one whose points all lie on one spot (a tap) is a disc as
// wide as the stroke. The blend mode is left as the caller set it.
void draw(const InkStroke& stroke, DrawingContext& context);

} // namespace zevrin::StrokeRenderer
