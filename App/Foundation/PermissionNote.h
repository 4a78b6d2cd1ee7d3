#pragma once
// The explanation of a missing system permission. Features that need to read the input of
// other programs or the screen call `needed` when they find the permission missing; what
// follows is decided here, while the explanation itself (a dialog) is the application shell's,
// installed through `setExplain`.
//
// X11 has neither permission: every client may read the screen and take input, so the system
// answers "granted" and `needed` only forgets that an explanation was shown or declined. The
// rest of the flow runs only where a `Permissions` source says "not granted" (tests, and a
// future desktop that asks).
//
// Per kind, while the permission is missing, the marks "permissionNoteShown.<kind>" and
// "permissionNoteDeclined.<kind>" give three states:
//   new                    (false, false)  the explanation shows once; "Continue" asks the system
//   explained and accepted (true,  false)  the system is asked once per launch
//   explained and declined (true,  true)   nothing, in every launch
// Granting resets both marks. At most one call per kind every two seconds is considered, and
// while an explanation is queued or open no call of either kind does anything.
//
// The marks live in the store handed to `setServices`, and the repeat rule reads the clock handed
// with it; until then (and after `clearServices`) a call does nothing, as there is nowhere to
// remember what was shown.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace zevrin {

class Clock;
class UserDefaults;

class PermissionNote
{
public:
    enum class Kind { accessibility, screenRecording };

    // Whether the system grants a permission, and asking it for one.
    class Permissions
    {
    public:
        virtual ~Permissions() = default;
        virtual bool granted(Kind kind) const = 0;
        virtual void ask(Kind kind) = 0;
    };

    // Shows the branded explanation of a permission; `declined` tells whether the user
    // turned it down.
    using Explain = std::function<void(Kind kind, std::function<void(bool declined)> done)>;

    // Calls within this long of the previous call for the same kind are ignored.
    static constexpr double repeatSeconds = 2;

    static void needed(Kind kind);

    // The system's answer; by default the X11 one (always granted).
    static void setPermissions(std::shared_ptr<Permissions> permissions);
    static void setExplain(Explain explain);
    // The store of the marks and the clock of the repeat rule; both must outlive their use here
    // or be taken back with `clearServices`.
    static void setServices(UserDefaults& settings, Clock& clock);
    static void clearServices();
    // Forgets the per-launch state (tests).
    static void reset();
};

std::string_view rawValue(PermissionNote::Kind kind);
std::optional<PermissionNote::Kind> permissionKindFromRawValue(std::string_view text);

} // namespace zevrin
