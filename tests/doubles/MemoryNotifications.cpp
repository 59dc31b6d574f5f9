/*
 * Keeps reminders in a vector and judges them by the clock: Schedule stores what MakePending
 * accepts at the current time, and Pending filters by due time without removing anything.
 */
#include "doubles/MemoryNotifications.h"

#include <algorithm>
#include <iterator>
#include <utility>

MemoryNotifications::MemoryNotifications(std::function<double()> wallClockSeconds)
    : m_clock(std::move(wallClockSeconds))
{
}

double MemoryNotifications::Now() const { return m_clock ? m_clock() : SystemWallClockSeconds(); }

void MemoryNotifications::CancelAll()
{
    m_pending.clear();
}

void MemoryNotifications::Schedule(const LocalNotification& notification)
{
    if (std::optional<PendingNotification> pending = MakePending(notification, Now()))
        m_pending.push_back(std::move(*pending));
}

std::vector<PendingNotification> MemoryNotifications::Pending() const
{
    double now = Now();
    std::vector<PendingNotification> result;
    // A reminder due exactly now still counts, and expired ones stay stored until CancelAll.
    std::copy_if(m_pending.begin(), m_pending.end(), std::back_inserter(result),
                 [now](const PendingNotification& n) { return n.due >= now; });
    return result;
}
