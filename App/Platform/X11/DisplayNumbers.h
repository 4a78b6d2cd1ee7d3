#pragma once
// The display number of a screen: a 32-bit value that names one display for as long as the X
// server runs, also when the display is unplugged and plugged in again, so that state kept per
// display (an overlay canvas with its ink, a recording target) finds its display again.
//
// On X11 it is the RandR output id of the screen: Xorg creates an output per connector once
// and keeps its id. Qt makes one screen per RandR monitor; a monitor normally shows one output
// (with mirroring several: the lowest id is taken). A monitor defined without any output
// (xrandr --setmonitor NAME GEOMETRY none) has no output id; it is numbered by the atom of its
// name with the top bit set instead. Atoms live as long as the server and are never reused,
// so the same monitor name gets the same number again, and since X ids never use the top
// three bits, such a number cannot collide with an output id.
//
// Off X11 (the offscreen platform, for example) screens have no display number.

#include <cstdint>
#include <optional>
#include <vector>

class QScreen;

namespace zevrin {

std::optional<std::uint32_t> displayID(const QScreen* screen);

namespace DisplayNumbers {

constexpr std::uint32_t outputlessFlag = 0x80000000u;

// The number of a monitor with these outputs and this name atom.
std::uint32_t numberForMonitor(const std::vector<std::uint32_t>& outputs, std::uint32_t nameAtom);

} // namespace DisplayNumbers

} // namespace zevrin
