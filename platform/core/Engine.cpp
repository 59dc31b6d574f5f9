/*
 * Takes a tree of game objects through building, cloning, waking, frame hooks and removal. Start
 * wakes the scene once; after that, activated objects and added components go through
 * AwakeAndEnable, which queues them for RunStarts. RunFrame advances the clock, then steps input,
 * starts, updates, routines, tweens, rendering and removals in a fixed order. Destroy only marks
 * an object, and ProcessRemovals frees it at the end of the frame. Hooks may change the tree while
 * it is being walked, so walks that call them copy their lists or go by index, and check state
 * again before each call.
 */
#include "platform/core/Engine.h"

#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/tween/Tween.h"

#include <algorithm>

namespace {
Engine* g_current = nullptr;

// Real frame times are capped so that a stall (a breakpoint, a suspended
// laptop) does not fast-forward every animation at once.
constexpr double kMaxRealStep = 0.1;
// The first frame has no earlier frame to measure from; the clock reading would count the loading
// time since the constructor.
constexpr double kFirstRealStep = 1.0 / 60.0;

// Copies the child pointers so that a hook may add, remove or move children without upsetting the
// caller's loop. The copy owns nothing and keeps no child alive.
std::vector<GameObject*> ChildSnapshot(const GameObject& object)
{
    std::vector<GameObject*> children;
    children.reserve(object.ChildCount());
    for (auto& c : object.Children())
        children.push_back(c.get());
    return children;
}
}

Engine::Engine()
    : m_routines(&m_time.time, &m_time.frameCount)
    , m_tweens(std::make_unique<TweenManager>())
    , m_input(std::make_unique<InputState>())
{
    m_sceneRoot = std::make_unique<GameObject>("<scene>", nullptr, this);
    m_templateRoot = std::make_unique<GameObject>("<templates>", nullptr, this);
    // An inactive root makes every template inactive in the hierarchy whatever its own flag says,
    // so AwakeAndEnable turns its components away.
    m_templateRoot->m_activeSelf = false;
    m_startClock = std::chrono::steady_clock::now();
    m_lastFrameClock = m_startClock;
    MakeCurrent();
}

Engine::~Engine()
{
    // Runs while this engine can still be current, so OnDestroy hooks can use the free functions
    // below.
    Shutdown();
    // Another engine may have taken over through MakeCurrent; its pointer must stay.
    if (g_current == this)
        g_current = nullptr;
}

Engine& Engine::Current()
{
    assert(g_current && "no engine is running; create an Engine first");
    return *g_current;
}

Engine* Engine::CurrentOrNull() { return g_current; }

void Engine::MakeCurrent() { g_current = this; }

GameObject& Engine::CreateObject(std::string name, GameObject* parent, std::unique_ptr<Transform> transform)
{
    auto object = std::make_unique<GameObject>(std::move(name), std::move(transform), this);
    GameObject& ref = *object;
    GameObject& target = parent ? *parent : *m_sceneRoot;
    target.AdoptChild(std::move(object), target.ChildCount());
    return ref;
}

GameObject& Engine::CreateTemplate(std::string name, std::unique_ptr<Transform> transform)
{
    return CreateObject(std::move(name), m_templateRoot.get(), std::move(transform));
}

// Copies the object, its components and its children depth first, recording each pair in map.
// Parents and owners are set directly, so no hook runs on a half-built tree. References still
// point at the originals when this returns, because one may lead to a part that is copied later;
// RemapTree settles them once the map is full.
std::unique_ptr<GameObject> Engine::CloneTree(const GameObject& original, CloneMap& map)
{
    auto transformCopy = original.m_transform->Clone();
    auto* asTransform = dynamic_cast<Transform*>(transformCopy.get());
    assert(asTransform && "a transform must copy into a transform");
    // Ownership moves from the Component pointer to the Transform pointer made on the next line.
    transformCopy.release();
    auto copy = std::make_unique<GameObject>(original.name, std::unique_ptr<Transform>(asTransform), this);
    copy->layer = original.layer;
    copy->m_activeSelf = original.m_activeSelf;
    map.Add(&original, copy.get());
    map.Add(original.m_transform, copy->m_transform);
    // Slot 0 holds the transform, which was copied above and handed to the new object.
    for (size_t i = 1; i < original.m_components.size(); ++i) {
        const Component& c = *original.m_components[i];
        auto cc = c.Clone();
        cc->m_owner = copy.get();
        map.Add(&c, cc.get());
        copy->m_components.push_back(std::move(cc));
    }
    for (auto& child : original.m_children) {
        auto childCopy = CloneTree(*child, map);
        childCopy->m_parent = copy.get();
        copy->m_children.push_back(std::move(childCopy));
    }
    return copy;
}

