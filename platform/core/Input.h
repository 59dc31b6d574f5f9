#pragma once

#include "platform/core/Math.h"

#include <deque>

// The primary pointer: the main mouse button or the first touch. Pointer
// coordinates are screen pixels with the origin at the bottom-left corner.
// Events queue up between frames and are applied at the start of a frame,
// at most one press and one release per frame, so that a press and its
// release never fall into the same frame and every handler sees both.
class InputState {
public:
    void QueuePointerDown(Vector2 position);
    void QueuePointerMove(Vector2 position);
    void QueuePointerUp(Vector2 position);
    void BeginFrame();

    bool PointerWentDown() const { return m_wentDown; }
    bool PointerHeld() const { return m_held; }
    bool PointerWentUp() const { return m_wentUp; }
    Vector2 PointerPosition() const { return m_position; }
    // Moved since the previous frame.
    Vector2 PointerDelta() const { return m_delta; }

private:
    enum class Kind { Down, Move, Up };
    struct Pending {
        Kind kind;
        Vector2 position;
    };
    std::deque<Pending> m_queue;
    bool m_wentDown = false;
    bool m_held = false;
    bool m_wentUp = false;
    Vector2 m_position {};
    Vector2 m_delta {};
};

// Game-code view of the pointer of the current engine. Only button 0 (the
// primary pointer) exists.
namespace Input {
bool GetMouseButtonDown(int button);
bool GetMouseButton(int button);
bool GetMouseButtonUp(int button);
Vector3 mousePosition();
}
