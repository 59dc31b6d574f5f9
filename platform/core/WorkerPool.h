#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threads kept waiting for work, so that splitting a job into bands costs no
// thread start and no polling: Run hands the job's parts to the waiting
// threads and to the calling thread, and returns (woken by a condition
// variable) when every part is done. One job runs at a time; a Run from
// inside a part runs its parts on that thread alone.
class WorkerPool {
public:
    // `workers` threads besides the caller; they start now and wait.
    explicit WorkerPool(int workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The pool every hot loop shares: one thread fewer than the processors
    // the process may use (the caller is the last), made on first use.
    static WorkerPool& Shared();

    // Calls part(i) once for every i in [0, parts), spread over at most
    // `threads` threads (the caller included, 0 for as many as the pool has).
    void Run(int parts, const std::function<void(int)>& part, int threads = 0);
    int ThreadCount() const { return static_cast<int>(m_threads.size()) + 1; }

private:
    void Work();
    // Takes and runs parts until none is left (the lock is held between parts).
    void RunParts(std::unique_lock<std::mutex>& lock);

    std::mutex m_runLock; // one job at a time
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(int)>* m_part = nullptr;
    int m_parts = 0;
    int m_next = 0;
    int m_unfinished = 0;
    int m_helpersWanted = 0;
    unsigned m_generation = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
