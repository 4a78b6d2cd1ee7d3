#pragma once
// The geometry sticky ink reads and changes on a stroke or a text, in canvas points:
//   centre  where the item is anchored from: the middle of a stroke's points, of a text's bounds
//   rect    what must be visible for the item to show: a stroke's drawn area, a text's bounds
//   moveBy  a pure translation (strokes transform their points, texts shift their origin)

#include "Core/Geometry/Geometry.h"
#include "Overlay/DrawingItem.h"

namespace zevrin::StickyItem {

Point centre(const DrawingItem& item);
Rect rect(const DrawingItem& item);
void moveBy(const DrawingItem& item, double dx, double dy);

} // namespace zevrin::StickyItem
