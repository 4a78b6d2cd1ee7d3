#pragma once
// The desktop's file actions: opening a file in its default application and showing it selected
// in the file manager. Both hand the file over as a URL through the desktop's own services
// (the MIME handler lookup, the org.freedesktop.FileManager1 D-Bus interface), so no command is
// ever built from a file name. Neither waits for an answer: without a handler or a file manager
// on the bus nothing happens.
//
// Main thread only.

#include <QString>

namespace zevrin::Workspace {

// Opens `path` with the default application for its type.
void open(const QString& path);

// Asks the file manager to show the folder of `path` with the file selected.
void reveal(const QString& path);

} // namespace zevrin::Workspace
