#pragma once
// Waiting until the X server has handled what the toolkit sent, without waiting for good: while
// another client holds a server grab (a compositor stopped in the middle of one) the server
// answers nobody, and a plain sync would block the main thread until the grab ends.
//
// Main thread only.

#include <chrono>

namespace zevrin::X11 {

// What QGuiApplication::sync does, bounded: lets Qt handle what is pending, sends what it queued
// and waits for the server to answer a round trip on Qt's connection until `deadline`. False when
// it did not answer in time; true off X11, where there is nothing to wait for.
bool syncToolkit(std::chrono::steady_clock::time_point deadline);

} // namespace zevrin::X11
