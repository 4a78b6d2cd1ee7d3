#pragma once
// The services every manager reaches for: the settings store, the toast, the notification centre,
// the one clock that timed behaviour reads, the screen grabber that answers questions about the
// screen, the registry that stacks our windows, and the recordings folder. Managers take the
// bundle at construction instead of calling the singletons, so a test hands in its own store, a
// manual clock and a private notification centre, and nothing leaks between tests. The singletons
// stay the application's defaults: `live()` bundles them, and helpers over the settings
// (Preferences) take a store as their last argument, the application's unless a manager passes
// `settings`. The interface
// language stays process-wide (L10n), as every text of the run must agree on it.
//
// The recordings folder is a value, not a service: the recorder saves into it, the library lists
// it and the editor's file chooser opens in it, and none of them should need the others to learn
// where it is. It is read once from the user's folders when the bundle is made.

#include <QString>

namespace zevrin {

class Clock;
class NotificationCenter;
class ScreenGrabber;
class Toast;
class UserDefaults;
class WindowLevels;

struct AppServices
{
    UserDefaults& settings;
    Toast& toast;
    NotificationCenter& notifications;
    Clock& clock;
    ScreenGrabber& screen;
    WindowLevels& windowLevels;
    // "Zevrin" in the user's videos folder, as an absolute path; nothing creates it by reading
    // it. Empty in a bundle that tests make without one.
    QString recordingsFolder{};

    // The running application's services.
    static AppServices live();
    // The clock `live()` bundles. The process-wide queues and threads that are made at their
    // first use rather than by the composition root take it from here, so that the whole run
    // keeps one time and a change of the application's clock reaches them too.
    static Clock& liveClock();
};

} // namespace zevrin
