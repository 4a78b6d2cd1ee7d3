#include "Editor/EditorLabel.h"

namespace zevrin {

QFont monospacedDigitFont(double sizePoints, QFont::Weight weight)
{
    // Qt 6.4 offers no switch for tabular figures; the desktop fonts we meet (Cantarell, DejaVu,
    // Noto) draw their digits at one width already.
    return systemFont(sizePoints, weight);
}

} // namespace zevrin
