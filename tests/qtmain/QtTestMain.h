#pragma once
// The main() of the Qt test executables (QtTestMain.cpp) starts a QApplication on the platform
// the test's label asks for, with the settings folders in a private temporary place.

namespace zevrin::test {

// Tests that drive a real X display (the pointer, the keyboard focus, the monitors) must never
// reach the desktop of the person running them. An executable holding such tests defines one
// object of this type at namespace scope; main() then refuses to start unless
// scripts/test-env has set up its private desktop and DISPLAY points at it.
struct NeedsTestDesktop
{
    NeedsTestDesktop();
};

} // namespace zevrin::test
