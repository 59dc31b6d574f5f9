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
    return Vector2 {static_cast<float>(x), static_cast<float>(m_frameHeight - y)};
}

void PointerTracker::Down(const Sample& sample)
{
    if (m_primary)
        return;
    std::optional<Vector2> at = ToFrame(sample, false);
    if (!at)
        return;
    m_primary = sample.id;
    m_last = *at;
    m_input.QueuePointerDown(*at);
}

void PointerTracker::Move(const Sample& sample)
{
    if (m_primary != sample.id)
        return;
    if (std::optional<Vector2> at = ToFrame(sample, true)) {
        m_last = *at;
        m_input.QueuePointerMove(*at);
    }
}

void PointerTracker::Up(const Sample& sample)
{
    if (m_primary != sample.id)
        return;
    if (std::optional<Vector2> at = ToFrame(sample, true))
        m_last = *at;
    m_primary.reset();
    m_input.QueuePointerUp(m_last);
}

void PointerTracker::Cancel(int id)
{
    if (m_primary != id)
        return;
    m_primary.reset();
    m_input.QueuePointerUp(m_last);
}

void PointerTracker::ReleaseAll()
{
    if (m_primary)
        Cancel(*m_primary);
}