void Engine::RemapTree(GameObject& copy, const CloneMap& map)
{
    for (auto& c : copy.m_components)
        c->RemapReferences(map);
    for (auto& child : copy.m_children)
        RemapTree(*child, map);
}

GameObject& Engine::Instantiate(const GameObject& original, GameObject* parent)
{
    CloneMap map;
    auto copy = CloneTree(original, map);
    RemapTree(*copy, map);
    GameObject& ref = *copy;
    GameObject& target = parent ? *parent : *m_sceneRoot;
    target.AdoptChild(std::move(copy), target.ChildCount());
    // Comes after remapping and adoption, so Awake sees references into the copy and its final
    // parent. Before Start nothing is woken here; Start's own walk reaches the copy.
    if (m_started && ref.activeInHierarchy())
        ActivateTree(ref);
    return ref;
}

// Leaves the object working until ProcessRemovals. A delayed request does not mark it, so a sooner
// Destroy still takes effect: with a delay of 5 at time 10, the entry falls due at 15, and is
// dropped if the object has died by then.
void Engine::Destroy(GameObject& object, float delay)
{
    if (object.m_destroyMarked)
        return;
    if (delay > 0) {
        m_delayed.push_back({&object, object.Life(), m_time.time + static_cast<double>(delay)});
        return;
    }
    object.m_destroyMarked = true;
    m_marked.emplace_back(&object, object.Life());
}

GameObject* Engine::Find(std::string_view name) const
{
    // Breadth of a game scene is small; a plain depth-first walk is enough.
    std::vector<const GameObject*> stack;
    auto& roots = m_sceneRoot->m_children;
    // Pushed in reverse so that the stack gives siblings back in their order; the first match in
    // tree order wins.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        const GameObject* o = stack.back();
        stack.pop_back();
        // Skips the whole subtree, so children of an inactive object are not found either.
        if (!o->m_activeSelf)
            continue;
        if (o->name == name)
            return const_cast<GameObject*>(o);
        for (auto it = o->m_children.rbegin(); it != o->m_children.rend(); ++it)
            stack.push_back(it->get());
    }
    return nullptr;
}

std::vector<GameObject*> Engine::RootObjects() const { return ChildSnapshot(*m_sceneRoot); }

void Engine::Start()
{
    if (m_started)
        return;
    // Set before the walk, so that objects instantiated and components added by an Awake hook are
    // woken at once.
    m_started = true;
    ActivateTree(*m_sceneRoot);
}

// Awake runs once, even on a disabled component, while OnEnable needs the enabled flag. Each flag
// is set before its hook, so a hook that leads back here does not run twice.
void Engine::AwakeAndEnable(Component& c)
{
    if (c.m_destroyed || !c.m_owner->activeInHierarchy())
        return;
    if (!c.m_awoken) {
        c.m_awoken = true;
        c.Awake();
    }
    // Awake may have disabled the component or deactivated its object, so both are tested afresh.
    if (c.m_enabled && !c.m_enableCalled && c.m_owner->activeInHierarchy()) {
        c.m_enableCalled = true;
        c.OnEnable();
    }
    // A component switched on and off before its Start is queued more than once; RunStarts drops
    // the extras through m_started.
    if (!c.m_started) {
        m_pendingStart.push_back(&c);
        m_pendingStartLife.push_back(c.Life());
    }
}

void Engine::Disable(Component& c)
{
    if (c.m_enableCalled) {
        c.m_enableCalled = false;
        c.OnDisable();
    }
}

void Engine::ActivateTree(GameObject& object)
{
    if (!object.activeInHierarchy())
        return;
    // Components may add components or activate other objects in their
    // hooks; walking by index and re-checking keeps that safe.
    for (size_t i = 0; i < object.m_components.size(); ++i) {
        if (!object.activeInHierarchy())
            return;
        AwakeAndEnable(*object.m_components[i]);
    }
    for (GameObject* child : ChildSnapshot(object)) {
        if (child->m_activeSelf && child->m_parent == &object)
            ActivateTree(*child);
    }
}

