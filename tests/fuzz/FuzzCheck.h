#pragma once
// What a fuzz target asserts beyond "no crash": a broken promise prints what it was and aborts,
// which libFuzzer reports as a finding and keeps the input that caused it.

#include <cstdio>
#include <cstdlib>

namespace zevrin::fuzz {

inline void require(bool holds, const char* promise)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz: broken promise: %s\n", promise);
    std::abort();
}

} // namespace zevrin::fuzz
