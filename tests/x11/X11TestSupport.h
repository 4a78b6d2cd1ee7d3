#pragma once
// What the tests on the real display share: waiting for the server and the toolkit to catch
// up, the real pointer driven through XTest, and xrandr for making monitors.
//
// Nothing here sleeps for a fixed time. A test waits for what it expects (`waitFor`), and
// after input it has sent, for the toolkit to have handled it (`syncWithServer`): slow
// machines only make the tests slower, never wrong.

#include <QPoint>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace zevrin::test {

// Processes events until `done` answers true or the time runs out; gives the last answer.
bool waitFor(const std::function<bool()>& done, int milliseconds = 5000);

// Returns once the X server has handled every request sent so far and the application has
// handled every event the server sent before that (the pointer moves XTest made, the
// exposures of a mapped window). False if that did not happen within `milliseconds`.
bool syncWithServer(int milliseconds = 5000);

// Whether scripts/test-env started the desktop with a compositor (ZEVRIN_TEST_COMPOSITOR).
bool testDesktopHasCompositor();

// Runs xrandr with fixed arguments (no shell); true when it succeeded.
bool xrandr(const QStringList& arguments);

// Moves the real pointer; returns once the application has seen the motion.
void fakeMotion(QPoint global);
void fakeButton(std::uint8_t type);
// Moves the real pointer there and clicks the left button.
void click(QPoint global);
// A drag with the real pointer; each step arrives as its own motion event.
void dragThrough(const std::vector<QPoint>& points);

} // namespace zevrin::test
