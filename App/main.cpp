/*
 * Passes the process arguments to runApplication and returns its exit code.
 */
#include "AppMain.h"

int main(int argc, char** argv)
{
    return zevrin::runApplication(argc, argv);
}
