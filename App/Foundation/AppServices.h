#pragma once
// The services every manager reaches for: the settings store, the toast, the notification centre,
// the one clock that timed behaviour reads, the screen grabber that answers questions about the
// screen, and the registry that stacks our windows. Managers take the bundle at construction
// instead of calling the singletons, so a test hands in its own store, a manual clock and a private
// notification centre, and nothing leaks between tests. The singletons stay the application's
// defaults: `live()` bundles them, and helpers over the settings (Preferences) take a store as
// their last argument, the application's unless a manager passes `settings`. The interface
// language stays process-wide (L10n), as every text of the run must agree on it.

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

    // The running application's services.
    static AppServices live();
};

} // namespace zevrin
