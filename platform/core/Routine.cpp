/*
 * Runs coroutines in step with the frame. Start takes over a coroutine and runs it to its first
 * wait; each wait type records its condition in the promise through SetWait, and Resume steps the
 * routines whose condition IsDue finds met in the given phase. Finish destroys the frame and sets
 * the done flag that handles and waiting routines share. Emptied entries stay in the list until
 * Compact can remove them.
 */
#include "platform/core/Routine.h"

#include "platform/core/Component.h"
#include "platform/tween/Tween.h"

#include <algorithm>
#include <cassert>

namespace {
// A wait set within a microsecond of its deadline counts as met, so a
// routine waiting 0.5 s at a fixed 1/60 step resumes after exactly 30 frames
// despite the rounding of the accumulated clock.
constexpr double kTimeEpsilon = 1e-6;
}

namespace detail {
void SetWait(Routine::Handle h, RoutineWait::Kind kind)
{
    auto& promise = h.promise();
    // Replaces the whole wait, which drops any tween or done flag left from the previous one.
    // Callers must therefore fill in their own fields after this call.
    promise.wait = RoutineWait {};
    promise.wait.kind = kind;
    if (promise.scheduler) {
        promise.wait.setInFrame = promise.scheduler->Frame();
        promise.wait.setInEndPhase = promise.scheduler->EndPhasesSeen();
    }
}
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept
{
    detail::SetWait(h, RoutineWait::Kind::Seconds);
    auto* scheduler = h.promise().scheduler;
    h.promise().wait.until = (scheduler ? scheduler->GameTime() : 0.0) + seconds;
}

// Held by shared pointer because the header only declares TweenHandle; the same copy then passes
// to the promise.
WaitTween::WaitTween(const TweenHandle& handle) : tween(std::make_shared<TweenHandle>(handle)) {}

bool WaitTween::await_ready() const noexcept { return tween->IsDone(); }

void WaitTween::await_suspend(Routine::Handle h) const noexcept
{
    detail::SetWait(h, RoutineWait::Kind::Tween);
    h.promise().wait.tween = tween;
}

RoutineScheduler::~RoutineScheduler() { StopAll(); }

RoutineHandle RoutineScheduler::Start(Routine routine, Component* owner)
{
    if (!routine.IsValid())
        return {};
    auto entry = std::make_unique<Entry>();
    entry->handle = routine.Release();
    // Set before the first step, since the waits read the clock and frame through it.
    entry->handle.promise().scheduler = this;
    entry->owner = owner;
    entry->hasOwner = owner != nullptr;
    if (owner)
        entry->ownerLife = owner->Life();
    entry->done = std::make_shared<bool>(false);
    RoutineHandle result(entry->done);
    // The entry lives on the heap, so this reference survives when the first step starts more
    // routines and m_entries reallocates.
    Entry& ref = *entry;
    m_entries.push_back(std::move(entry));
    Step(ref);
    return result;
}

void RoutineScheduler::Step(Entry& entry)
{
    entry.running = true;
    // A depth rather than a flag, because a running routine can start another one and nest a Step
    // inside this one.
    ++m_resumeDepth;
    entry.handle.resume();
    --m_resumeDepth;
    entry.running = false;
    // The coroutine suspends at its end instead of freeing itself, so a completed frame has to be
    // destroyed here, after running is cleared.
    if (entry.handle.done() || entry.stopRequested)
        Finish(entry);
}

void RoutineScheduler::Finish(Entry& entry)
{
    if (entry.running) {
        // A routine that stops itself (by deactivating its own object, say)
        // is torn down once it has suspended, never while it runs.
        entry.stopRequested = true;
        return;
    }
    if (entry.handle) {
        // Emptied before destroy, which runs the destructors of the routine's locals: a nested
        // stop must not find the handle and destroy the frame twice.
        auto h = std::exchange(entry.handle, {});
        h.destroy();
    }
    *entry.done = true;
}

bool RoutineScheduler::IsDue(const Entry& entry, Phase phase) const
{
    const RoutineWait& w = entry.handle.promise().wait;
    switch (w.kind) {
    case RoutineWait::Kind::None:
        return phase == Phase::AfterUpdate;
    case RoutineWait::Kind::NextFrame:
        // A wait begun during frame 7 is not met by that frame's own phase, but from frame 8 on.
        return phase == Phase::AfterUpdate && Frame() > w.setInFrame;
    case RoutineWait::Kind::Seconds:
        return phase == Phase::AfterUpdate && GameTime() + kTimeEpsilon >= w.until;
    case RoutineWait::Kind::Routine:
        return phase == Phase::AfterUpdate && (!w.routineDone || *w.routineDone);
    case RoutineWait::Kind::Tween:
        // Checked after Update and again after the tweens, so a routine can continue in the frame
        // in which its tween ends.
        return phase != Phase::EndOfFrame && (!w.tween || w.tween->IsDone());
    case RoutineWait::Kind::EndOfFrame:
        // Resume raises the counter first. A wait begun at count 4 is due when the next end phase
        // makes it 5; one begun inside that phase records 5 and waits for 6.
        return phase == Phase::EndOfFrame && w.setInEndPhase < m_endPhases;
    }
    return false;
}

void RoutineScheduler::Resume(Phase phase)
{
    if (phase == Phase::EndOfFrame)
        ++m_endPhases;
    // Routines started while this phase runs are appended; they ran their
    // first step already and wait for a later phase, so only the entries
    // present at the start are visited.
    size_t count = m_entries.size();
    // Uses indexes, since a step may append entries and invalidate iterators.
    for (size_t i = 0; i < count && i < m_entries.size(); ++i) {
        Entry& e = *m_entries[i];
        if (!e.handle)
            continue;
        // hasOwner separates routines that never had an owner, whose empty Liveness also reads as
        // not alive, from those whose owner is gone.
        if (e.hasOwner && !e.ownerLife.IsAlive()) {
            Finish(e);
            continue;
        }
        if (IsDue(e, phase))
            Step(e);
    }
    Compact();
}

void RoutineScheduler::Compact()
{
    // While a routine is being resumed, Step still holds a reference to its entry and Resume may
    // be walking the list, so removal waits for a later call.
    if (m_resumeDepth > 0)
        return;
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                        [](const std::unique_ptr<Entry>& e) { return !e->handle && !e->running; }),
        m_entries.end());
}

void RoutineScheduler::StopOwnedBy(const Component* owner)
{
    // The owner is compared by address and not dereferenced.
    for (auto& e : m_entries) {
        if (e->handle && e->owner == owner)
            Finish(*e);
    }
    Compact();
}

void RoutineScheduler::Stop(const RoutineHandle& handle)
{
    for (auto& e : m_entries) {
        // The shared done flag identifies the routine. An empty handle has a null flag and matches
        // no entry.
        if (e->handle && e->done == handle.DoneFlag())
            Finish(*e);
    }
    Compact();
}

void RoutineScheduler::StopAll()
{
    for (auto& e : m_entries) {
        if (e->handle)
            Finish(*e);
    }
    Compact();
}

size_t RoutineScheduler::RunningCount() const
{
    size_t n = 0;
    // Entries without a handle have ended and only await Compact, so they are not counted.
    for (auto& e : m_entries)
        n += e->handle ? 1 : 0;
    return n;
}
