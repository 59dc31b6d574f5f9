#pragma once

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

#include <string>

class GameObject;
class GridLayoutGroup;
class RectTransform;
class ScrollRect;

// A vertical list rebuilt from a template each time it is enabled: it holds
// noOfItems copies of `item`, named "1", "2", ... in order, laid out by the
// grid layout on the list's content object, and sizes the content to fit
// them. AddNewElement appends one more and glides the list to its bottom.
// Appended items live until the next enabling.
class DynamicScrollView : public ComponentOf<DynamicScrollView> {
public:
    const char* TypeName() const override { return "DynamicScrollView"; }

    // Set in the scene.
    int noOfItems = 0;
    const GameObject* item = nullptr;
    // On the content object, which is the parent of the items; its cell
    // height and vertical spacing size the content.
    GridLayoutGroup* gridLayout = nullptr;
    // The scroll view's content, resized to fit the items.
    RectTransform* content = nullptr;
    // Its vertical normalised position (0 bottom, 1 top) is what the glide
    // animates.
    ScrollRect* scrollRect = nullptr;

    // Width of the content, in canvas units.
    static constexpr float kContentWidth = 400;
    // Seconds the glide to the bottom takes.
    static constexpr float kGlideSeconds = 0.2f;

    void InitializeList();
    void ClearOldElement();
    void SetContentHeight();
    void InitializeNewItem(const std::string& name);
    // Can be bound to a control.
    void AddNewElement();
    // Moves the vertical normalised position from `from` to `target` over
    // `time` seconds of frames, landing exactly on `target`.
    Routine MoveTowardsTarget(float time, float from, float target);

    void RemapReferences(const CloneMap& map) override;
    void Describe(DumpFields& out) const override;

protected:
    void OnEnable() override { InitializeList(); }

private:
    GameObject* ItemParent() const;
    // Children of the item parent that are not being destroyed.
    int ItemCount() const;
    bool HasList(const char* operation) const;

    mutable bool m_warned = false;
};
