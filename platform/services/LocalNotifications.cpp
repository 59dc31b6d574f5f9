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
    pending.title = notification.title;
    pending.message = notification.message;
    pending.delaySeconds = notification.delaySeconds;
    pending.smallIconColor = notification.smallIconColor;
    pending.smallIcon = notification.smallIcon;
    pending.sound = notification.sound;
    pending.vibrate = notification.vibrate;
    pending.light = notification.light;
    pending.largeIconIsAppIcon = notification.largeIconIsAppIcon;
    if (pending.delaySeconds < 0) {
        Debug::Log("Notification \"" + notification.title + "\" has a negative delay; showing it now");
        pending.delaySeconds = 0;
    }
    if (pending.smallIcon < NotificationIcon::Bell || pending.smallIcon > NotificationIcon::Star) {
        Debug::Log("Notification \"" + notification.title + "\" has unknown small icon " + std::to_string(pending.smallIcon) + "; using the bell");
        pending.smallIcon = NotificationIcon::Bell;
    }
    pending.due = now + pending.delaySeconds;
    return pending;
}
