/*
 * Checks a reminder request and turns its relative delay into an absolute due time, and reads the
 * system clock for implementations without their own. Nothing is stored here; the caller keeps the
 * result.
 */
#include "platform/services/LocalNotifications.h"

#include "platform/core/Log.h"

#include <chrono>
#include <cmath>

double LocalNotifications::SystemWallClockSeconds()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::optional<PendingNotification> LocalNotifications::MakePending(const LocalNotification& notification, double now)
{
    if (!std::isfinite(notification.delaySeconds) || !std::isfinite(now)) {
        Debug::Log("Notification \"" + notification.title + "\" not scheduled: its delay is not a number of seconds");
        return std::nullopt;
    }
    PendingNotification pending;
    // Assigning through the base reference copies only the request's fields; due is filled in
    // last, once the delay has been corrected.
    static_cast<LocalNotification&>(pending) = notification;
    if (pending.delaySeconds < 0) {
        Debug::Log("Notification \"" + notification.title + "\" has a negative delay; showing it now");
        pending.delaySeconds = 0;
    }
    // The range test relies on the icon constants running without gaps from 0 to 5.
    if (pending.smallIcon < NotificationIcon::Bell || pending.smallIcon > NotificationIcon::Star) {
        Debug::Log("Notification \"" + notification.title + "\" has unknown small icon " + std::to_string(pending.smallIcon) + "; using the bell");
        pending.smallIcon = NotificationIcon::Bell;
    }
    // With now at 1000, a delay of 60 gives 1060, and a delay of -5 has become 0 and gives 1000.
    pending.due = now + pending.delaySeconds;
    return pending;
}
