/*
 * Turns raw pointer, finger and wheel events into per-frame state in two stages. The Queue methods
 * filter events by who holds each pointer at that moment and append the accepted ones to one
 * queue; BeginFrame replays that queue into the pointer states, stopping where an event has to
 * wait for the next frame. The owners therefore follow the newest queued event and can be ahead of
 * the states that the Input functions read.
 */
#include "platform/core/Input.h"

#include "platform/core/Engine.h"

void InputState::QueuePointerDown(Vector2 position, PointerId pointer)
{
    Owner& owner = m_owners[Index(pointer)];
    if (owner.held)
        return;
    owner = {true, std::nullopt};
    m_queue.push_back({Kind::Down, pointer, position});
}

void InputState::QueuePointerMove(Vector2 position, PointerId pointer)
{
    // Moves of a pointer nobody holds are accepted, so the position also follows a mouse with no
    // button down.
    const Owner& owner = m_owners[Index(pointer)];
    if (owner.held && owner.finger)
        return;
    m_queue.push_back({Kind::Move, pointer, position});
}

void InputState::QueuePointerUp(Vector2 position, PointerId pointer)
{
    Owner& owner = m_owners[Index(pointer)];
    // A release without a press (the press happened outside the window, or
    // belongs to a finger): nothing to report.
    if (!owner.held || owner.finger)
        return;
    // Freed as soon as the release is queued, so another press can queue before the next frame.
    // Down, up, down, up between two frames plays out over four frames, one event in each.
    owner = {};
    m_queue.push_back({Kind::Up, pointer, position});
}

std::optional<PointerId> InputState::PointerOfFinger(int64_t finger) const
{
    for (PointerId pointer : {PointerId::Primary, PointerId::Second}) {
        const Owner& owner = m_owners[Index(pointer)];
        // An empty `finger` equals no id, not even 0, so a pointer held by the mouse never
        // matches.
        if (owner.held && owner.finger == finger)
            return pointer;
    }
    return std::nullopt;
}

void InputState::QueueFingerDown(int64_t finger, Vector2 position)
{
    if (PointerOfFinger(finger))
        return;
    // Takes the first free pointer, so a finger becomes Second while the mouse holds Primary. A
    // finger that finds both taken gets no owner entry, and its later moves and release are
    // dropped too.
    for (PointerId pointer : {PointerId::Primary, PointerId::Second}) {
        Owner& owner = m_owners[Index(pointer)];
        if (owner.held)
            continue;
        owner = {true, finger};
        m_queue.push_back({Kind::Down, pointer, position});
        return;
    }
}

void InputState::QueueFingerMove(int64_t finger, Vector2 position)
{
    if (auto pointer = PointerOfFinger(finger))
        m_queue.push_back({Kind::Move, *pointer, position});
}

void InputState::QueueFingerUp(int64_t finger, Vector2 position)
{
    auto pointer = PointerOfFinger(finger);
    if (!pointer)
        return;
    m_owners[Index(*pointer)] = {};
    m_queue.push_back({Kind::Up, *pointer, position});
}

void InputState::QueueWheel(Vector2 position, float notches)
{
    // A single NaN would turn the whole frame's sum into NaN. Primary only fills the field;
    // BeginFrame handles wheel events without reading the pointer.
    if (notches != 0 && std::isfinite(notches))
        m_queue.push_back({Kind::Wheel, PointerId::Primary, position, notches});
}

void InputState::BeginFrame()
{
    std::array<Vector2, kPointers> before {};
    for (size_t i = 0; i < kPointers; ++i) {
        before[i] = m_pointers[i].position;
        m_pointers[i].wentDown = false;
        m_pointers[i].wentUp = false;
    }
    m_wheelNotches = 0;
    // In order; the first event that would give a pointer a second press or
    // release this frame waits, with everything after it, for the next. So
    // does a release right after a held pointer moved this frame: the frame
    // sees the move with the pointer still down, so a fast stroke's last
    // stretch is painted instead of lost with the release.
    std::array<bool, kPointers> movedWhileHeld {};
    while (!m_queue.empty()) {
        const Pending e = m_queue.front();
        if (e.kind == Kind::Wheel) {
            // Turns add up within a frame: +1 and then -1 give 0, with the position of the second.
            m_wheelNotches += e.notches;
            m_wheelPosition = e.position;
            m_queue.pop_front();
            continue;
        }
        PointerState& p = m_pointers[Index(e.pointer)];
        if (e.kind == Kind::Down) {
            if (p.wentDown || p.wentUp || p.held)
                break;
            p.wentDown = true;
            p.held = true;
        } else if (e.kind == Kind::Up) {
            if (!p.held && !p.wentDown) {
                m_queue.pop_front();
                continue;
            }
            // Example: a pointer held at x = 10 has a move to 50 and a release at 60 queued. This
            // frame applies the move, with delta 40 and the pointer still held; the next reports
            // the release with delta 10.
            if (p.wentDown || p.wentUp || movedWhileHeld[Index(e.pointer)])
                break;
            p.wentUp = true;
            p.held = false;
        } else if (e.kind == Kind::Move && p.held && !(p.position == e.position)) {
            movedWhileHeld[Index(e.pointer)] = true;
        }
        p.position = e.position;
        m_queue.pop_front();
    }
    // Net movement over all events applied: from x = 10 to 50 and back to 30 gives 20.
    for (size_t i = 0; i < kPointers; ++i)
        m_pointers[i].delta = m_pointers[i].position - before[i];
}

namespace Input {
// Buttons other than 0 report false here.
bool GetMouseButtonDown(int button) { return button == 0 && Engine::Current().input().PointerWentDown(); }
bool GetMouseButton(int button) { return button == 0 && Engine::Current().input().PointerHeld(); }
bool GetMouseButtonUp(int button) { return button == 0 && Engine::Current().input().PointerWentUp(); }
Vector3 mousePosition()
{
    Vector2 p = Engine::Current().input().PointerPosition();
    return {p.x, p.y, 0};
}
const PointerState& GetPointer(PointerId pointer) { return Engine::Current().input().Pointer(pointer); }
float mouseWheelNotches() { return Engine::Current().input().WheelNotches(); }
Vector2 mouseWheelPosition() { return Engine::Current().input().WheelPosition(); }
}
