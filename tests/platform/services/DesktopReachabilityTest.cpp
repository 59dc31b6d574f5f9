/*
 * Checks the rule that decides from a list of network interfaces whether the machine counts as
 * online. InterfaceList turns short descriptions into the linked list that getifaddrs would
 * return, and its head goes straight to HasUsableInterface, so results do not depend on the
 * machine's real network.
 */
#include "platform/services/DesktopReachability.h"

#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <deque>
#include <string>
#include <vector>

namespace {

struct Interface {
    const char* name;
    unsigned flags;
    int family; // AF_UNSPEC for an entry without an address
};

// Builds a list shaped like getifaddrs's, owning its storage.
class InterfaceList {
public:
    explicit InterfaceList(const std::vector<Interface>& interfaces)
    {
        // Sized once before any links are made. Growing the vector later would move the entries
        // and leave the ifa_next pointers dangling.
        m_entries.resize(interfaces.size());
        for (size_t i = 0; i < interfaces.size(); ++i) {
            ifaddrs& e = m_entries[i];
            e = {};
            e.ifa_name = const_cast<char*>(interfaces[i].name);
            e.ifa_flags = interfaces[i].flags;
            e.ifa_next = i + 1 < interfaces.size() ? &m_entries[i + 1] : nullptr;
            // The entry keeps a null ifa_addr, which getifaddrs also produces, so the code under
            // test has to check for it.
            if (interfaces[i].family == AF_UNSPEC)
                continue;
            // A deque keeps references to its elements valid when it grows at the end; in a
            // vector, ifa_addr pointers set earlier could dangle.
            sockaddr_storage& address = m_addresses.emplace_back();
            address = {};
            address.ss_family = static_cast<sa_family_t>(interfaces[i].family);
            e.ifa_addr = reinterpret_cast<sockaddr*>(&address);
        }
    }

    const ifaddrs* Head() const { return m_entries.empty() ? nullptr : &m_entries.front(); }

private:
    std::vector<ifaddrs> m_entries;
    std::deque<sockaddr_storage> m_addresses;
};

}

TEST(DesktopReachabilityTest, NeedsAnUpNonLoopbackInterfaceWithAnIpAddress)
{
    constexpr unsigned Up = IFF_UP | IFF_RUNNING;
    constexpr unsigned Loopback = IFF_UP | IFF_RUNNING | IFF_LOOPBACK;
    struct Case {
        const char* what;
        std::vector<Interface> interfaces;
        bool reachable;
    };
    // An interface appears once per address, as in the real list. In the last row 'eth1' fails as
    // a link layer entry but passes with its IPv4 entry, so the search must go on after a bad one.
    const Case cases[] = {
        {"no interfaces", {}, false},
        {"loopback only", {{"lo", Loopback, AF_INET}, {"lo", Loopback, AF_INET6}}, false},
        {"wired IPv4", {{"lo", Loopback, AF_INET}, {"eth0", Up, AF_INET}}, true},
        {"wireless IPv6 only", {{"wlan0", Up, AF_INET6}}, true},
        {"interface down", {{"eth0", 0, AF_INET}, {"eth0", 0, AF_INET6}}, false},
        {"link layer only", {{"eth0", Up, AF_PACKET}}, false},
        {"no address", {{"tun0", Up, AF_UNSPEC}}, false},
        {"one good among bad", {{"lo", Loopback, AF_INET}, {"eth0", 0, AF_INET}, {"eth1", Up, AF_PACKET}, {"eth1", Up, AF_INET}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InterfaceList list(c.interfaces);
        EXPECT_EQ(DesktopReachability::HasUsableInterface(list.Head()), c.reachable);
    }
}
