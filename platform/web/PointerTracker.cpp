/*
 * Follows each held pointer from press to release and queues it as a finger on the InputState.
 * Down adds an entry to the held list, Move updates its last position, and both Up and Cancel end
 * it through the same path, so each queued press gets at most one release.
 */
#include "platform/web/PointerTracker.h"

#include "platform/core/Input.h"

#include <algorithm>
#include <cmath>

PointerTracker::PointerTracker(InputState& input, int frameWidth, int frameHeight)
    : m_input(input)
    , m_frameWidth(frameWidth)
    , m_frameHeight(frameHeight)
{
}

std::optional<Vector2> PointerTracker::ToFrame(const Sample& sample, bool clampToFrame) const
{
    // Written as !(size > 0) so that a NaN size is refused too.
    if (!(sample.canvasWidth > 0) || !(sample.canvasHeight > 0) || !std::isfinite(sample.x) || !std::isfinite(sample.y))
        return std::nullopt;
    double x = sample.x * m_frameWidth / sample.canvasWidth;
    double y = sample.y * m_frameHeight / sample.canvasHeight;
    if (clampToFrame) {
        x = std::clamp(x, 0.0, static_cast<double>(m_frameWidth));
        y = std::clamp(y, 0.0, static_cast<double>(m_frameHeight));
    } else if (x < 0 || y < 0 || x > m_frameWidth || y > m_frameHeight) {
        return std::nullopt;
    }
    // Flips y, as CSS counts down from the top: y 100 on a 480 high canvas is 200 in a 960 high
    // frame, and becomes 760.
    return Vector2 {static_cast<float>(x), static_cast<float>(m_frameHeight - y)};
}

PointerTracker::Held* PointerTracker::Find(int id)
{
    for (Held& h : m_held) {
        if (h.id == id)
            return &h;
    }
    return nullptr;
}

void PointerTracker::Down(const Sample& sample)
{
    // A second press with an id already held would leave two entries for one finger.
    if (Find(sample.id))
        return;
    std::optional<Vector2> at = ToFrame(sample, false);
    if (!at)
        return;
    m_held.push_back({sample.id, *at});
    m_input.QueueFingerDown(sample.id, *at);
}

void PointerTracker::Move(const Sample& sample)
{
    Held* held = Find(sample.id);
    if (!held)
        return;
    if (std::optional<Vector2> at = ToFrame(sample, true)) {
        held->last = *at;
        m_input.QueueFingerMove(sample.id, *at);
    }
}

void PointerTracker::Up(const Sample& sample)
{
    Held* held = Find(sample.id);
    if (!held)
        return;
    // Without a usable position the release falls back to the last one seen.
    if (std::optional<Vector2> at = ToFrame(sample, true))
        held->last = *at;
    Cancel(sample.id);
}

void PointerTracker::Cancel(int id)
{
    Held* held = Find(id);
    if (!held)
        return;
    // Copied first, because erase invalidates `held`.
    const Vector2 last = held->last;
    m_held.erase(m_held.begin() + (held - m_held.data()));
    m_input.QueueFingerUp(id, last);
}

void PointerTracker::ReleaseAll()
{
    // Cancel removes the entry it is given, so the list shrinks on each pass and the loop ends.
    while (!m_held.empty())
        Cancel(m_held.front().id);
}
