#pragma once
// Accessibility for the hand-painted controls: the switch is a check box whose press flips it,
// the pill button a button whose press runs its action, the chip row a group and the key caps a
// labelled text. Installed once, when the first control is made.

namespace zevrin::BrandAccessible {

void install();

} // namespace zevrin::BrandAccessible
