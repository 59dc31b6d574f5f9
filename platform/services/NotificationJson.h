#pragma once

#include "platform/services/LocalNotifications.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The on-disk form of the pending reminders: a JSON array with one object a
// line, readable by any JSON tool:
//   [{"title": "...", "message": "...", "due": 1700000000, "smallIcon": 5,
//     "smallIconColor": [0, 0.6, 1, 1], "sound": true, ...}]
// Numbers are written so that they read back bit for bit.
class NotificationJson {
public:
    static std::string Write(const std::vector<PendingNotification>& notifications);

    // nullopt when the text is not such an array; `error` then says what is
    // wrong and where. Unknown keys are ignored; only title, message and due
    // are required.
    [[nodiscard]] static std::optional<std::vector<PendingNotification>> Read(std::string_view text, std::string& error);
};
