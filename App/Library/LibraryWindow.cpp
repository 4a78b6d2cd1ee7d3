#include "Library/LibraryWindow.h"

#include "Platform/Runtime/Log.h"

namespace zevrin {

void LibraryWindow::show(std::function<void(const QString&)>, std::function<void()>)
{
    Log::debug("library: the Recordings window is not available in this build");
}

} // namespace zevrin
