#pragma once
// The anonymous daily usage ping, and the install id and system text that feedback sends along.
// Main thread only.

#include <QString>

namespace zevrin::Telemetry {

// The usage-statistics setting is on and no administrator turned it off.
bool enabled();
// "Linux " and the kernel's major.minor.patch numbers, always three.
QString osText();
// The install id: 32 lower-case hexadecimal characters, made and stored on first use.
QString installId();
// Posts the ping at most once per UTC day; never reports a failure.
void sendDaily();

} // namespace zevrin::Telemetry
