#pragma once

#include "platform/services/Reachability.h"

struct ifaddrs;

// Reachable when some interface other than loopback is up and has an IPv4
// or IPv6 address. This says nothing about the far end, which is all a
// phone's own check promises too.
class DesktopReachability final : public Reachability {
public:
    // forceOffline makes the game behave as if there were no network, for
    // trying offline paths on a connected machine.
    explicit DesktopReachability(bool forceOffline = false);

    bool IsReachable() const override;

    // The decision on a list as getifaddrs returns it.
    static bool HasUsableInterface(const ifaddrs* interfaces);

private:
    bool m_forceOffline;
    mutable bool m_failureReported = false;
};
