#pragma once

#include "platform/core/Math.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

// The pointers the game tells apart. Primary is the main mouse button or the
// first finger on the screen (what buttons, scroll views and strokes follow);
// Second is the next finger to touch while another is down; Pan is the right
// or middle mouse button.
enum class PointerId { Primary, Second, Pan };

struct PointerState {
    bool wentDown = false;
    bool held = false;
    bool wentUp = false;
    Vector2 position {};
    // Moved since the previous frame.
    Vector2 delta {};
};

// Pointer coordinates are screen pixels with the origin at the bottom-left
// corner. Events queue up between frames and are applied at the start of a
// frame in the order they came, at most one press and one release of each
// pointer per frame, so that a press and its release never fall into the
// same frame and every handler sees both. A pointer takes one source at a
// time: a press of a pointer that is down already, or a release or move of
// one that another source holds, is dropped.
class InputState {
public:
    void QueuePointerDown(Vector2 position, PointerId pointer = PointerId::Primary);
    void QueuePointerMove(Vector2 position, PointerId pointer = PointerId::Primary);
    void QueuePointerUp(Vector2 position, PointerId pointer = PointerId::Primary);
    // Fingers of a touch screen, by the id the screen gives each: the first
    // to touch while no pointer is down becomes the primary pointer, the next
    // the second; more fingers are ignored until one of those lifts.
    void QueueFingerDown(int64_t finger, Vector2 position);
    void QueueFingerMove(int64_t finger, Vector2 position);
    void QueueFingerUp(int64_t finger, Vector2 position);
    // Mouse wheel notches at a position; positive turns away from the user.
    void QueueWheel(Vector2 position, float notches);
    void BeginFrame();

    const PointerState& Pointer(PointerId pointer) const { return m_pointers[Index(pointer)]; }
    bool PointerWentDown() const { return Pointer(PointerId::Primary).wentDown; }
    bool PointerHeld() const { return Pointer(PointerId::Primary).held; }
    bool PointerWentUp() const { return Pointer(PointerId::Primary).wentUp; }
    Vector2 PointerPosition() const { return Pointer(PointerId::Primary).position; }
    // The wheel this frame: notches turned since the previous frame, and
    // where the last of them was turned.
    float WheelNotches() const { return m_wheelNotches; }
    Vector2 WheelPosition() const { return m_wheelPosition; }

private:
    static constexpr size_t kPointers = 3;
    static size_t Index(PointerId pointer) { return static_cast<size_t>(pointer); }

    enum class Kind { Down, Move, Up, Wheel };
    struct Pending {
        Kind kind;
        PointerId pointer;
        Vector2 position;
        float notches = 0;
    };
    // Who holds each pointer as events are queued, so sources never mix.
    struct Owner {
        bool held = false;
        std::optional<int64_t> finger; // none: the mouse or a script
    };
    std::optional<PointerId> PointerOfFinger(int64_t finger) const;

    std::deque<Pending> m_queue;
    std::array<Owner, kPointers> m_owners {};
    std::array<PointerState, kPointers> m_pointers {};
    float m_wheelNotches = 0;
    Vector2 m_wheelPosition {};
};

// Game-code view of the pointers of the current engine. Button 0 is the
// primary pointer; the others are read through GetPointer.
namespace Input {
bool GetMouseButtonDown(int button);
bool GetMouseButton(int button);
bool GetMouseButtonUp(int button);
Vector3 mousePosition();
const PointerState& GetPointer(PointerId pointer);
float mouseWheelNotches();
Vector2 mouseWheelPosition();
}
