/*
 * Derives world position and scale from the local values by walking up the parents, with no
 * rotation involved. The hierarchy itself is held by GameObject, and the parent, child and sibling
 * calls pass through to it.
 */
#include "platform/core/Transform.h"

#include "platform/core/GameObject.h"

namespace {
// A world object placed under an interface object (a screen's 3D quad under
// its panel) keeps plain world coordinates: the interface's pixel space does
// not carry over into the world.
Transform* WorldParent(const Transform& t)
{
    Transform* p = t.parent();
    return p && !p->IsRectTransform() ? p : nullptr;
}
}

Vector3 Transform::position() const
{
    Transform* p = WorldParent(*this);
    if (!p)
        return localPosition;
    // Recurses up to the topmost world parent. With a parent at x = 10 and scale 2, a local x of 3
    // gives 16.
    return p->position() + Vector3::Scale(p->lossyScale(), localPosition);
}

void Transform::SetPosition(Vector3 world)
{
    Transform* p = WorldParent(*this);
    if (!p) {
        localPosition = world;
        return;
    }
    Vector3 s = p->lossyScale();
    Vector3 d = world - p->position();
    // The inverse of position(): with that same parent, world x = 16 gives (16 - 10) / 2 = 3. An
    // axis with zero scale cannot be inverted, so its local value becomes 0 instead of dividing by
    // zero.
    localPosition = {s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0, s.z != 0 ? d.z / s.z : 0};
}

Vector3 Transform::lossyScale() const
{
    Transform* p = WorldParent(*this);
    // Scales multiply axis by axis up the chain, which stops at an interface parent.
    return p ? Vector3::Scale(p->lossyScale(), localScale) : localScale;
}

// Returns an interface parent too, unlike WorldParent, which the position and scale calculations
// use.
Transform* Transform::parent() const
{
    GameObject* p = gameObject().parent();
    return p ? &p->transform() : nullptr;
}

void Transform::SetParent(Transform* newParent) { gameObject().SetParent(newParent ? &newParent->gameObject() : nullptr); }

int Transform::ChildCount() const { return static_cast<int>(gameObject().ChildCount()); }

Transform& Transform::GetChild(int index) const { return gameObject().GetChild(static_cast<size_t>(index)).transform(); }

int Transform::GetSiblingIndex() const { return gameObject().GetSiblingIndex(); }

void Transform::SetSiblingIndex(int index) { gameObject().SetSiblingIndex(index); }

void Transform::SetAsFirstSibling() { gameObject().SetSiblingIndex(0); }

Transform* Transform::Find(std::string_view name) const
{
    GameObject* child = gameObject().FindChild(name);
    return child ? &child->transform() : nullptr;
}
