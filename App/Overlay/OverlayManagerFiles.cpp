// Saving and opening drawing files.

#include "Overlay/OverlayManager.h"

namespace zevrin {

void OverlayManager::saveDrawing() {}

void OverlayManager::openDrawing() {}

bool OverlayManager::openDrawing(const QString&)
{
    return false;
}

} // namespace zevrin
