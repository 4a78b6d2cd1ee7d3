#include "PhonePen/PhonePenWindow.h"

#include "Platform/Runtime/Log.h"

namespace zevrin {

PhonePenWindowController::PhonePenWindowController(PhonePen& pen) : pen_(pen) {}

void PhonePenWindowController::show()
{
    Log::debug("phone pen: not available in this build");
}

void PhonePenWindowController::rebuild() {}

} // namespace zevrin
