#include "Foundation/PermissionNote.h"

#include "Foundation/SettingKeys.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Settings/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>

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

double systemUptime()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

struct State
{
    std::shared_ptr<PermissionNote::Permissions> permissions = std::make_shared<X11Permissions>();
    PermissionNote::Explain explain;
    std::function<double()> uptime = systemUptime;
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
void clearMark(const SettingKey<bool>& key)
{
    UserDefaults& settings = UserDefaults::standard();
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
    PerKind& k = s.kinds[index(kind)];
    const double now = s.uptime();
    if (k.lastCall && now - *k.lastCall < repeatSeconds)
        return;
    k.lastCall = now;
    UserDefaults& settings = UserDefaults::standard();
    if (s.permissions->granted(kind)) {
        // Granted once: a later loss of the permission starts from the beginning.
        clearMark(shownKey(kind));
        clearMark(declinedKey(kind));
        return;
    }
    if (s.explaining)
        return;
    QObject* context = QCoreApplication::instance();
    if (settings.get(shownKey(kind))) {
        if (k.askedThisLaunch || settings.get(declinedKey(kind)))
            return;
        k.askedThisLaunch = true;
        Dispatch::main(context, [kind] { ask(kind); });
        return;
    }
    // Decided now, shown later: the mark is set and further calls wait from this moment.
    k.askedThisLaunch = true;
    settings.set(shownKey(kind), true);
    s.explaining = true;
    Dispatch::main(context, [kind] {
        State& current = state();
        if (!current.explain) {
            current.explaining = false;
            return;
        }
        current.explain(kind, [kind](bool declined) {
            state().explaining = false;
            UserDefaults::standard().set(declinedKey(kind), declined);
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

void PermissionNote::setUptime(std::function<double()> uptime)
{
    state().uptime = uptime ? std::move(uptime) : systemUptime;
}

void PermissionNote::reset()
{
    State& s = state();
    s.kinds = {};
    s.explaining = false;
}

} // namespace zevrin
