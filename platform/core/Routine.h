#pragma once

#include "platform/core/Coroutine.h"
#include "platform/core/Liveness.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

class Component;
class TweenHandle;
class RoutineScheduler;

// What a suspended routine waits for. The scheduler resumes it in the frame
// phase that matches (see Engine::RunFrame).
struct RoutineWait {
    enum class Kind { None, NextFrame, EndOfFrame, Seconds, Tween, Routine };
    Kind kind = Kind::None;
    double until = 0;                       // Seconds: game time to resume at
    int64_t setInFrame = 0;                 // NextFrame: the frame the wait began in
    uint64_t setInEndPhase = 0;             // EndOfFrame: end-of-frame phases seen when the wait began
    std::shared_ptr<const TweenHandle> tween; // Tween: resume once it is done
    std::shared_ptr<const bool> routineDone;  // Routine: resume once it ends
};

// A routine is a C++20 coroutine returning Routine. Creating one runs
// nothing; starting it (Component::StartRoutine) runs its first step inside
// the call, and the scheduler resumes it as its waits are met.
class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        RoutineScheduler* scheduler = nullptr;

        Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    Routine& operator=(Routine&& o) noexcept
    {
        if (this != &o) {
            Reset();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool IsValid() const { return static_cast<bool>(m_handle); }
    Handle Release() { return std::exchange(m_handle, {}); }

private:
    void Reset()
    {
        if (m_handle)
            m_handle.destroy();
        m_handle = {};
    }
    Handle m_handle;
};

// Refers to a started routine; empty, or done, once it has ended or stopped.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<const bool> done) : m_done(std::move(done)) {}
    bool IsDone() const { return !m_done || *m_done; }
    std::shared_ptr<const bool> DoneFlag() const { return m_done; }
    bool operator==(const RoutineHandle& o) const { return m_done == o.m_done; }

private:
    std::shared_ptr<const bool> m_done;
};

namespace detail {
void SetWait(Routine::Handle h, RoutineWait::Kind kind);
}

// co_await NextFrame(): resume in the next frame, after Update.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { detail::SetWait(h, RoutineWait::Kind::NextFrame); }
    void await_resume() const noexcept {}
};

// co_await EndOfFrame(): resume after the current frame has been drawn (the
// next frame's, when awaited while the end-of-frame routines run).
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { detail::SetWait(h, RoutineWait::Kind::EndOfFrame); }
    void await_resume() const noexcept {}
};

// co_await WaitSeconds(s): resume once s seconds of game time have passed.
struct WaitSeconds {
    explicit WaitSeconds(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// co_await WaitTween(handle): resume once the tween has completed or was killed.
struct WaitTween {
    explicit WaitTween(const TweenHandle& handle);
    std::shared_ptr<const TweenHandle> tween;
    bool await_ready() const noexcept;
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// co_await WaitRoutine(handle): resume once another started routine has ended.
struct WaitRoutine {
    explicit WaitRoutine(RoutineHandle h) : handle(std::move(h)) {}
    RoutineHandle handle;
    bool await_ready() const noexcept { return handle.IsDone(); }
    void await_suspend(Routine::Handle h) const noexcept
    {
        detail::SetWait(h, RoutineWait::Kind::Routine);
        h.promise().wait.routineDone = handle.DoneFlag();
    }
    void await_resume() const noexcept {}
};

// Owns every started routine and resumes each in its phase of the frame.
// A routine stops (its frame is destroyed, running local destructors) when
// its owner is destroyed or its owner's object is deactivated.
class RoutineScheduler {
public:
    enum class Phase { AfterUpdate, AfterTweens, EndOfFrame };

    // The scheduler reads the engine's clock and frame counter through these.
    RoutineScheduler(const double* gameTime, const int64_t* frame) : m_gameTime(gameTime), m_frame(frame) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the first step now; the rest as its waits are met. `owner` may be
    // null for routines that belong to the engine itself.
    RoutineHandle Start(Routine routine, Component* owner);
    void Resume(Phase phase);
    void StopOwnedBy(const Component* owner);
    void Stop(const RoutineHandle& handle);
    void StopAll();
    size_t RunningCount() const;
    double GameTime() const { return *m_gameTime; }
    int64_t Frame() const { return *m_frame; }
    uint64_t EndPhasesSeen() const { return m_endPhases; }

private:
    struct Entry {
        Routine::Handle handle;
        const Component* owner = nullptr;
        Liveness ownerLife;
        bool hasOwner = false;
        std::shared_ptr<bool> done;
        bool running = false;
        bool stopRequested = false;
    };
    void Step(Entry& entry);
    void Finish(Entry& entry);
    bool IsDue(const Entry& entry, Phase phase) const;
    void Compact();

    const double* m_gameTime;
    const int64_t* m_frame;
    uint64_t m_endPhases = 0;
    std::vector<std::unique_ptr<Entry>> m_entries;
    int m_resumeDepth = 0;
};
