#pragma once
// The address this computer has on the local network, for a link a phone can open.
//
// Only IPv4 addresses of interfaces that are up count, never loopback or link-local
// (169.254.x.y). Virtual interfaces (containers, bridges, virtual machines, VPN tunnels) are
// left out: a phone on the Wi-Fi cannot reach them. Of the rest, the interface that carries the
// default route comes first, then wired or wireless interfaces by their usual names, then the
// first one listed.

#include <optional>
#include <string>
#include <vector>

namespace zevrin::LocalAddress {

struct Candidate
{
    std::string interface;
    std::string address;
};

// The choice among `candidates` (in the system's order), given the name of the interface that
// carries the default route (empty when unknown).
std::optional<std::string> choose(const std::vector<Candidate>& candidates,
                                  const std::string& defaultRouteInterface);

// Whether an interface of this name is a virtual one that a phone cannot reach.
bool isVirtual(const std::string& interface);

// This computer's address, as above; none without a usable interface.
std::optional<std::string> find();

} // namespace zevrin::LocalAddress
