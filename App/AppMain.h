#pragma once

namespace zevrin {

// Process start: the application object, the event loop and everything created before it.
int runApplication(int argc, char** argv);

} // namespace zevrin
