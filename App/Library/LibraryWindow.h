#pragma once
// The Recordings window: the recordings folder by day, newest first. The application opens it
// from the status menu and from Settings.
//
// This build has no Recordings window yet; showing it is only logged.
//
// Main thread only.

#include <QString>

#include <functional>

namespace zevrin {

class LibraryWindow
{
public:
    // Brings the window forward (reloaded), or builds it. `edit` receives a recording to open in
    // the video editor; `record` is called when the user asks for a new recording.
    static void show(std::function<void(const QString& path)> edit, std::function<void()> record);
};

} // namespace zevrin
