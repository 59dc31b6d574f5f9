/*
 * Judges whether the machine looks online from its local interface list, read afresh on each call
 * without sending anything. Forced offline mode answers before the list is read, and a failure to
 * read it counts as offline and is logged once per object.
 */
#include "platform/services/DesktopReachability.h"

#include "platform/core/Log.h"

#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>

DesktopReachability::DesktopReachability(bool forceOffline)
    : m_forceOffline(forceOffline)
{
}

bool DesktopReachability::IsReachable() const
{
    if (m_forceOffline)
        return false;
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) {
        if (!m_failureReported)
            Debug::Log(std::string("Cannot list network interfaces (") + std::strerror(errno) + "); treating the network as offline");
        m_failureReported = true;
        return false;
    }
    bool reachable = HasUsableInterface(interfaces);
    ::freeifaddrs(interfaces);
    return reachable;
}

bool DesktopReachability::HasUsableInterface(const ifaddrs* interfaces)
{
    for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
        // getifaddrs may list an entry with no address, so the null test has to precede reading
        // the family.
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK))
            continue;
        if (i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6)
            return true;
    }
    return false;
}
