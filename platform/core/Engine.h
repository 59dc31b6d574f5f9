#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TweenManager;
class PreferenceStore;
class InputState;

// Owns the scene and runs it. One frame, in order:
//   input -> Update -> routines waiting for the next frame, a time or a routine
//   -> tweens (and routines waiting for them) -> LateUpdate -> render
//   -> routines waiting for the end of the frame -> removals.
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine game code talks to through the static helpers (Time,
    // Instantiate, Find, ...). The last engine made current stays current
    // until it is destroyed.
    static Engine& Current();
    static Engine* CurrentOrNull();
    void MakeCurrent();

    // Scene building. `transform` may be a RectTransform for UI objects; a
    // plain Transform is made when it is null.
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr, std::unique_ptr<Transform> transform = nullptr);
    // An object outside the scene that Instantiate copies; never active itself.
    GameObject& CreateTemplate(std::string name, std::unique_ptr<Transform> transform = nullptr);
    // Deep copy under `parent` (scene root when null). References inside the
    // original tree are re-pointed to the copies; an active copy gets Awake
    // and OnEnable inside this call and Start before its first Update.
    GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr);
    // Takes effect at the end of the frame, or once `delay` seconds have passed.
    void Destroy(GameObject& object, float delay = 0);
    // First object of that name that is active in the hierarchy.
    GameObject* Find(std::string_view name) const;
    std::vector<GameObject*> RootObjects() const;
    GameObject& SceneRoot() { return *m_sceneRoot; }

    // Wakes the scene as built: Awake and OnEnable for everything active.
    void Start();
    bool IsStarted() const { return m_started; }
    void RunFrame();
    // Sets the time step of the next frames; nullopt measures real time.
    void SetFixedStep(std::optional<double> step) { m_fixedStep = step; }
    void SetApplicationPaused(bool paused);
    // Calls OnApplicationQuit and tears the scene down.
    void Shutdown();

    TimeState& time() { return m_time; }
    RoutineScheduler& routines() { return m_routines; }
    TweenManager& tweens() { return *m_tweens; }
    InputState& input() { return *m_input; }

    // Set by the platform layer: event-system processing after the input
    // state is updated, and drawing the frame.
    std::function<void()> uiInputHook;
    std::function<void()> renderHook;

    // Called for every object that has just become active in the hierarchy;
    // the engine walks its subtree.
    void NotifyActivated(GameObject& object);
    void NotifyDeactivated(GameObject& object);
    void NotifyComponentAdded(Component& component);
    void NotifyComponentEnabled(Component& component, bool enabled);

private:
    void AwakeAndEnable(Component& c);
    void Disable(Component& c);
    void ActivateTree(GameObject& object);
    void DeactivateTree(GameObject& object);
    template <class Fn>
    void ForEachActiveComponent(Fn&& fn);
    void RunStarts();
    void ProcessRemovals();
    void DestroyNow(GameObject& object);
    void KillTree(GameObject& object);
    std::unique_ptr<GameObject> CloneTree(const GameObject& original, CloneMap& map);
    void RemapTree(GameObject& copy, const CloneMap& map);

    std::unique_ptr<GameObject> m_sceneRoot;
    std::unique_ptr<GameObject> m_templateRoot;
    TimeState m_time;
    RoutineScheduler m_routines;
    std::unique_ptr<TweenManager> m_tweens;
    std::unique_ptr<InputState> m_input;
    std::optional<double> m_fixedStep;
    std::chrono::steady_clock::time_point m_startClock;
    std::chrono::steady_clock::time_point m_lastFrameClock;
    bool m_started = false;
    bool m_paused = false;
    bool m_shutDown = false;
    std::vector<Liveness> m_pendingStartLife;
    std::vector<Component*> m_pendingStart;
    struct DelayedRemoval {
        GameObject* object;
        Liveness life;
        double due;
    };
    std::vector<DelayedRemoval> m_delayed;
    std::vector<std::pair<GameObject*, Liveness>> m_marked;
};

// Helpers in the vocabulary of game code; they act on Engine::Current().
GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr);
template <class T>
T& Instantiate(const T& componentOfOriginal, GameObject* parent)
{
    GameObject& copy = Instantiate(componentOfOriginal.gameObject(), parent);
    T* same = copy.GetComponent<T>();
    assert(same && "the copy lost the component it was made from");
    return *same;
}
void Destroy(GameObject* object, float delay = 0);
GameObject* FindObject(std::string_view name);
