/*
 * Drives values over time by reading a start value once through a getter and passing new values to
 * a setter. TweenManager shares one core object per tween with the handle it returns, and Update
 * ticks the cores; the core keeps time and state, while its two subclasses supply the values.
 * Getters, setters and callbacks may call back into the manager or the tween, so running calls are
 * counted per tween and removal from the list waits until Update has finished its loop.
 */
#include "platform/tween/Tween.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/tween/ShakePath.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Time is summed in double and compared with this slack, so a duration that is
// a whole number of frames ends on that frame although 1/60 is not exact.
constexpr double TimeEpsilon = 1e-6;

// The unclamped form carries the value past its ends when a Back curve leaves 0..1: from 10 to 20,
// progress 1.1 gives 21.
float Interpolate(float a, float b, float t) { return Mathf::LerpUnclamped(a, b, t); }
Vector2 Interpolate(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
Vector3 Interpolate(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
Color Interpolate(Color a, Color b, float t) { return Color::Lerp(a, b, t); }

// The result is finite and never negative, which the time comparisons in Tick rely on; NaN and
// infinity become 0 as well.
double SanitizeSeconds(float seconds, const char* what)
{
    if (std::isfinite(seconds) && seconds >= 0.0f)
        return static_cast<double>(seconds);
    Debug::Log(std::string("Tween: ") + what + " " + std::to_string(seconds) + " is not a non-negative number, using 0");
    return 0.0;
}

}

// The state shared by a manager and the handles of one tween; the value type
// lives in the subclasses below.
class TweenCore {
public:
    enum class State { Waiting, Running, Complete, Killed };

    TweenCore(Liveness target, const void* key, float duration, Ease ease)
        : m_target(std::move(target))
        , m_key(key)
        , m_duration(SanitizeSeconds(duration, "duration"))
        , m_ease(ease)
    {
    }
    virtual ~TweenCore() = default;
    TweenCore(const TweenCore&) = delete;
    TweenCore& operator=(const TweenCore&) = delete;

    // The tick on which the delay runs out both reads the start value and sets a first value. With
    // a delay of 0.5 and ticks of 0.2, the third tick reaches 0.6, starts the tween and applies
    // 0.1 seconds of progress.
    void Tick(double deltaTime)
    {
        if (IsDone() || !CheckAlive())
            return;
        m_time += deltaTime;
        if (m_state == State::Waiting) {
            if (m_time + TimeEpsilon < m_delay)
                return;
            m_state = State::Running;
            Call([this] { Begin(); });
            // The getter may have killed this tween or ended its target's life, and then the
            // setter must not run.
            if (IsDone() || !CheckAlive())
                return;
        }
        // Whatever the last tick had left over after the delay counts here.
        double active = std::max(0.0, m_time - m_delay);
        // A zero duration ends here on the tick that starts it, so the division below does not see
        // zero.
        if (active + TimeEpsilon >= m_duration) {
            Finish();
            return;
        }
        float progress = EvaluateEase(m_ease, static_cast<float>(active / m_duration));
        Call([this, progress] { Apply(progress); });
    }

    void Kill(bool complete)
    {
        if (IsDone())
            return;
        // A dead target cannot receive the end value, so the tween counts as killed and OnComplete
        // does not run even when completion was asked for.
        if (!complete || !m_target.IsAlive()) {
            m_state = State::Killed;
            return;
        }
        // Completing early skips the rest of the delay but still needs Begin, because a shake ends
        // on the start value read there.
        if (m_state == State::Waiting) {
            m_state = State::Running;
            Call([this] { Begin(); });
            if (IsDone() || !CheckAlive())
                return;
        }
        Finish();
    }

    // Takes effect on the next tick, even mid-run. Progress is computed afresh from the total
    // time, so a change of curve can make the value jump: at half time Linear gives 0.5 and
    // OutQuad 0.75.
    void SetEase(Ease ease) { m_ease = ease; }

    void SetDelay(float seconds)
    {
        if (m_state != State::Waiting) {
            Debug::Log("Tween: SetDelay on a tween that has already started or ended is ignored; set the delay right after creating it");
            return;
        }
        // Replaces the old delay, but time already waited still counts: after 0.3 seconds, a new
        // delay of 1 leaves 0.7 to go.
        m_delay = SanitizeSeconds(seconds, "delay");
    }

    void SetOnComplete(std::function<void()> callback)
    {
        if (IsDone())
            Debug::Log("Tween: OnComplete on a tween that is already done will never run");
        m_onComplete = std::move(callback);
    }

    bool IsComplete() const { return m_state == State::Complete; }
    bool IsDone() const { return m_state == State::Complete || m_state == State::Killed; }
    const void* Key() const { return m_key; }

    // Drops the closures of a done tween, so what they captured does not live
    // on in a handle somebody keeps; never while one of them is running.
    void ReleaseIfIdle()
    {
        if (IsDone() && m_callDepth == 0) {
            Release();
            m_onComplete = nullptr;
        }
    }

protected:
    // Reads the start value from the getter.
    virtual void Begin() = 0;
    // Sets the value for an eased progress, 0 at the start and 1 at the end.
    virtual void Apply(float progress) = 0;
    // Sets exactly the end value.
    virtual void ApplyEnd() = 0;
    virtual void Release() = 0;

    double Duration() const { return m_duration; }

private:
    // The setter receives the end value first, then the callback runs once.
    // The state turns Complete before either, so a Kill from inside them does
    // nothing instead of finishing the tween a second time.
    void Finish()
    {
        m_state = State::Complete;
        Call([this] { ApplyEnd(); });
        // Moved to a local so the function stays intact while it runs, even if it sets another
        // OnComplete on this tween. The member is then nulled because a moved-from std::function
        // holds an unspecified value.
        std::function<void()> callback = std::move(m_onComplete);
        m_onComplete = nullptr;
        if (callback)
            Call(callback);
    }

    bool CheckAlive()
    {
        if (m_target.IsAlive())
            return true;
        m_state = State::Killed;
        return false;
    }

    // Getter, setter and callback run through here so ReleaseIfIdle can tell when one is on the
    // stack. It needs a count because calls nest: a setter that calls Kill(true) enters ApplyEnd
    // at depth 2, and on return that setter is still running at depth 1.
    template <class F>
    void Call(const F& function)
    {
        ++m_callDepth;
        function();
        --m_callDepth;
    }

    Liveness m_target;
    const void* m_key = nullptr;
    double m_duration = 0;
    double m_delay = 0;
    // Seconds ticked so far, delay included; the active time is this minus m_delay.
    double m_time = 0;
    Ease m_ease = Ease::Default;
    State m_state = State::Waiting;
    std::function<void()> m_onComplete;
    int m_callDepth = 0;
};

namespace {

template <Tweenable T>
class ValueTween final : public TweenCore {
public:
    ValueTween(Liveness target, const void* key, std::function<T()> getter, std::function<void(const T&)> setter,
               T endValue, float duration)
        : TweenCore(std::move(target), key, duration, Ease::Default)
        , m_getter(std::move(getter))
        , m_setter(std::move(setter))
        , m_end(endValue)
    {
    }

protected:
    void Begin() override { m_start = m_getter(); }
    void Apply(float progress) override { m_setter(Interpolate(m_start, m_end, progress)); }
    // Passes the stored end value instead of interpolating at 1, where float rounding could miss
    // it slightly.
    void ApplyEnd() override { m_setter(m_end); }
    void Release() override
    {
        m_getter = nullptr;
        m_setter = nullptr;
    }

private:
    std::function<T()> m_getter;
    std::function<void(const T&)> m_setter;
    T m_start {};
    T m_end {};
};

class ShakeTween final : public TweenCore {
public:
    // The base is built first, so it reads the duration before the member initialiser moves the
    // path away. A path that rejected its inputs reports 0, and the tween then ends on the tick
    // that starts it.
    ShakeTween(Liveness target, const void* key, std::function<Vector3()> getter,
               std::function<void(const Vector3&)> setter, ShakePath path)
        : TweenCore(std::move(target), key, path.Duration(), Ease::Linear)
        , m_getter(std::move(getter))
        , m_setter(std::move(setter))
        , m_path(std::move(path))
    {
    }

protected:
    void Begin() override { m_start = m_getter(); }
    void Apply(float progress) override
    {
        // Eased progress becomes a time on the path: 0.25 of a 2-second shake reads the offset at
        // 0.5 seconds. Progress outside 0..1 from a Back curve falls off the path, where the
        // offset is zero.
        float elapsed = progress * static_cast<float>(Duration());
        m_setter(m_start + m_path.OffsetAt(elapsed));
    }
    void ApplyEnd() override { m_setter(m_start); }
    void Release() override
    {
        m_getter = nullptr;
        m_setter = nullptr;
    }

private:
    std::function<Vector3()> m_getter;
    std::function<void(const Vector3&)> m_setter;
    ShakePath m_path;
    Vector3 m_start;
};

}

// The chained setters do nothing on an empty handle, so a caller need not check whether To or
// Shake refused to create a tween.
TweenHandle& TweenHandle::SetEase(Ease ease)
{
    if (m_tween)
        m_tween->SetEase(ease);
    return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds)
{
    if (m_tween)
        m_tween->SetDelay(seconds);
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback)
{
    if (m_tween)
        m_tween->SetOnComplete(std::move(callback));
    return *this;
}

bool TweenHandle::IsComplete() const { return m_tween && m_tween->IsComplete(); }
bool TweenHandle::IsActive() const { return m_tween && !m_tween->IsDone(); }
bool TweenHandle::IsDone() const { return !m_tween || m_tween->IsDone(); }

void TweenHandle::Kill(bool complete)
{
    // The callback may reassign the very handle this is called on.
    std::shared_ptr<TweenCore> tween = m_tween;
    if (tween)
        tween->Kill(complete);
}

TweenManager::TweenManager() = default;

// Handles may outlive the manager; killing what is left lets routines waiting
// on them carry on instead of waiting forever.
TweenManager::~TweenManager()
{
    KillAll();
    RemoveDone();
}

template <Tweenable T>
TweenHandle TweenManager::To(Liveness target, const void* targetKey, std::function<std::type_identity_t<T>()> getter,
                             std::function<void(const std::type_identity_t<T>&)> setter, T endValue, float duration)
{
    if (!getter || !setter) {
        Debug::Log("Tween: To needs both a getter and a setter; no tween was created");
        return {};
    }
    return Add(std::make_shared<ValueTween<T>>(std::move(target), targetKey, std::move(getter), std::move(setter),
                                               endValue, duration));
}

// The template body is in this file, so other files link against these four instantiations. A new
// Tweenable type needs its own instantiation here and an Interpolate overload above.
template TweenHandle TweenManager::To<float>(Liveness, const void*, std::function<float()>,
                                             std::function<void(const float&)>, float, float);
template TweenHandle TweenManager::To<Vector2>(Liveness, const void*, std::function<Vector2()>,
                                               std::function<void(const Vector2&)>, Vector2, float);
template TweenHandle TweenManager::To<Vector3>(Liveness, const void*, std::function<Vector3()>,
                                               std::function<void(const Vector3&)>, Vector3, float);
template TweenHandle TweenManager::To<Color>(Liveness, const void*, std::function<Color()>,
                                             std::function<void(const Color&)>, Color, float);

TweenHandle TweenManager::Shake(Liveness target, const void* targetKey, std::function<Vector3()> getter,
                                std::function<void(const Vector3&)> setter, float duration, Vector3 strength,
                                int vibrato, float randomness, bool fadeOut)
{
    if (!getter || !setter) {
        Debug::Log("Tween: Shake needs both a getter and a setter; no tween was created");
        return {};
    }
    ShakePath path(duration, strength, vibrato, randomness, fadeOut, Random::Global());
    return Add(std::make_shared<ShakeTween>(std::move(target), targetKey, std::move(getter), std::move(setter),
                                            std::move(path)));
}

TweenHandle TweenManager::Add(std::shared_ptr<TweenCore> tween)
{
    // The copy comes before the move below, which empties the parameter. New tweens go to the end,
    // beyond the count Update took at entry.
    m_tweens.push_back(tween);
    return TweenHandle(std::move(tween));
}

void TweenManager::Update(float deltaTime)
{
    if (m_updating) {
        Debug::Log("Tween: Update called from inside a tween's setter or callback is ignored");
        return;
    }
    if (!std::isfinite(deltaTime) || deltaTime < 0.0f) {
        Debug::Log("Tween: frame time " + std::to_string(deltaTime) + " is not a non-negative number, using 0");
        deltaTime = 0.0f;
    }

    // Index up to the count at entry: setters and callbacks may append (which
    // can move the vector) but never remove; removal waits until the end.
    m_updating = true;
    std::size_t count = m_tweens.size();
    for (std::size_t i = 0; i < count; ++i) {
        std::shared_ptr<TweenCore> tween = m_tweens[i];
        tween->Tick(static_cast<double>(deltaTime));
    }
    m_updating = false;
    RemoveDone();
}

void TweenManager::KillTweensOf(const void* targetKey)
{
    if (!targetKey)
        return;
    // Kill(false) only changes a tween's state and runs no closures, so the vector cannot change
    // under this loop.
    for (std::size_t i = 0; i < m_tweens.size(); ++i) {
        if (m_tweens[i]->Key() == targetKey)
            m_tweens[i]->Kill(false);
    }
    // Erasing during Update would break its loop: with three tweens at entry and one erased, index
    // 2 would lie past the end.
    if (!m_updating)
        RemoveDone();
}

void TweenManager::KillAll()
{
    for (std::size_t i = 0; i < m_tweens.size(); ++i)
        m_tweens[i]->Kill(false);
    if (!m_updating)
        RemoveDone();
}

// remove_if keeps the survivors in order, so tweens go on ticking in the order they were created.
void TweenManager::RemoveDone()
{
    auto done = std::remove_if(m_tweens.begin(), m_tweens.end(), [](const std::shared_ptr<TweenCore>& tween) {
        if (!tween->IsDone())
            return false;
        tween->ReleaseIfIdle();
        return true;
    });
    m_tweens.erase(done, m_tweens.end());
}