// Follows each child's own flag, not activeInHierarchy, which may already be false for the whole
// tree. A child whose own flag is off is passed over with its subtree.
void Engine::DeactivateTree(GameObject& object)
{
    for (size_t i = 0; i < object.m_components.size(); ++i) {
        Component& c = *object.m_components[i];
        Disable(c);
        // Routines stop even for a component that was disabled. Disabling a component alone goes
        // through Disable and leaves its routines running.
        m_routines.StopOwnedBy(&c);
    }
    for (GameObject* child : ChildSnapshot(object)) {
        if (child->m_activeSelf && child->m_parent == &object)
            DeactivateTree(*child);
    }
}

void Engine::NotifyActivated(GameObject& object) { ActivateTree(object); }

void Engine::NotifyDeactivated(GameObject& object) { DeactivateTree(object); }

void Engine::NotifyComponentAdded(Component& component)
{
    // CreateObject builds an object before giving it a parent, so components added in between are
    // not woken here.
    if (m_started && component.m_owner->activeInHierarchy() && component.m_owner->m_parent)
        AwakeAndEnable(component);
}

void Engine::NotifyComponentEnabled(Component& component, bool enabled)
{
    if (!m_started || !component.m_owner->activeInHierarchy())
        return;
    if (enabled)
        AwakeAndEnable(component);
    else
        Disable(component);
}

template <class Fn>
void Engine::ForEachActiveComponent(Fn&& fn)
{
    // A snapshot first: hooks may create, move or destroy objects, and
    // objects made during this pass wait for the next frame.
    std::vector<std::pair<Component*, Liveness>> list;
    std::vector<GameObject*> stack {m_sceneRoot.get()};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (!o->m_activeSelf)
            continue;
        for (auto& c : o->m_components)
            list.emplace_back(c.get(), c->Life());
        for (auto it = o->m_children.rbegin(); it != o->m_children.rend(); ++it)
            stack.push_back(it->get());
    }
    for (auto& [c, life] : list) {
        // Liveness comes first because the pointer may be dangling; the other tests catch
        // components that an earlier hook in this pass disabled or deactivated.
        if (life.IsAlive() && c->m_enableCalled && !c->m_destroyed && c->m_owner->activeInHierarchy())
            fn(*c);
    }
}

void Engine::RunStarts()
{
    // Start may wake further components; loop until none is waiting.
    while (!m_pendingStart.empty()) {
        // Taken out of the members because Start may wake components, which appends to the queue
        // during this loop.
        auto pending = std::move(m_pendingStart);
        auto lives = std::move(m_pendingStartLife);
        m_pendingStart.clear();
        m_pendingStartLife.clear();
        std::vector<Component*> later;
        std::vector<Liveness> laterLives;
        bool ranAny = false;
        for (size_t i = 0; i < pending.size(); ++i) {
            Component* c = pending[i];
            // The pointer may be read only once its Liveness is known to be alive.
            if (!lives[i].IsAlive() || c->m_started || c->m_destroyed)
                continue;
            if (c->m_enableCalled && c->m_owner->activeInHierarchy()) {
                c->m_started = true;
                ranAny = true;
                c->Start();
            } else {
                // Start waits until the component is enabled again.
                later.push_back(c);
                laterLives.push_back(lives[i]);
            }
        }
        // Without this exit, a disabled component would keep the loop going forever. With A ready
        // and B disabled, the first pass starts A and requeues B; the second starts nothing, puts
        // B back for a later frame and returns.
        if (!ranAny) {
            m_pendingStart.insert(m_pendingStart.end(), later.begin(), later.end());
            m_pendingStartLife.insert(m_pendingStartLife.end(), laterLives.begin(), laterLives.end());
            return;
        }
        m_pendingStart.insert(m_pendingStart.end(), later.begin(), later.end());
        m_pendingStartLife.insert(m_pendingStartLife.end(), laterLives.begin(), laterLives.end());
    }
}

