#pragma once

#include "platform/services/LinkOpener.h"

#include <string>
#include <string_view>

// Opens links on a desktop. Only http, https and market links are accepted;
// every accepted link is appended to a log file (opened-urls.log in the data
// folder), one a line, so tests and tools can see what the game opened.
class DesktopLinkOpener final : public LinkOpener {
public:
    // Whether accepted links are also handed to xdg-open (without a shell and
    // without waiting for it), or only logged, as in headless runs and tests.
    enum class Launch { WithDesktop, LogOnly };

    DesktopLinkOpener(std::string logPath, Launch launch);

    void Open(const std::string& url) override;

    // An http, https or market link (scheme in any case, followed by "//" and
    // something more) with no control characters or line breaks in it.
    static bool IsAccepted(std::string_view url);

    // What the desktop is asked to open: desktops have no store handler, so a
    // market link becomes the store's web page; other links are unchanged.
    static std::string DesktopAddress(std::string_view url);

private:
    void AppendToLog(const std::string& url);
    void LaunchDesktop(const std::string& address);

    std::string m_logPath;
    Launch m_launch;
    bool m_logFailureReported = false;
    bool m_launcherMissingReported = false;
};
