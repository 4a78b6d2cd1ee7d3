/*
 * Decides whether a missing permission leads to an explanation, a request to the system or
 * nothing. `needed` runs the checks in a fixed order (services, repeat rule, grant, open
 * explanation, stored marks) and queues the outcome on the main thread. The state is one object
 * for the process; the marks in the settings outlast a launch, while the repeat times and the
 * asked flags do not.
 */
#include "Foundation/PermissionNote.h"

#include "Foundation/SettingKeys.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Settings/UserDefaults.h"

#include <QCoreApplication>

#include <array>
#include <string>

namespace zevrin {

namespace {

class X11Permissions final : public PermissionNote::Permissions
{
public:
    bool granted(PermissionNote::Kind) const override { return true; }
    void ask(PermissionNote::Kind) override {}
};

struct PerKind
{
    std::optional<double> lastCall;
    bool askedThisLaunch = false;
};

// The settings and clock are borrowed, and null while no services are set. `explaining` is one
// flag for both kinds, so an open explanation of one holds back the other.
struct State
{
    std::shared_ptr<PermissionNote::Permissions> permissions = std::make_shared<X11Permissions>();
    PermissionNote::Explain explain;
    UserDefaults* settings = nullptr;
    Clock* clock = nullptr;
    std::array<PerKind, 2> kinds;
    bool explaining = false;
};

State& state()
{
    static State s;
    return s;
}

std::size_t index(PermissionNote::Kind kind)
{
    // Whatever is not accessibility gets slot 1, and the key helpers below choose likewise, so a
    // third kind would need its own case in each and a larger array.
    return kind == PermissionNote::Kind::accessibility ? 0 : 1;
}

const SettingKey<bool>& shownKey(PermissionNote::Kind kind)
{
    return kind == PermissionNote::Kind::accessibility
               ? SettingKeys::permissionNoteShownAccessibility
               : SettingKeys::permissionNoteShownScreenRecording;
}

const SettingKey<bool>& declinedKey(PermissionNote::Kind kind)
{
    return kind == PermissionNote::Kind::accessibility
               ? SettingKeys::permissionNoteDeclinedAccessibility
               : SettingKeys::permissionNoteDeclinedScreenRecording;
}

// A missing mark reads false, as a stored false does.
void clearMark(UserDefaults& settings, const SettingKey<bool>& key)
{
    if (settings.contains(key))
        settings.remove(key);
}

void ask(PermissionNote::Kind kind)
{
    state().permissions->ask(kind);
}

} // namespace

std::string_view rawValue(PermissionNote::Kind kind)
{
    return kind == PermissionNote::Kind::accessibility ? "accessibility" : "screenRecording";
}

// The inverse of `rawValue`; the match is exact, so "Accessibility" gives nothing.
std::optional<PermissionNote::Kind> permissionKindFromRawValue(std::string_view text)
{
    if (text == "accessibility")
        return PermissionNote::Kind::accessibility;
    if (text == "screenRecording")
        return PermissionNote::Kind::screenRecording;
    return std::nullopt;
}

void PermissionNote::needed(Kind kind)
{
    State& s = state();
    if (s.settings == nullptr || s.clock == nullptr)
        return;
    PerKind& k = s.kinds[index(kind)];
    const double now = s.clock->now();
    // An ignored call doesn't move the time: after a call at 10.0, one at 11.5 is dropped and one
    // at 12.1 passes, being 2.1 after the first.
    if (k.lastCall && now - *k.lastCall < repeatSeconds)
        return;
    k.lastCall = now;
    UserDefaults& settings = *s.settings;
    if (s.permissions->granted(kind)) {
        // Granted once: a later loss of the permission starts from the beginning.
        clearMark(settings, shownKey(kind));
        clearMark(settings, declinedKey(kind));
        return;
    }
    // Tested after the grant, so a permission granted while an explanation is open still clears
    // its marks.
    if (s.explaining)
        return;
    QObject* context = QCoreApplication::instance();
    if (settings.get(shownKey(kind))) {
        if (k.askedThisLaunch || settings.get(declinedKey(kind)))
            return;
        // Set before queueing, so a further call in this launch doesn't queue a second request.
        k.askedThisLaunch = true;
        Dispatch::main(context, [kind] { ask(kind); });
        return;
    }
    // Decided now, shown later: the mark is set and further calls wait from this moment.
    k.askedThisLaunch = true;
    settings.set(shownKey(kind), true);
    s.explaining = true;
    Dispatch::main(context, [kind] {
        // The state is read afresh, as the explanation or services may have been changed since the
        // call was queued.
        State& current = state();
        if (!current.explain) {
            // With no explanation installed nobody would call back, and a flag left set would
            // block later calls of both kinds.
            current.explaining = false;
            return;
        }
        current.explain(kind, [kind](bool declined) {
            State& after = state();
            after.explaining = false;
            // Taken back while the explanation showed: the answer has nowhere to go.
            if (after.settings != nullptr)
                after.settings->set(declinedKey(kind), declined);
            // Accepting asks the system straight away; `askedThisLaunch` is already set, so
            // `needed` doesn't ask again in this launch.
            if (!declined)
                ask(kind);
        });
    });
}

void PermissionNote::setPermissions(std::shared_ptr<Permissions> permissions)
{
    state().permissions = permissions ? std::move(permissions) : std::make_shared<X11Permissions>();
}

void PermissionNote::setExplain(Explain explain)
{
    state().explain = std::move(explain);
}

void PermissionNote::setServices(UserDefaults& settings, Clock& clock)
{
    State& s = state();
    s.settings = &settings;
    s.clock = &clock;
}

void PermissionNote::clearServices()
{
    State& s = state();
    s.settings = nullptr;
    s.clock = nullptr;
}

// The stored marks, the services, the permission source and the explanation stay as they are.
void PermissionNote::reset()
{
    State& s = state();
    s.kinds = {};
    s.explaining = false;
}

} // namespace zevrin
