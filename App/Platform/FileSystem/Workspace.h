#pragma once
// The desktop's file actions: opening a file in its default application and showing it selected
// in the file manager. Both hand the file over as a URL through the desktop's own services
// (the MIME handler lookup behind QDesktopServices, the org.freedesktop.FileManager1 D-Bus
// interface), so no command is ever built from a file name.
//
// Many desktops have neither a file manager on the bus nor a handler for every type. Both
// actions then fall back to opening the file's folder, and answer whether anything took the
// file at all, so that the caller can say so instead of failing silently. "Took" is what the
// desktop tells: a launcher that started, a file manager that answered the call. A launcher that
// starts and then finds no program (xdg-open on a bare desktop) cannot be told apart from one
// that opens the file, since it stays in the foreground for as long as the program runs.
//
// Main thread only; `reveal` answers in a later turn of the event loop.

#include <QString>

#include <functional>

class QUrl;

namespace zevrin::Workspace {

enum class Result {
    shown,       // the file went to its application or the file manager
    folderShown, // only its folder could be opened
    nothingOpens // nothing took the file or its folder
};

// How the file actions reach the desktop; tests hand in their own.
struct Desktop
{
    // Hands a URL to its default application; false when no launcher took it.
    std::function<bool(const QUrl&)> openUrl;
    // The name of the D-Bus connection the file manager is asked on.
    QString busConnection;

    // QDesktopServices and the session bus.
    static Desktop system();
};

// Opens `path` with the default application for its type, else its folder.
Result open(const QString& path, const Desktop& desktop = Desktop::system());

// Asks the file manager to show the folder of `path` with the file selected; without a file
// manager, opens the folder. `done`, when given, gets the answer on the main thread, always
// after `reveal` has returned.
void reveal(const QString& path, std::function<void(Result)> done = {},
            const Desktop& desktop = Desktop::system());

} // namespace zevrin::Workspace
