#pragma once

#include "platform/core/Verify.h"

#include "platform/core/Component.h"
#include "platform/core/Liveness.h"
#include "platform/core/Transform.h"

#include <cassert>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Engine;

// A node of the scene: a name, an active flag, a transform, components and
// ordered children, all owned by it. Objects are made and removed through
// the Engine (CreateObject, Instantiate, Destroy), never with new/delete.
class GameObject {
public:
    GameObject(std::string name, std::unique_ptr<Transform> transform, Engine* engine);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    int layer = 0;

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const;
    // Activation runs Awake/OnEnable (or OnDisable) down the subtree at once.
    void SetActive(bool active);

    Transform& transform() const { return *m_transform; }
    template <class T = Transform>
    T* transformAs() const { return dynamic_cast<T*>(m_transform); }

    // Hierarchy. parent() is null for objects at the scene root.
    GameObject* parent() const;
    size_t ChildCount() const { return m_children.size(); }
    GameObject& GetChild(size_t index) const
    {
        VERIFY_FATAL(index < m_children.size(), "GetChild index past the last child; check ChildCount first");
        return *m_children[index];
    }
    const std::vector<std::unique_ptr<GameObject>>& Children() const { return m_children; }
    // Visits the children in order. Meanwhile the list may only grow at its
    // end (children added then are not visited); removing or reordering
    // children is refused and logged (collect first, then change).
    template <class Fn>
    void ForEachChild(Fn&& fn) const
    {
        ++m_walkers;
        for (size_t i = 0, count = m_children.size(); i < count && i < m_children.size(); ++i)
            fn(*m_children[i]);
        --m_walkers;
    }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    // Moves this object (and its ownership) under another; null means the scene root.
    void SetParent(GameObject* newParent);
    GameObject* FindChild(std::string_view childName) const;
    // "Canvas/MainParent/DrawButton"
    std::string Path() const;

    // Components. The transform is always the first.
    template <class T, class... Args>
    T& AddComponent(Args&&... args)
    {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }
    template <class T>
    T* GetComponent() const
    {
        for (auto& c : m_components) {
            if (auto* t = dynamic_cast<T*>(c.get()))
                return t;
        }
        return nullptr;
    }
    // Depth first, this object first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const
    {
        if (!includeInactive && !activeInHierarchy())
            return nullptr;
        if (auto* t = GetComponent<T>())
            return t;
        for (auto& child : m_children) {
            if (auto* t = child->GetComponentInChildren<T>(includeInactive))
                return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const
    {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const
    {
        for (const GameObject* o = this; o; o = o->parent()) {
            if (auto* t = o->GetComponent<T>())
                return t;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }

    Engine& engine() const { return *m_engine; }
    bool IsDestroyed() const { return m_destroyMarked; }
    Liveness Life() const { return m_life; }

private:
    friend class Engine;

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const
    {
        if (!includeInactive && !activeInHierarchy())
            return;
        for (auto& c : m_components) {
            if (auto* t = dynamic_cast<T*>(c.get()))
                out.push_back(t);
        }
        for (auto& child : m_children)
            child->CollectInChildren(out, includeInactive);
    }
    void Attach(std::unique_ptr<Component> component);
    std::unique_ptr<GameObject> DetachFromParent();
    void AdoptChild(std::unique_ptr<GameObject> child, size_t index);

    bool m_activeSelf = true;
    bool m_destroyMarked = false;
    GameObject* m_parent = nullptr;      // the scene root for top-level objects
    Transform* m_transform = nullptr;    // owned through m_components[0]
    std::vector<std::unique_ptr<Component>> m_components;
    std::vector<std::unique_ptr<GameObject>> m_children;
    Engine* m_engine;
    Liveness m_life = Liveness::Make();
    mutable int m_walkers = 0;           // ForEachChild walks in progress
};
