#pragma once

#include "platform/services/LocalNotifications.h"

#include <functional>
#include <vector>

// Test double: keeps the pending reminders in memory, with the same due-time
// and delivery rules as the desktop implementation.
class MemoryNotifications final : public LocalNotifications {
public:
    // wallClockSeconds gives seconds since the Unix epoch; when empty, the
    // system clock is used.
    explicit MemoryNotifications(std::function<double()> wallClockSeconds = {});

    void CancelAll() override;
    void Schedule(const LocalNotification& notification) override;
    std::vector<PendingNotification> Pending() const override;

private:
    double Now() const;

    std::function<double()> m_clock;
    std::vector<PendingNotification> m_pending;
};
