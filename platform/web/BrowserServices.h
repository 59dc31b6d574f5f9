#pragma once

#include "platform/services/LinkOpener.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/PhotoGallery.h"
#include "platform/services/Reachability.h"

#include <string>

// The platform services as a browser offers them.

// Opens http, https and market links in a new tab (a market link as the
// store's web page), and logs each one it opens.
class BrowserLinkOpener final : public LinkOpener {
public:
    void Open(const std::string& url) override;
};

// The browser's own view of the network (navigator.onLine).
class BrowserReachability final : public Reachability {
public:
    explicit BrowserReachability(bool forceOffline) : m_forceOffline(forceOffline) {}
    bool IsReachable() const override;

private:
    bool m_forceOffline;
};

// A saved picture is offered as a download of its PNG, which a phone puts
// with its other pictures. The number in the file name counts up per album
// from 1 across visits (kept in the page's local storage).
class BrowserPhotoGallery final : public PhotoGallery {
public:
    Permission SaveImage(const Texture& image, const std::string& album, const std::string& fileNamePattern) override;
    Permission SaveFile(std::span<const uint8_t> bytes, const std::string& album, const std::string& fileNamePattern) override;
};

// A page cannot show a reminder while it is closed, so none is kept; the
// first request of a run says so in the log.
class BrowserNotifications final : public LocalNotifications {
public:
    void CancelAll() override {}
    void Schedule(const LocalNotification& notification) override;
    std::vector<PendingNotification> Pending() const override { return {}; }

private:
    bool m_reported = false;
};
