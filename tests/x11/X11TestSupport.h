#pragma once
// What the tests on the real display share: waiting for the server and the toolkit to catch
// up, the real pointer driven through XTest, and xrandr for making monitors.

#include <QPoint>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace zevrin::test {

// Processes events until `done` answers true or the time runs out; gives the last answer.
bool waitFor(const std::function<bool()>& done, int milliseconds = 5000);

// Runs xrandr with fixed arguments (no shell); true when it succeeded.
bool xrandr(const QStringList& arguments);

void fakeMotion(QPoint global);
void fakeButton(std::uint8_t type);
// Moves the real pointer there and clicks the left button.
void click(QPoint global);
// A drag with the real pointer, with pauses so each step arrives as its own event.
void dragThrough(const std::vector<QPoint>& points);

} // namespace zevrin::test
