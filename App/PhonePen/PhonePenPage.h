#pragma once
// The page a phone opens to draw: one self-contained HTML text with its script and styles.

#include <QString>

namespace zevrin::PhonePenPage {

// The page for a display of this width / height, in the current language.
QString page(double aspect);

} // namespace zevrin::PhonePenPage
