#include "platform/core/WorkerPool.h"

#include "platform/core/Log.h"
#include "platform/core/Processors.h"

#include <algorithm>
#include <string>

namespace {
// The pool the current thread belongs to, so that a part asking for more
// parallel work runs it itself instead of waiting for its own pool.
thread_local const WorkerPool* t_pool = nullptr;
}

WorkerPool::WorkerPool(int workers)
{
    try {
        for (int i = 0; i < workers; ++i)
            m_threads.emplace_back([this] { Work(); });
    } catch (const std::exception& error) {
        Debug::Log("WorkerPool: started " + std::to_string(m_threads.size()) + " of " + std::to_string(workers)
            + " threads (" + error.what() + "); the rest of the work runs on those and the caller");
    }
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

WorkerPool& WorkerPool::Shared()
{
    static WorkerPool pool(std::min(UsableProcessorCount(), 16) - 1);
    return pool;
}

void WorkerPool::Run(int parts, const std::function<void(int)>& part, int threads)
{
    if (parts <= 0)
        return;
    int helpers = std::min({threads > 0 ? threads - 1 : ThreadCount() - 1, static_cast<int>(m_threads.size()), parts - 1});
    if (helpers <= 0 || t_pool == this) {
        for (int i = 0; i < parts; ++i)
            part(i);
        return;
    }
    std::lock_guard run(m_runLock);
    std::unique_lock lock(m_mutex);
    m_part = &part;
    m_parts = parts;
    m_next = 0;
    m_unfinished = parts;
    m_helpersWanted = helpers;
    ++m_generation;
    lock.unlock();
    // Only as many threads as the job has helpers for: a job of four bands
    // on a machine of sixteen would otherwise wake twelve threads that find
    // nothing to do and go back to sleep. A thread that misses its wake-up
    // while still busy sees the job before it waits again.
    if (helpers >= static_cast<int>(m_threads.size())) {
        m_wake.notify_all();
    } else {
        for (int i = 0; i < helpers; ++i)
            m_wake.notify_one();
    }
    lock.lock();
    const WorkerPool* outer = t_pool;
    t_pool = this;
    RunParts(lock);
    t_pool = outer;
    m_done.wait(lock, [this] { return m_unfinished == 0; });
    m_part = nullptr;
}

void WorkerPool::RunParts(std::unique_lock<std::mutex>& lock)
{
    while (m_part && m_next < m_parts) {
        int index = m_next++;
        const std::function<void(int)>* part = m_part;
        lock.unlock();
        (*part)(index);
        lock.lock();
        if (--m_unfinished == 0)
            m_done.notify_all();
    }
}

void WorkerPool::Work()
{
    t_pool = this;
    unsigned seen = 0;
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [&] { return m_stopping || (m_generation != seen && m_helpersWanted > 0); });
        if (m_stopping)
            return;
        seen = m_generation;
        --m_helpersWanted;
        RunParts(lock);
    }
}
