#pragma once

#include "platform/core/Liveness.h"
#include "platform/core/Routine.h"

#include <cassert>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

class GameObject;
class Transform;
class Engine;
class CloneMap;

// What a component adds to the scene dump besides its type name.
struct DumpFields {
    std::vector<std::pair<std::string, std::string>> values; // key -> JSON text
    std::vector<std::string> bound;                          // "Class.Operation" of its listeners
    void Set(std::string key, std::string json) { values.emplace_back(std::move(key), std::move(json)); }
};

// Base of every behaviour attached to a GameObject. Fields are set when the
// scene is built; the engine calls the hooks below as the object's life goes
// on (Awake when first active, OnEnable/OnDisable with activation, Start once
// before the first Update, Update/LateUpdate each frame while enabled).
class Component {
public:
    Component() = default;
    virtual ~Component();

    virtual const char* TypeName() const = 0;
    // A copy for Instantiate; references are re-pointed afterwards.
    virtual std::unique_ptr<Component> Clone() const = 0;
    // Re-points references to objects of a copied tree at their copies.
    virtual void RemapReferences(const CloneMap&) {}
    virtual void Describe(DumpFields&) const {}

    GameObject& gameObject() const { return *m_owner; }
    Transform& transform() const;
    bool HasOwner() const { return m_owner != nullptr; }

    bool enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // Runs the routine's first step now and the rest from the scheduler; it
    // stops when this component is destroyed or its object deactivated.
    RoutineHandle StartRoutine(Routine routine);
    void StopAllRoutines();

    Liveness Life() const { return m_life; }

protected:
    Component(const Component& other);
    Component& operator=(const Component&) = delete;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDestroy() {}

private:
    friend class GameObject;
    friend class Engine;

    GameObject* m_owner = nullptr;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_enableCalled = false;
    bool m_started = false;
    bool m_destroyed = false;
    Liveness m_life = Liveness::Make();
};

// Gives a component its copy for Instantiate through its copy constructor.
// `Base` lets a family share an abstract base (Graphic, Selectable).
template <class Derived, class Base = Component>
class ComponentOf : public Base {
public:
    std::unique_ptr<Component> Clone() const override
    {
        if constexpr (std::is_copy_constructible_v<Derived>) {
            return std::make_unique<Derived>(static_cast<const Derived&>(*this));
        } else {
            assert(false && "this component owns resources and cannot be part of a template; build it in code instead");
            return nullptr;
        }
    }

protected:
    ComponentOf() = default;
    ComponentOf(const ComponentOf&) = default;
};

// Maps the objects and components of a template to their copies.
class CloneMap {
public:
    void Add(const GameObject* original, GameObject* copy) { m_objects[original] = copy; }
    void Add(const Component* original, Component* copy) { m_components[original] = copy; }

    template <class T>
    void Remap(T*& pointer) const
    {
        if (!pointer)
            return;
        if constexpr (std::is_base_of_v<Component, T>) {
            auto it = m_components.find(static_cast<const Component*>(pointer));
            if (it != m_components.end())
                pointer = static_cast<T*>(it->second);
        } else {
            static_assert(std::is_same_v<std::remove_const_t<T>, GameObject>, "Remap takes GameObject or Component pointers");
            auto it = m_objects.find(pointer);
            if (it != m_objects.end())
                pointer = it->second;
        }
    }
    template <class T>
    void Remap(std::vector<T*>& pointers) const
    {
        for (auto& p : pointers)
            Remap(p);
    }

private:
    std::unordered_map<const GameObject*, GameObject*> m_objects;
    std::unordered_map<const Component*, Component*> m_components;
};
