/*
 * Wraps two libavutil calls, one of them variadic, in standard C++ types.
 */
#include "LazyProbe.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/rational.h>
}

namespace zevrin::test {

std::pair<int, int> lazyRational(double value, int largest)
{
    const AVRational r = av_d2q(value, largest);
    return {r.num, r.den};
}

std::string lazyFormat(double a, int b, const char* c, double d)
{
    // text has to start as a terminated string, because av_strlcatf appends to what is already
    // there.
    char text[64] = "";
    av_strlcatf(text, sizeof text, "%.2f %d %s %.3f", a, b, c, d);
    return text;
}

} // namespace zevrin::test
