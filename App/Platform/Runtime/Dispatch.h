#pragma once
// Work handed to the main thread, where every window, view and controller lives, and short
// work handed off it.

#include <QObject>

#include <functional>

namespace zevrin::Dispatch {

// Runs `work` later on the thread of `context` (objects of the user interface live on the main
// thread), through the event loop, also when called from the main thread itself. When `context`
// is destroyed before the work runs, the work is dropped. A null context stands for the
// application object, which lives as long as the event loop.
void main(QObject* context, std::function<void()> work);

// Runs `work` on a thread of the application's shared pool; higher `priority` runs first.
void background(std::function<void()> work, int priority = 0);

// True on the thread that runs the application's event loop.
bool isMainThread();

} // namespace zevrin::Dispatch