// Starts run before updates, so a component woken by the input hook gets both in this frame. One
// woken during Update waits for the next frame's RunStarts, and the m_started tests keep it out of
// LateUpdate until then.
void Engine::RunFrame()
{
    if (!m_started)
        Start();
    auto now = std::chrono::steady_clock::now();
    double step;
    if (m_fixedStep) {
        step = *m_fixedStep;
    } else if (m_time.frameCount == 0) {
        step = kFirstRealStep;
    } else {
        // After a 5 second stall, game time moves on by 0.1 while realtimeSinceStartup still gains
        // the full 5. A fixed step bypasses the cap.
        step = std::min(kMaxRealStep, std::chrono::duration<double>(now - m_lastFrameClock).count());
    }
    m_lastFrameClock = now;
    m_time.frameCount++;
    m_time.deltaTime = static_cast<float>(step);
    m_time.time += step;
    m_time.realtimeSinceStartup = std::chrono::duration<double>(now - m_startClock).count();

    m_input->BeginFrame();
    if (uiInputHook)
        uiInputHook();
    RunStarts();
    ForEachActiveComponent([](Component& c) {
        if (c.m_started)
            c.Update();
    });
    m_routines.Resume(RoutineScheduler::Phase::AfterUpdate);
    m_tweens->Update(m_time.deltaTime);
    m_routines.Resume(RoutineScheduler::Phase::AfterTweens);
    ForEachActiveComponent([](Component& c) {
        if (c.m_started)
            c.LateUpdate();
    });
    if (renderHook)
        renderHook();
    m_routines.Resume(RoutineScheduler::Phase::EndOfFrame);
    // Last, so that objects destroyed during the frame are still there for the render hook and the
    // end-of-frame routines.
    ProcessRemovals();
}

void Engine::SetApplicationPaused(bool paused)
{
    if (m_paused == paused)
        return;
    m_paused = paused;
    ForEachActiveComponent([paused](Component& c) { c.OnApplicationPause(paused); });
}

void Engine::ProcessRemovals()
{
    for (auto it = m_delayed.begin(); it != m_delayed.end();) {
        if (!it->life.IsAlive()) {
            it = m_delayed.erase(it);
        } else if (it->due <= m_time.time + 1e-6) {
            GameObject* o = it->object;
            it = m_delayed.erase(it);
            Destroy(*o);
        } else {
            ++it;
        }
    }
    // OnDestroy may destroy more; keep going until nothing is marked.
    while (!m_marked.empty()) {
        auto marked = std::move(m_marked);
        m_marked.clear();
        for (auto& [object, life] : marked) {
            // An object marked along with its parent may already have been freed with it earlier
            // in this batch.
            if (life.IsAlive())
                DestroyNow(*object);
        }
    }
}

// Cuts every tie to the subtree while its memory is still valid: routines and tweens stop, and
// held Liveness copies turn dead before anything is freed.
void Engine::KillTree(GameObject& object)
{
    for (auto& c : object.m_components) {
        c->m_destroyed = true;
        m_routines.StopOwnedBy(c.get());
        m_tweens->KillTweensOf(c.get());
        c->m_life.Kill();
    }
    m_tweens->KillTweensOf(&object);
    object.m_life.Kill();
    for (auto& child : object.m_children)
        KillTree(*child);
}

// Runs OnDisable, then OnDestroy across the whole subtree, and only then kills and frees it, so
// the hooks can still reach the other parts. The reference must not be used once the object has
// been detached and released.
void Engine::DestroyNow(GameObject& object)
{
    object.m_destroyMarked = true;
    if (object.activeInHierarchy() && m_started)
        DeactivateTree(object);
    std::vector<GameObject*> stack {&object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        for (size_t i = 0; i < o->m_components.size(); ++i) {
            Component& c = *o->m_components[i];
            // Pairs OnDestroy with Awake: a component that never woke gets neither, and one that
            // woke but is now inactive still gets it.
            if (c.m_awoken && !c.m_destroyed)
                c.OnDestroy();
        }
        for (auto& child : o->m_children)
            stack.push_back(child.get());
    }
    KillTree(object);
    if (object.m_parent) {
        // Null only when refused (its parent's children are being walked).
        auto owned = object.DetachFromParent();
        owned.reset();
    }
}

void Engine::Shutdown()
{
    // The destructor calls this again after an explicit shutdown.
    if (m_shutDown)
        return;
    m_shutDown = true;
    if (m_started) {
        ForEachActiveComponent([](Component& c) { c.OnApplicationQuit(); });
    }
    // Destroy calls made by the hooks only mark objects, so they do not free later entries of this
    // snapshot. Those marks are cleared below.
    for (GameObject* root : ChildSnapshot(*m_sceneRoot))
        DestroyNow(*root);
    m_routines.StopAll();
    m_marked.clear();
    m_delayed.clear();
    for (GameObject* t : ChildSnapshot(*m_templateRoot))
        DestroyNow(*t);
}

GameObject& Instantiate(const GameObject& original, GameObject* parent) { return Engine::Current().Instantiate(original, parent); }

void Destroy(GameObject* object, float delay)
{
    // Null returns before Current is asked for, so it is accepted even with no engine running.
    if (object)
        Engine::Current().Destroy(*object, delay);
}

GameObject* FindObject(std::string_view name) { return Engine::Current().Find(name); }
