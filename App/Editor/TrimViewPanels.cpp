// The music panel the music launcher shows: nothing until the music work lands, and the launcher
// then opens nothing. (The export, style and camera panels are made beside their own work.)

#include "Editor/TrimView.h"

namespace zevrin {

QWidget* TrimView::makeMusicPanel()
{
    return nullptr;
}

} // namespace zevrin
