#pragma once

#include "platform/core/Liveness.h"
#include "platform/core/Math.h"
#include "platform/tween/Ease.h"

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class TweenCore;

// The value types a tween can drive.
template <class T>
concept Tweenable = std::same_as<T, float> || std::same_as<T, Vector2> || std::same_as<T, Vector3> || std::same_as<T, Color>;

// A tween's life:
//   1. Waiting  - counting down its delay; the target is not touched.
//   2. Running  - the start value was read from the getter on the tick the
//                 delay ran out; every tick sets the eased value.
//   3. Complete - the setter got exactly the end value (a shake: exactly the
//                 start value), then OnComplete ran once.
//   4. Killed   - stopped by Kill(false), KillTweensOf or a dead target; no
//                 callback.
//
// A handle shares the tween with its manager, so it can still be asked about
// a tween the manager has already dropped; a default-constructed handle is
// empty and reads as done but not complete.
class TweenHandle {
public:
    TweenHandle() = default;

    // Chainable set-up; meant to be called right after creation.
    TweenHandle& SetEase(Ease ease);
    // Ignored, with a log line, once the tween has started.
    TweenHandle& SetDelay(float seconds);
    TweenHandle& OnComplete(std::function<void()> callback);

    // Reached its end value.
    bool IsComplete() const;
    // Neither completed nor killed.
    bool IsActive() const;
    // Completed or killed: what a waiting routine checks.
    bool IsDone() const;

    // Stops the tween. With complete = true it first jumps to the end value
    // and runs OnComplete, unless the target is already gone. Does nothing on
    // a tween that is already done.
    void Kill(bool complete = false);

private:
    friend class TweenManager;
    explicit TweenHandle(std::shared_ptr<TweenCore> tween) : m_tween(std::move(tween)) {}

    std::shared_ptr<TweenCore> m_tween;
};

// Owns the running tweens and advances them once a frame, after the routines.
//
// `target` is the liveness of the object the setter writes into: once it is
// dead the tween is dropped on its next tick without calling the setter (an
// empty Liveness counts as dead). `targetKey` identifies the object for
// KillTweensOf.
class TweenManager {
public:
    TweenManager();
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Tweens from the getter's value (read when the tween starts) to endValue
    // over `duration` seconds. Returns an empty handle, with a log line, if the
    // getter or setter is missing.
    // T comes from endValue alone, so plain lambdas can be passed for the
    // getter and setter; it is instantiated in Tween.cpp for every Tweenable.
    template <Tweenable T>
    TweenHandle To(Liveness target, const void* targetKey, std::function<std::type_identity_t<T>()> getter,
                   std::function<void(const std::type_identity_t<T>&)> setter, T endValue, float duration);

    // Shakes around the getter's value and ends exactly on it. The path is
    // drawn from Random::Global() now, so the creation order fixes it. Runs on
    // linear time unless SetEase says otherwise.
    TweenHandle Shake(Liveness target, const void* targetKey, std::function<Vector3()> getter,
                      std::function<void(const Vector3&)> setter, float duration, Vector3 strength,
                      int vibrato, float randomness, bool fadeOut);

    // Advances every tween that existed when the call began. Tweens created by
    // setters or callbacks during the call start ticking on the next call.
    void Update(float deltaTime);

    // Kills, without callbacks, every tween of the key (when its object is
    // destroyed). A null key matches nothing.
    void KillTweensOf(const void* targetKey);
    // Kills every tween without callbacks (when the scene is torn down).
    void KillAll();

    // Tweens still held: active ones plus those done since the last Update.
    std::size_t Count() const { return m_tweens.size(); }

private:
    TweenHandle Add(std::shared_ptr<TweenCore> tween);
    void RemoveDone();

    std::vector<std::shared_ptr<TweenCore>> m_tweens;
    bool m_updating = false;
};
