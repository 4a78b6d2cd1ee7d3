#pragma once
// Calls into FFmpeg's utility library made from a library of their own, as the program's own
// libraries make theirs: the late-loading stubs are written from such a library's calls.

#include <string>
#include <utility>

namespace zevrin::test {

// av_d2q: a double in a vector register, the answer in two integer ones.
std::pair<int, int> lazyRational(double value, int largest);
// av_strlcatf: variadic, with doubles (the register count travels in %al).
std::string lazyFormat(double a, int b, const char* c, double d);

} // namespace zevrin::test
