/*
 * Keeps the scene's ownership tree: a parent holds its children through unique_ptrs, and moving an
 * object takes that pointer out of one list and puts it into another. Whether an object is active
 * is worked out by walking up its parents, so the methods that can change this compare the answer
 * before and after and notify the engine only if it flipped. The walker count raised by
 * ForEachChild is checked before a child is taken out of a list or reordered.
 */
#include "platform/core/GameObject.h"

#include "platform/core/Engine.h"

#include <algorithm>

GameObject::GameObject(std::string objectName, std::unique_ptr<Transform> transform, Engine* engine)
    : name(std::move(objectName))
    , m_engine(engine)
{
    if (!transform)
        transform = std::make_unique<Transform>();
    m_transform = transform.get();
    transform->m_owner = this;
    // Added directly rather than through Attach, so the engine gets no NotifyComponentAdded for
    // the transform.
    m_components.push_back(std::move(transform));
}

GameObject::~GameObject()
{
    m_life.Kill();
    // Children go first so that nothing outlives the object it hangs from.
    m_children.clear();
    // The transform dies here with the other components, so m_transform stays valid while the
    // children are destroyed.
    m_components.clear();
}

bool GameObject::activeInHierarchy() const
{
    for (const GameObject* o = this; o; o = o->m_parent) {
        if (!o->m_activeSelf)
            return false;
    }
    return true;
}

void GameObject::SetActive(bool active)
{
    if (m_activeSelf == active)
        return;
    // Under an inactive parent both answers are false: only the flag changes, and the engine hears
    // nothing until an ancestor is activated.
    bool wasActive = activeInHierarchy();
    m_activeSelf = active;
    bool isActive = activeInHierarchy();
    if (wasActive == isActive || !m_engine->IsStarted())
        return;
    if (isActive)
        m_engine->NotifyActivated(*this);
    else
        m_engine->NotifyDeactivated(*this);
}

GameObject* GameObject::parent() const
{
    if (!m_parent || !m_parent->m_parent)
        return nullptr; // the scene root and the template root are not parents
    return m_parent;
}

int GameObject::GetSiblingIndex() const
{
    if (!m_parent)
        return 0;
    auto& siblings = m_parent->m_children;
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this)
            return static_cast<int>(i);
    }
    return 0;
}

void GameObject::SetSiblingIndex(int index)
{
    if (!m_parent)
        return;
    if (!VERIFY(m_parent->m_walkers == 0, "reordering children while they are walked; defer it to a routine"))
        return;
    auto& siblings = m_parent->m_children;
    int from = GetSiblingIndex();
    int to = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
    if (from == to)
        return;
    auto self = std::move(siblings[static_cast<size_t>(from)]);
    siblings.erase(siblings.begin() + from);
    // `to` counts positions after the removal, so it is the final index: moving A to 2 in [A, B,
    // C] leaves [B, C], then gives [B, C, A].
    siblings.insert(siblings.begin() + to, std::move(self));
}

// Hands ownership to the caller, who must keep the pointer or the object dies with it. Returns
// null when refused, with the tree unchanged.
std::unique_ptr<GameObject> GameObject::DetachFromParent()
{
    if (!VERIFY(m_parent, "only attached objects can be detached")
        || !VERIFY(m_parent->m_walkers == 0, "removing a child from a list while it is walked"))
        return nullptr;
    auto& siblings = m_parent->m_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& c) { return c.get() == this; });
    if (!VERIFY(it != siblings.end(), "an object missing from its parent's children"))
        return nullptr;
    // Taken out before the erase, which would otherwise destroy this object inside its own method.
    std::unique_ptr<GameObject> self = std::move(*it);
    siblings.erase(it);
    m_parent = nullptr;
    return self;
}

void GameObject::AdoptChild(std::unique_ptr<GameObject> child, size_t index)
{
    child->m_parent = this;
    index = std::min(index, m_children.size());
    // A walk of this list survives children added at its end only.
    if (!VERIFY(m_walkers == 0 || index == m_children.size(), "inserting a child into a list while it is walked; it is added at the end"))
        index = m_children.size();
    m_children.insert(m_children.begin() + static_cast<long>(index), std::move(child));
}

void GameObject::SetParent(GameObject* newParent)
{
    GameObject* target = newParent ? newParent : &m_engine->SceneRoot();
    if (target == m_parent)
        return;
    // Starts at the target itself, so an object cannot be put under itself either. A cycle would
    // make the upward walk in activeInHierarchy endless.
    for (GameObject* p = target; p; p = p->m_parent) {
        if (!VERIFY(p != this, "an object cannot become its own descendant"))
            return;
    }
    if (!VERIFY(!m_parent || m_parent->m_walkers == 0, "moving a child out of a list while it is walked"))
        return;
    bool wasActive = activeInHierarchy();
    auto self = DetachFromParent();
    // Adding at the end is the one insertion allowed while the target's children are being walked.
    target->AdoptChild(std::move(self), target->m_children.size());
    bool isActive = activeInHierarchy();
    if (wasActive != isActive && m_engine->IsStarted()) {
        if (isActive)
            m_engine->NotifyActivated(*this);
        else
            m_engine->NotifyDeactivated(*this);
    }
}

// Looks at direct children only, inactive ones included; among equal names the first in sibling
// order wins.
GameObject* GameObject::FindChild(std::string_view childName) const
{
    for (auto& c : m_children) {
        if (c->name == childName)
            return c.get();
    }
    return nullptr;
}

std::string GameObject::Path() const
{
    std::string path = name;
    for (GameObject* p = parent(); p; p = p->parent())
        path = p->name + "/" + path;
    return path;
}

void GameObject::Attach(std::unique_ptr<Component> component)
{
    component->m_owner = this;
    Component& ref = *component;
    m_components.push_back(std::move(component));
    // Comes last, so the engine sees a component that already has its owner and its place in the
    // list.
    m_engine->NotifyComponentAdded(ref);
}
