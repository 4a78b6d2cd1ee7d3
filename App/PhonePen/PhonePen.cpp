#include "PhonePen/PhonePen.h"

#include "Platform/Runtime/Log.h"

namespace zevrin {

PhonePen::PhonePen(OverlayManager& overlay, std::function<QScreen*()> targetScreen)
    : overlay_(overlay), targetScreen_(std::move(targetScreen))
{
}

PhonePenWindowController::PhonePenWindowController(PhonePen& pen) : pen_(pen) {}

void PhonePenWindowController::show()
{
    Log::debug("phone pen: not available in this build");
}

void PhonePenWindowController::rebuild() {}

} // namespace zevrin
