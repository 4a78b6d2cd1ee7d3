#pragma once
// Light or dark. The application draws every view with the Brand palette, whose colours have a
// light and a dark value; this decides which one is in force:
//  1. the "theme" setting: 1 always light, 2 always dark; any other value (0, the default,
//     or a stray 3 or -1) follows the system;
//  2. the system: the desktop portal's colour scheme (org.freedesktop.appearance
//     "color-scheme": 1 prefers dark, 2 prefers light, 0 no preference) over the session bus;
//     without a session bus or portal this step is skipped quietly;
//  3. otherwise the lightness of the application palette's window colour.
//
// The shared instance reads the setting from the standard user defaults and listens for the
// portal's change signal and for palette changes. When the outcome flips it emits changed()
// and asks every widget to repaint, so hand-drawn views pick up the other palette without
// doing anything themselves; views that cache colours connect to changed().
//
// Main thread, except isDark(), which any thread may call.

#include "Platform/Settings/SettingKey.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

#include <atomic>
#include <functional>
#include <optional>

namespace zevrin {

class Appearance : public QObject
{
    Q_OBJECT

public:
    enum class Theme { followSystem = 0, light = 1, dark = 2 };
    // The user's choice of theme, stored as the number of a `Theme`; read as the original store
    // read it, so a text "2" counts.
    static inline const SettingKey<std::int64_t> themeKey{"theme", 0, &SettingReads::plainInteger};

    struct Sources
    {
        // The stored "theme" integer.
        std::function<int()> theme;
        // The system's preference: true dark, false light, none when it has none or cannot
        // be asked.
        std::function<std::optional<bool>()> systemPrefersDark;
    };

    explicit Appearance(Sources sources, QObject* parent = nullptr);

    // The application's appearance: "theme" from the user defaults, the portal on the session
    // bus. Made on first use.
    static Appearance& shared();

    // Whether the shared appearance is dark now.
    static bool isDark();
    // Reads the setting and the system again, after "theme" changed.
    static void apply();

    bool dark() const { return dark_.load(); }
    // Asks the sources again; emits changed() and repaints when the outcome differs.
    void refresh();

    // The portal's colour scheme on a bus: 0, 1 or 2 as the portal says, none without an
    // answer within `timeoutMs`.
    static std::optional<std::uint32_t> readPortalColorScheme(const QDBusConnection& bus,
                                                              int timeoutMs = 500);
    // The portal's answer as a preference: 1 dark, 2 light, anything else none.
    static std::optional<bool> prefersDark(std::optional<std::uint32_t> colorScheme);
    // Refreshes this instance whenever the portal on `bus` announces a colour-scheme change.
    bool watchPortal(QDBusConnection bus);

signals:
    void changed(bool dark);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    bool resolve() const;

    Sources sources_;
    std::atomic<bool> dark_{false};
};

} // namespace zevrin
