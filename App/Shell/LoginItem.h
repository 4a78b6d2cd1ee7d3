#pragma once
// Open at login, through the desktop's autostart folder ($XDG_CONFIG_HOME/autostart): the entry
// is the only state. Main thread only.

namespace zevrin::LoginItem {

// On when the autostart entry exists and is not hidden; read at every call.
bool isOn();
// Writes or removes the entry; explains by a toast when the outcome differs from `on`.
void set(bool on);

} // namespace zevrin::LoginItem
