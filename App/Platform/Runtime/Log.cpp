/*
 * Sends messages to syslog and, with debug on, copies them to stderr under a lock so that lines do
 * not mix. The environment is read once, at first use, in the same step that opens syslog.
 */
#include "Platform/Runtime/Log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <syslog.h>

namespace zevrin::Log {

namespace {

constexpr const char* identifier = "net.zevrin.mac";
constexpr const char* category = "app";

struct Settings
{
    bool debug = false;
};

const Settings& settings()
{
    static const Settings s = [] {
        Settings out;
        const char* level = std::getenv("ZEVRIN_LOG");
        out.debug = level != nullptr && std::strcmp(level, "debug") == 0;
        openlog(identifier, LOG_PID, LOG_USER);
        return out;
    }();
    return s;
}

void write(int priority, const char* levelName, const std::string& message)
{
    syslog(priority, "[%s] %s", category, message.c_str());
    if (settings().debug) {
        static std::mutex stderrLock;
        std::lock_guard lock(stderrLock);
        std::fprintf(stderr, "%s [%s] %s: %s\n", identifier, category, levelName, message.c_str());
    }
}

} // namespace

bool debugEnabled()
{
    return settings().debug;
}

void debug(const std::string& message)
{
    if (debugEnabled())
        write(LOG_DEBUG, "debug", message);
}

void error(const std::string& message)
{
    // Opens syslog under the identifier before `write` uses it, because `write` asks for the
    // settings only after its `syslog` call.
    settings();
    write(LOG_ERR, "error", message);
}

} // namespace zevrin::Log
