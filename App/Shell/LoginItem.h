#pragma once
// Open at login, through the desktop's autostart folder ($XDG_CONFIG_HOME/autostart, by default
// ~/.config/autostart): the entry "net.zevrin.Zevrin.desktop", named like the application's own
// desktop entry, is the only state. Desktops that let the user switch a startup app off keep the
// file and mark it hidden (or, on GNOME, not enabled); such an entry counts as off.
// Main thread only.

#include <QString>

namespace zevrin {
class Toast;
}

namespace zevrin::LoginItem {

inline constexpr const char* entryName = "net.zevrin.Zevrin.desktop";

// On when the autostart entry exists and is not hidden; read at every call.
bool isOn();
// Writes or removes the entry; explains by a toast when the outcome differs from `on`.
void set(bool on);
// The same, with the toast given.
void set(bool on, Toast& toast);

// The autostart folder and the entry in it, as the environment names them now.
QString autostartFolder();
QString entryPath();
// The entry's text for a program at `programPath`; empty when the path cannot be written into
// an entry (it holds a line break).
QString entryText(const QString& programPath);

} // namespace zevrin::LoginItem
