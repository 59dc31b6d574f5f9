/*
 * Holds the data folder and the queue of dropped paths behind one mutex, so one thread may set or
 * post while another reads or takes.
 */
#include "platform/run/HostFiles.h"

#include <mutex>

namespace {
struct Shared {
    std::mutex mutex;
    std::string dataFolder;
    std::vector<std::string> drops;
};

Shared& State()
{
    static Shared shared;
    return shared;
}
}

namespace HostFiles {

std::string DataFolder()
{
    std::lock_guard lock(State().mutex);
    return State().dataFolder;
}

void SetDataFolder(std::string folder)
{
    std::lock_guard lock(State().mutex);
    State().dataFolder = std::move(folder);
}

void PostDrop(std::string path)
{
    std::lock_guard lock(State().mutex);
    State().drops.push_back(std::move(path));
}

std::vector<std::string> TakeDrops()
{
    std::lock_guard lock(State().mutex);
    std::vector<std::string> drops;
    // Swapping empties the shared list under the lock, so a path is handed out once.
    drops.swap(State().drops);
    return drops;
}

}
