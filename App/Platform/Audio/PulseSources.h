#pragma once
// The sound server's sources as a device list sees them: one short-lived connection, the source
// list and the server's default source, then disconnected. Never starts a sound server.

#include <optional>
#include <string>
#include <vector>

namespace zevrin {

struct PulseSource
{
    std::string name;        // the server's name for it: stable while the device exists
    std::string description; // the name people read
    bool monitor = false;    // the monitor of a sink (what it plays), not a microphone
    bool available = true;   // false when its active port says nothing is plugged in
};

struct PulseSourceList
{
    std::vector<PulseSource> sources; // in the server's order
    std::string defaultSource;        // empty when the server names none
};

// Nothing (with the reason in `error`) when the server does not answer within `timeoutSeconds`.
std::optional<PulseSourceList> listPulseSources(double timeoutSeconds, std::string* error);

} // namespace zevrin
