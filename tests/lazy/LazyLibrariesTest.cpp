// The late-loading stubs the program is built with, on a program of their own: the library is
// not there until the first call, and calls pass their arguments as the real function expects
// them, the first one (through the resolving entry) as every later one.

#include "LazyProbe.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

bool loaded(const char* soname)
{
    void* handle = ::dlopen(soname, RTLD_NOLOAD | RTLD_LAZY);
    if (handle != nullptr)
        ::dlclose(handle);
    return handle != nullptr;
}

} // namespace

TEST(LazyLibraries, TheLibraryLoadsOnTheFirstCallAndEveryCallGetsItsArguments)
{
    EXPECT_FALSE(loaded("libavutil.so.57"));
    // Variadic first: the resolving entry must keep %al and the vector registers.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(zevrin::test::lazyFormat(1.5, 7, "x", -0.125), "1.50 7 x -0.125") << round;
        EXPECT_EQ(zevrin::test::lazyRational(0.75, 100), std::make_pair(3, 4)) << round;
        EXPECT_EQ(zevrin::test::lazyRational(-2.5, 1000), std::make_pair(-5, 2)) << round;
    }
    EXPECT_TRUE(loaded("libavutil.so.57"));
}
