#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

// Position and scale of an object relative to its parent. World objects use
// world units; UI objects use a RectTransform (platform/ui) on top of this.
// The game never rotates anything, so there is no rotation.
class Transform : public ComponentOf<Transform> {
public:
    const char* TypeName() const override { return "Transform"; }

    Vector3 localPosition {};
    Vector3 localScale = Vector3::One();

    // World position; for UI objects, the screen pixel of the pivot.
    virtual Vector3 position() const;
    virtual void SetPosition(Vector3 world);
    Vector3 lossyScale() const;

    // Hierarchy, as seen through the transform.
    Transform* parent() const;
    void SetParent(Transform* parent);
    int ChildCount() const;
    Transform& GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling();
    // Direct child by name, active or not.
    Transform* Find(std::string_view name) const;

    virtual bool IsRectTransform() const { return false; }
};
