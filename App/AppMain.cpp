/*
 * Hands the process arguments to AppLaunch and returns its exit code.
 */
#include "AppMain.h"

#include "Shell/AppLaunch.h"

namespace zevrin {

int runApplication(int argc, char** argv)
{
    return AppLaunch::run(argc, argv);
}

} // namespace zevrin
