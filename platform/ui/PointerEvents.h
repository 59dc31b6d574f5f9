#pragma once

#include "platform/core/Math.h"

class GameObject;

// What a UI handler learns about a pointer event. Positions are screen
// pixels, origin bottom-left.
struct PointerEventData {
    Vector2 position {};
    Vector2 pressPosition {};
    Vector2 delta {};
    GameObject* pointerPress = nullptr;
    bool dragging = false;
};

// Interfaces a component implements to receive pointer events from the
// event system; it finds them on the hit object or its nearest ancestor.
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& data) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& data) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& data) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& data) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(const PointerEventData& data) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(const PointerEventData& data) = 0;
};
