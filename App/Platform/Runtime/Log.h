#pragma once
// The one logger: syslog(3) with the identifier "net.zevrin.mac", category "app". Errors are
// always written; debug traces only when ZEVRIN_LOG=debug, and then everything is also copied to
// stderr. Callers pass finished texts; never log tokens, e-mail addresses, install ids, typed
// keys or recognised text. Safe from any thread.

#include <string>
#include <utility>

namespace zevrin::Log {

bool debugEnabled();
void debug(const std::string& message);
void error(const std::string& message);

// Builds the message only when debug tracing is on.
template <class MakeMessage> void debugLazy(MakeMessage&& make)
{
    if (debugEnabled())
        debug(std::forward<MakeMessage>(make)());
}

} // namespace zevrin::Log
