#pragma once

#include "platform/core/Math.h"

#include <optional>
#include <string>
#include <vector>

// Small icons a reminder can show in the status bar.
namespace NotificationIcon {
constexpr int Bell = 0;
constexpr int Clock = 1;
constexpr int Event = 2;
constexpr int Heart = 3;
constexpr int Message = 4;
constexpr int Star = 5;
}

// A reminder as the game asks for it: shown `delaySeconds` after it is
// scheduled.
struct LocalNotification {
    std::string title;
    std::string message;
    double delaySeconds = 0;
    Color smallIconColor = Color::White();
    int smallIcon = NotificationIcon::Bell;
    bool sound = true;
    bool vibrate = true;
    bool light = true;
    bool largeIconIsAppIcon = true;

    bool operator==(const LocalNotification&) const = default;
};

// A scheduled reminder: the request as it was checked, and when it is due,
// in seconds since the Unix epoch.
struct PendingNotification : LocalNotification {
    double due = 0;

    bool operator==(const PendingNotification&) const = default;
};

// Reminders the system shows while the game is closed. Reminders whose due
// time has passed count as delivered and are no longer pending.
class LocalNotifications {
public:
    virtual ~LocalNotifications() = default;

    virtual void CancelAll() = 0;
    virtual void Schedule(const LocalNotification& notification) = 0;
    virtual std::vector<PendingNotification> Pending() const = 0;

    // Seconds since the Unix epoch from the system clock, the default for
    // implementations that are not handed a clock.
    static double SystemWallClockSeconds();

    // Turns a request made at `now` into its pending form. A delay that is not
    // a finite number gives nullopt; a negative one means "now"; an unknown
    // icon falls back to the bell. Each problem is logged.
    [[nodiscard]] static std::optional<PendingNotification> MakePending(const LocalNotification& notification, double now);
};
