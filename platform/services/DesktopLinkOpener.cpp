/*
 * Screens a link, records it in a log file and, when launching is enabled, hands it to xdg-open.
 * Open drives the sequence: a refused link only reaches the debug log, while an accepted one is
 * recorded exactly as the game gave it and only then rewritten for the desktop. Failures to record
 * or to launch are logged and not passed back to the caller. Two flags held for the object's
 * lifetime keep a broken log file or a missing launcher from being reported again for later links.
 */
#include "platform/services/DesktopLinkOpener.h"

#include "platform/core/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace {

constexpr std::string_view AcceptedSchemes[] = {"http", "https", "market"};
constexpr std::string_view StoreWebPage = "https://play.google.com/store/";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// substr clamps to the end of the text, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The scheme of url, or empty when it has none.
std::string_view Scheme(std::string_view url)
{
    size_t colon = url.find(':');
    return colon == std::string_view::npos ? std::string_view() : url.substr(0, colon);
}

// ASCII controls, the C1 controls (U+0080..U+009F) and the Unicode line and
// paragraph separators: anything a line-based reader might split on.
bool HasLineBreakingCharacter(std::string_view url)
{
    for (size_t i = 0; i < url.size(); ++i) {
        auto c = static_cast<unsigned char>(url[i]);
        // Zero stands for "no next byte"; it fails both tests on next below, so a lead byte at the
        // very end is not matched.
        auto next = i + 1 < url.size() ? static_cast<unsigned char>(url[i + 1]) : 0;
        if (c < 0x20 || c == 0x7F)
            return true;
        // In UTF-8 the C1 controls are the byte 0xC2 followed by 0x80 to 0x9F.
        if (c == 0xC2 && next >= 0x80 && next <= 0x9F)
            return true;
        // U+2028 and U+2029 are encoded as E2 80 A8 and E2 80 A9, so three bytes must be present
        // before the third is read.
        if (c == 0xE2 && next == 0x80 && i + 2 < url.size()) {
            auto third = static_cast<unsigned char>(url[i + 2]);
            if (third == 0xA8 || third == 0xA9)
                return true;
        }
    }
    return false;
}

// The link as it may appear in the one-a-line debug log.
std::string Printable(std::string_view url)
{
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    for (char ch : url) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

}

DesktopLinkOpener::DesktopLinkOpener(std::string logPath, Launch launch)
    : m_logPath(std::move(logPath))
    , m_launch(launch)
{
}

bool DesktopLinkOpener::IsAccepted(std::string_view url)
{
    std::string_view scheme = Scheme(url);
    if (scheme.empty() || HasLineBreakingCharacter(url))
        return false;
    bool known = false;
    for (std::string_view accepted : AcceptedSchemes)
        known = known || EqualsIgnoringCase(scheme, accepted);
    // A non-empty scheme proves a colon was found, so skipping one more character stays within the
    // url.
    std::string_view rest = url.substr(scheme.size() + 1);
    return known && StartsWith(rest, "//") && rest.size() > 2;
}

std::string DesktopLinkOpener::DesktopAddress(std::string_view url)
{
    std::string_view scheme = Scheme(url);
    // The scheme test must come first: without a colon the scheme is empty and the substr, which
    // could throw on an empty url, is never reached.
    if (!EqualsIgnoringCase(scheme, "market") || !StartsWith(url.substr(scheme.size() + 1), "//"))
        return std::string(url);
    // market://details?id=X is the app's page; market://dev?id=Y a developer's;
    // market://search?q=Z and the rest map straight under the store.
    std::string_view rest = url.substr(scheme.size() + 3);
    std::string_view action = rest.substr(0, rest.find_first_of("?/#"));
    std::string address(StoreWebPage);
    if (action == "details" || action == "dev")
        address += "apps/";
    address += rest;
    return address;
}

void DesktopLinkOpener::Open(const std::string& url)
{
    if (!IsAccepted(url)) {
        Debug::Log("Refused to open \"" + Printable(url) + "\": only http, https and market links on one line are opened");
        return;
    }
    AppendToLog(url);
    if (m_launch == Launch::WithDesktop)
        LaunchDesktop(DesktopAddress(url));
}

void DesktopLinkOpener::AppendToLog(const std::string& url)
{
    // A failure to create the folder is not examined here; it shows up when the open below fails.
    std::error_code ec;
    std::filesystem::path path(m_logPath);
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    // One write on an append-only descriptor, so lines from several openers
    // never interleave.
    std::string line = url + "\n";
    int fd = ::open(m_logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    int failure = ok ? 0 : errno;
    if (ok) {
        ssize_t written;
        do
            written = ::write(fd, line.data(), line.size());
        while (written < 0 && errno == EINTR);
        // A short write counts as a failure and is not continued, since a second write could land
        // after another opener's line. It sets no errno, so EIO is reported in its place.
        ok = written == static_cast<ssize_t>(line.size());
        failure = written < 0 ? errno : EIO;
        ::close(fd);
    }
    if (!ok && !m_logFailureReported) {
        Debug::Log("Cannot record opened links in " + m_logPath + ": " + std::strerror(failure));
        m_logFailureReported = true;
    }
}

void DesktopLinkOpener::LaunchDesktop(const std::string& address)
{
    std::string program = "xdg-open";
    std::string argument = address;
    // argv takes pointers to mutable characters, hence the local string copies, which must outlive
    // the spawn call.
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    int result = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    // posix_spawnp returns the error number instead of setting errno.
    if (result == ENOENT) {
        if (!m_launcherMissingReported)
            Debug::Log("xdg-open is not installed; links are recorded but not opened");
        m_launcherMissingReported = true;
        return;
    }
    if (result != 0) {
        Debug::Log("Cannot start xdg-open for " + address + ": " + std::strerror(result));
        return;
    }
    // Reap the child off the calling thread, so the game never waits on the
    // browser and no zombie is left behind.
    auto reap = [pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    };
    // Starting a thread can itself fail; the child is then waited for on the calling thread, so it
    // is still reaped.
    try {
        std::thread(reap).detach();
    } catch (const std::system_error&) {
        reap();
    }
}
