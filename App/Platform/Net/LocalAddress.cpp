/*
 * Picks one IPv4 address of this machine to give out. The kernel's interface list is reduced to
 * pairs of name and numeric address, which are then filtered and ranked with the help of the route
 * table. Nothing is kept between calls, so each lookup sees the network as it is at that moment.
 */
#include "Platform/Net/LocalAddress.h"

#include <QFile>

#include <array>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

namespace zevrin::LocalAddress {

namespace {

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The interface of the default route with the lowest metric, from the kernel's route table.
std::string defaultRouteInterface()
{
    QFile table(QStringLiteral("/proc/net/route"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    std::string best;
    long bestMetric = 0;
    table.readLine(); // column names
    while (!table.atEnd()) {
        // Columns are padded with tabs and spaces; simplified() makes each gap one space, so the
        // split gives fixed positions. A destination and mask of zero together match every
        // address, which is the default route.
        const QList<QByteArray> columns = table.readLine().simplified().split(' ');
        // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
        if (columns.size() < 8 || columns[1] != "00000000" || columns[7] != "00000000")
            continue;
        bool ok = false;
        const long metric = columns[6].toLong(&ok);
        // The strict comparison keeps the earlier of two equal metrics: 600 then 100 takes the
        // second route, 100 then 100 the first.
        if (ok && (best.empty() || metric < bestMetric)) {
            best = columns[0].toStdString();
            bestMetric = metric;
        }
    }
    return best;
}

} // namespace

bool isVirtual(const std::string& interface)
{
    for (const char* prefix :
         {"docker", "br-", "bridge", "veth", "virbr", "tun", "tap", "wg", "vmnet", "vboxnet", "lo"})
        if (startsWith(interface, prefix))
            return true;
    return false;
}

std::optional<std::string> choose(const std::vector<Candidate>& candidates,
                                  const std::string& defaultRoute)
{
    std::vector<const Candidate*> usable;
    for (const Candidate& candidate : candidates)
        if (!isVirtual(candidate.interface) && !startsWith(candidate.address, "169.254."))
            usable.push_back(&candidate);
    if (usable.empty())
        return std::nullopt;
    // The default route may belong to an interface filtered out above, such as a tunnel; no entry
    // matches then and the name order decides.
    if (!defaultRoute.empty())
        for (const Candidate* candidate : usable)
            if (candidate->interface == defaultRoute)
                return candidate->address;
    // The prefix is the outer loop, so it outranks list order: of wlan0 and enp3s0, listed so,
    // enp3s0 is chosen.
    for (const char* prefix : {"en", "eth", "wl"})
        for (const Candidate* candidate : usable)
            if (startsWith(candidate->interface, prefix))
                return candidate->address;
    return usable.front()->address;
}

std::optional<std::string> find()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    std::vector<Candidate> candidates;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr, so that test must come before the
        // family is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_name)
            continue;
        if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        std::array<char, NI_MAXHOST> host{};
        if (getnameinfo(entry->ifa_addr, sizeof(sockaddr_in), host.data(), host.size(), nullptr, 0,
                        NI_NUMERICHOST) != 0)
            continue;
        candidates.push_back({entry->ifa_name, host.data()});
    }
    freeifaddrs(list);
    return choose(candidates, defaultRouteInterface());
}

} // namespace zevrin::LocalAddress
