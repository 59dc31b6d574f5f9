#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class Texture;

// One picture to decode off the frame loop, and its result once decoded.
// Shared by the queue and whoever waits for the picture; it may outlive the
// queue, and then simply never finishes.
class PendingDecode {
public:
    using Job = std::function<std::unique_ptr<Texture>()>;

    explicit PendingDecode(Job job);
    ~PendingDecode();
    PendingDecode(const PendingDecode&) = delete;
    PendingDecode& operator=(const PendingDecode&) = delete;

    // True once the job has run (its result may be none) and until Take.
    bool IsDone() const;
    // The result once done; none before, after a Cancel, or taken already.
    std::unique_ptr<Texture> Take();
    // Nobody wants the picture any more: a job not yet started never runs,
    // and the result of one running is dropped.
    void Cancel();

private:
    friend class DecodeQueue;
    enum class State { Waiting, Running, Done, Cancelled };

    // Claims the job for the calling thread; none when another thread has it
    // or it was cancelled.
    Job Claim();
    void Finish(std::unique_ptr<Texture> result);
    // Blocks until a job another thread runs has finished.
    void WaitUntilSettled();
    // Moves to Done or Cancelled, telling the count of background work once.
    void SettleLocked(State state);

    mutable std::mutex m_mutex;
    std::condition_variable m_settled;
    State m_state = State::Waiting;
    Job m_job;
    std::unique_ptr<Texture> m_result;
};

// Decodes pictures on threads of its own, across frames, so that the frame
// loop never waits for one it does not show yet. Jobs run in the order they
// came, those asked for first before the rest; each result waits in its
// decode until the frame loop takes it. A job must touch nothing but what it
// was given: never the scene or the preference store, which belong to the
// frame loop's thread. The threads start with the first job.
class DecodeQueue {
public:
    enum class Turn { InOrder, First };

    explicit DecodeQueue(int threads = 1);
    // Jobs not started are dropped; running ones are waited for.
    ~DecodeQueue();
    DecodeQueue(const DecodeQueue&) = delete;
    DecodeQueue& operator=(const DecodeQueue&) = delete;

    std::shared_ptr<PendingDecode> Submit(PendingDecode::Job job, Turn turn = Turn::InOrder);
    // The decode's result, now: a job not yet started runs on the calling
    // thread, and one running is waited for. None for a cancelled one.
    static std::unique_ptr<Texture> Wait(PendingDecode& pending);
    // Where the program can start no thread (a browser page without shared
    // memory), the jobs wait for the frame loop instead: each call runs
    // waiting jobs on the calling thread, in their turn, until `seconds` have
    // been spent (at least one job). Elsewhere it does nothing.
    void RunOnFrameLoop(double seconds);
    static bool HasThreads();

private:
    void Work();
    static void Run(PendingDecode& pending, PendingDecode::Job job);

    const int m_threadCount;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<PendingDecode>> m_waiting;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
