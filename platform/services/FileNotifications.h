#pragma once

#include "platform/services/LocalNotifications.h"

#include <functional>
#include <string>
#include <vector>

// Desktop reminders: there is no system tray to deliver them, so the pending
// list is kept in a JSON file (notifications.json in the data folder) that
// survives launches and that tests and tools can read.
class FileNotifications final : public LocalNotifications {
public:
    // Loads the pending list from jsonPath. A missing file means none are
    // pending; a malformed one is reported, moved aside to jsonPath.corrupt and
    // treated as empty. wallClockSeconds gives seconds since the Unix epoch;
    // when empty, the system clock is used.
    FileNotifications(std::string jsonPath, std::function<double()> wallClockSeconds);

    void CancelAll() override;
    void Schedule(const LocalNotification& notification) override;
    std::vector<PendingNotification> Pending() const override;

private:
    double Now() const;
    void Load();
    void DropDelivered();
    // Writes a temporary file next to the real one and renames it over, so a
    // crash mid-write leaves either the old list or the new one.
    void Save();

    std::string m_path;
    std::function<double()> m_clock;
    std::vector<PendingNotification> m_pending;
    bool m_saveFailureReported = false;
};
