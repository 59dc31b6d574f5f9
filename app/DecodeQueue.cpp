/*
 * Runs picture decodes on worker threads, or on the frame loop where no thread can be started, and
 * hands each result over through a shared PendingDecode. Submit queues a decode, and whichever of
 * Work, RunOnFrameLoop or Wait claims it first runs the job; Finish then stores the result for
 * Take. The queue's mutex guards the waiting list and each decode's own mutex guards its state, so
 * a decode can be cancelled or waited for without the queue.
 */
#include "app/DecodeQueue.h"

#include "platform/core/BackgroundWork.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"

#include <algorithm>
#include <chrono>
#include <exception>

PendingDecode::PendingDecode(Job job) : m_job(std::move(job))
{
    BackgroundWork::Started();
}

PendingDecode::~PendingDecode()
{
    // A decode dropped before it settled, such as one cleared from a stopping queue, still has to
    // be taken off the count raised in the constructor.
    if (m_state == State::Waiting || m_state == State::Running)
        BackgroundWork::Finished();
}

// The caller holds m_mutex. Only a move out of Waiting or Running lowers the count, so cancelling
// a decode that is already Done does not lower it twice.
void PendingDecode::SettleLocked(State state)
{
    if (m_state == State::Waiting || m_state == State::Running)
        BackgroundWork::Finished();
    m_state = state;
}

bool PendingDecode::IsDone() const
{
    std::lock_guard lock(m_mutex);
    return m_state == State::Done;
}

std::unique_ptr<Texture> PendingDecode::Take()
{
    std::lock_guard lock(m_mutex);
    return std::move(m_result);
}

void PendingDecode::Cancel()
{
    // Declared outside the lock so that the job, with all it captured, and the texture are
    // destroyed after the mutex is released.
    Job dropped;
    std::unique_ptr<Texture> result;
    {
        std::lock_guard lock(m_mutex);
        dropped = std::move(m_job);
        result = std::move(m_result);
        SettleLocked(State::Cancelled);
    }
    // Wakes a thread in WaitUntilSettled even though the job may still be running; its Take then
    // gives none.
    m_settled.notify_all();
}

// The change from Waiting to Running under the lock lets just one thread have the job.
PendingDecode::Job PendingDecode::Claim()
{
    std::lock_guard lock(m_mutex);
    if (m_state != State::Waiting)
        return nullptr;
    m_state = State::Running;
    return std::move(m_job);
}

void PendingDecode::Finish(std::unique_ptr<Texture> result)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_state != State::Running)
            return; // cancelled while it ran: the result goes with this call
        m_result = std::move(result);
        SettleLocked(State::Done);
    }
    m_settled.notify_all();
}

void PendingDecode::WaitUntilSettled()
{
    std::unique_lock lock(m_mutex);
    // Waiting for "not Running" lets a cancelled decode end the wait as well as a finished one.
    m_settled.wait(lock, [this] { return m_state != State::Running; });
}

DecodeQueue::DecodeQueue(int threads) : m_threadCount(std::max(1, threads)) {}

DecodeQueue::~DecodeQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Workers leave as soon as they see the stop flag, so these jobs would not be run anyway.
        m_waiting.clear();
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

std::shared_ptr<PendingDecode> DecodeQueue::Submit(PendingDecode::Job job, Turn turn)
{
    auto pending = std::make_shared<PendingDecode>(std::move(job));
    {
        std::lock_guard lock(m_mutex);
        if (turn == Turn::First)
            m_waiting.push_front(pending);
        else
            m_waiting.push_back(pending);
        // The threads are made under the lock, so a new one cannot look at the list until this
        // block ends. The job is already in it by then, so a notification sent before the thread
        // waits is not missed.
        if (m_threads.empty() && HasThreads()) {
            for (int i = 0; i < m_threadCount; ++i)
                m_threads.emplace_back([this] { Work(); });
        }
    }
    m_wake.notify_one();
    return pending;
}

bool DecodeQueue::HasThreads()
{
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return false;
#else
    return true;
#endif
}

void DecodeQueue::RunOnFrameLoop(double seconds)
{
    if (HasThreads())
        return;
    // The time is checked only after a job, so a job can overrun. With 0.004 seconds and jobs of 3
    // ms, two run and the call takes about 6 ms.
    const auto start = std::chrono::steady_clock::now();
    do {
        std::shared_ptr<PendingDecode> pending;
        {
            std::lock_guard lock(m_mutex);
            if (m_waiting.empty())
                return;
            pending = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        if (PendingDecode::Job job = pending->Claim())
            Run(*pending, std::move(job));
    } while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds);
}

std::unique_ptr<Texture> DecodeQueue::Wait(PendingDecode& pending)
{
    // The claimed decode may still be in the waiting list; whoever reaches it there gets no job
    // from Claim and moves on.
    if (PendingDecode::Job job = pending.Claim())
        Run(pending, std::move(job));
    else
        pending.WaitUntilSettled();
    return pending.Take();
}

void DecodeQueue::Run(PendingDecode& pending, PendingDecode::Job job)
{
    std::unique_ptr<Texture> result;
    // A job that throws (out of memory, most likely) gives no picture; the
    // thread lives on for the next.
    try {
        result = job();
    } catch (const std::exception& error) {
        Debug::Log(std::string("A picture could not be decoded: ") + error.what());
    }
    // Reached after a failed job too, with a null result, so that waiters are released.
    pending.Finish(std::move(result));
}

void DecodeQueue::Work()
{
    while (true) {
        std::shared_ptr<PendingDecode> pending;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            // Tested before the list, so a stopping thread takes no further job.
            if (m_stopping)
                return;
            pending = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        // The frame loop may have claimed it meanwhile, or cancelled it.
        if (PendingDecode::Job job = pending->Claim())
            Run(*pending, std::move(job));
    }
}
