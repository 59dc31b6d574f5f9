/*
 * Keeps the pending reminders in memory and mirrors them to a JSON file. The constructor loads the
 * file once; after that the list in memory is the authority, and cancelling or successfully
 * scheduling rewrites the whole file. Entries whose due time has passed are dropped on load and
 * before each addition, and filtered out of what Pending returns. File errors are logged, and the
 * object carries on with what it has in memory.
 */
#include "platform/services/FileNotifications.h"

#include "platform/core/Log.h"
#include "platform/services/NotificationJson.h"
#include "platform/services/WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>
#include <utility>

FileNotifications::FileNotifications(std::string jsonPath, std::function<double()> wallClockSeconds)
    : m_path(std::move(jsonPath))
    , m_clock(std::move(wallClockSeconds))
{
    Load();
}

double FileNotifications::Now() const { return m_clock ? m_clock() : SystemWallClockSeconds(); }

void FileNotifications::CancelAll()
{
    m_pending.clear();
    Save();
}

void FileNotifications::Schedule(const LocalNotification& notification)
{
    double now = Now();
    std::optional<PendingNotification> pending = MakePending(notification, now);
    // A rejected request leaves both the list and the file untouched.
    if (!pending)
        return;
    // This must run before the new entry is added: it reads the clock again, and an entry with no
    // delay could already be past due by then.
    DropDelivered();
    m_pending.push_back(std::move(*pending));
    Save();
}

std::vector<PendingNotification> FileNotifications::Pending() const
{
    double now = Now();
    std::vector<PendingNotification> result;
    // An entry due exactly now is still pending, the same boundary DropDelivered uses. Filtering a
    // copy lets this const method leave the stored list alone.
    std::copy_if(m_pending.begin(), m_pending.end(), std::back_inserter(result),
                 [now](const PendingNotification& n) { return n.due >= now; });
    return result;
}

void FileNotifications::DropDelivered()
{
    double now = Now();
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(), [now](const PendingNotification& n) { return n.due < now; }),
                    m_pending.end());
}

void FileNotifications::Load()
{
    std::error_code ec;
    auto status = std::filesystem::status(m_path, ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return;
    std::ifstream file;
    // Only a regular file is opened, so a folder or a pipe ends in the "cannot read" branch below
    // instead of being read or blocking the launch.
    if (status.type() == std::filesystem::file_type::regular)
        file.open(m_path, std::ios::binary);
    std::ostringstream text;
    if (file.is_open())
        text << file.rdbuf();
    if (!file.is_open() || file.bad()) {
        Debug::Log("Cannot read the pending notifications in " + m_path + "; starting with none");
        return;
    }
    std::string error;
    // An empty file is not valid JSON, so it takes the malformed path and is moved aside, unlike a
    // missing one.
    std::optional<std::vector<PendingNotification>> loaded = NotificationJson::Read(text.str(), error);
    if (!loaded) {
        std::string aside = m_path + ".corrupt";
        std::filesystem::rename(m_path, aside, ec);
        Debug::Log("The pending notifications in " + m_path + " are malformed (" + error + "); "
                   + (ec ? "could not move the file aside" : "moved it to " + aside) + " and starting with none");
        return;
    }
    m_pending = std::move(*loaded);
    // This trims only the list in memory; the file keeps its delivered entries until the next
    // save.
    DropDelivered();
}

void FileNotifications::Save()
{
    std::filesystem::path path(m_path);
    std::error_code ec;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);

    std::string temp = m_path + ".tmp";
    std::string text = NotificationJson::Write(m_pending);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    int failure = ok ? 0 : errno;
    if (ok) {
        // The data is flushed to disk before the rename below, so the new name cannot come to
        // stand for contents that were never written out.
        ok = WriteAll(fd, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())) && ::fsync(fd) == 0;
        failure = ok ? 0 : errno;
        // A failed close also spoils the save, but it does not replace the reason of an earlier
        // failure.
        if (::close(fd) != 0 && ok) {
            ok = false;
            failure = errno;
        }
    }
    if (ok && std::rename(temp.c_str(), m_path.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        // Logged once per run of failures, so a read-only folder does not
        // flood the log with one line per reminder.
        if (!m_saveFailureReported)
            Debug::Log("Cannot save the pending notifications to " + m_path + ": " + std::strerror(failure)
                       + "; they are kept for this run only");
        m_saveFailureReported = true;
        return;
    }
    m_saveFailureReported = false;
}
