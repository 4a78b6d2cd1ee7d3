// Which of this computer's addresses the phone is given.

#include "Platform/Net/LocalAddress.h"

#include <gtest/gtest.h>

using namespace zevrin::LocalAddress;

TEST(LocalAddress, PrefersTheDefaultRouteAndSkipsVirtualInterfaces)
{
    // Six of these are virtual interfaces, and eth1 holds a 169.254 link-local address, so only
    // the last two entries can be chosen.
    const std::vector<Candidate> all = {
        {"docker0", "172.17.0.1"},   {"br-1a2b", "172.18.0.1"},  {"veth12", "10.9.0.1"},
        {"virbr0", "192.168.122.1"}, {"tun0", "10.8.0.2"},       {"wg0", "10.7.0.2"},
        {"eth1", "169.254.3.4"},     {"enp3s0", "192.168.1.20"}, {"wlp2s0", "192.168.1.30"},
    };
    EXPECT_EQ(choose(all, "wlp2s0"), "192.168.1.30");
    EXPECT_EQ(choose(all, ""), "192.168.1.20");
    EXPECT_EQ(choose(all, "docker0"), "192.168.1.20") << "a virtual default route is skipped";
    // Being listed first does not help usb0 against wlan0, yet the next check accepts it when
    // nothing better exists.
    EXPECT_EQ(choose({{"usb0", "10.0.0.5"}, {"wlan0", "10.0.0.6"}}, ""), "10.0.0.6");
    EXPECT_EQ(choose({{"usb0", "10.0.0.5"}}, ""), "10.0.0.5");
    // One virtual and one link-local candidate leave nothing to offer.
    EXPECT_EQ(choose({{"docker0", "172.17.0.1"}, {"eth0", "169.254.1.1"}}, ""), std::nullopt);
}
