/*
 * Checks that a lazy debug message is not built while debug logging is off, using a callback that
 * records whether it ran.
 */
#include "Platform/Runtime/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace zevrin;

TEST(Log, ADisabledLevelIsNotFormatted)
{
    const char* level = std::getenv("ZEVRIN_LOG");
    // At the debug level the callback is expected to run, so the check would not apply.
    if (level != nullptr && std::strcmp(level, "debug") == 0)
        GTEST_SKIP() << "debug tracing is on in this run";
    EXPECT_FALSE(Log::debugEnabled());
    bool made = false;
    Log::debugLazy([&] {
        made = true;
        return std::string("never built");
    });
    EXPECT_FALSE(made);
    Log::error("log test: errors are always written");
}
