// Saving starts here once the save flow is in; until then Return and the panel's Save do nothing.

#include "Editor/TrimView.h"

namespace zevrin {

void TrimView::save() {}

} // namespace zevrin
