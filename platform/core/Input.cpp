#include "platform/core/Input.h"

#include "platform/core/Engine.h"

void InputState::QueuePointerDown(Vector2 position) { m_queue.push_back({Kind::Down, position}); }
void InputState::QueuePointerMove(Vector2 position) { m_queue.push_back({Kind::Move, position}); }
void InputState::QueuePointerUp(Vector2 position) { m_queue.push_back({Kind::Up, position}); }

void InputState::BeginFrame()
{
    Vector2 before = m_position;
    m_wentDown = false;
    m_wentUp = false;
    while (!m_queue.empty()) {
        Pending e = m_queue.front();
        if (e.kind == Kind::Down) {
            if (m_wentDown || m_wentUp || m_held)
                break;
            m_wentDown = true;
            m_held = true;
        } else if (e.kind == Kind::Up) {
            if (m_wentDown || m_wentUp || !m_held) {
                if (!m_held && !m_wentDown) {
                    // A release without a press (the press happened outside
                    // the window): nothing to report.
                    m_queue.pop_front();
                    continue;
                }
                break;
            }
            m_wentUp = true;
            m_held = false;
        }
        m_position = e.position;
        m_queue.pop_front();
    }
    m_delta = m_position - before;
}

namespace Input {
bool GetMouseButtonDown(int button) { return button == 0 && Engine::Current().input().PointerWentDown(); }
bool GetMouseButton(int button) { return button == 0 && Engine::Current().input().PointerHeld(); }
bool GetMouseButtonUp(int button) { return button == 0 && Engine::Current().input().PointerWentUp(); }
Vector3 mousePosition()
{
    Vector2 p = Engine::Current().input().PointerPosition();
    return {p.x, p.y, 0};
}
}
