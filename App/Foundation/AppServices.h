#pragma once
// The services every manager reaches for: the settings store, the toast, the notification centre
// and the one clock that timed behaviour reads. Managers take the bundle at construction instead
// of calling the singletons, so a test hands in its own store, a manual clock and a private
// notification centre, and nothing leaks between tests.

namespace zevrin {

class Clock;
class NotificationCenter;
class Toast;
class UserDefaults;

struct AppServices
{
    UserDefaults& settings;
    Toast& toast;
    NotificationCenter& notifications;
    Clock& clock;

    // The running application's services.
    static AppServices live();
};

} // namespace zevrin
