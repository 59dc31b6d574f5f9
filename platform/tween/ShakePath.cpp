/*
 * Turns a shake into a fixed list of offsets and later reads between them. The constructor checks
 * its inputs and makes the random draws; OffsetAt only interpolates, so it can be asked for any
 * time in any order. A rejected duration or strength leaves the list empty and the duration zero,
 * and OffsetAt then answers zero.
 */
#include "platform/tween/ShakePath.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// A shake longer than anyone would watch still gets a bounded path.
constexpr int MaxWaypoints = 10000;

float DegreesToRadians(float degrees) { return degrees * Mathf::PI / 180.0f; }

float SanitizeRandomness(float randomness)
{
    // NaN fails both range comparisons below, so without its own test it would pass through into
    // the angles.
    if (std::isnan(randomness)) {
        Debug::Log("ShakePath: randomness is not a number, using 0 degrees");
        return 0.0f;
    }
    if (randomness < 0.0f || randomness > 180.0f) {
        Debug::Log("ShakePath: randomness " + std::to_string(randomness) + " is outside 0..180 degrees, clamping");
        return std::clamp(randomness, 0.0f, 180.0f);
    }
    return randomness;
}

int WaypointCount(float duration, int vibrato)
{
    if (vibrato < 0) {
        Debug::Log("ShakePath: vibrato " + std::to_string(vibrato) + " is negative, using the minimum of two waypoints");
        return 2;
    }
    double count = std::round(static_cast<double>(vibrato) * static_cast<double>(duration));
    if (count > MaxWaypoints) {
        Debug::Log("ShakePath: " + std::to_string(static_cast<long long>(count)) + " waypoints is too many, capping at " + std::to_string(MaxWaypoints));
        return MaxWaypoints;
    }
    // Two is the least that leaves one real offset before the closing zero: 0.5 seconds at vibrato
    // 10 gives 5 waypoints, while 0.1 seconds gives 1 and is raised to 2.
    return std::max(2, static_cast<int>(count));
}

bool IsFinite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}

ShakePath::ShakePath(float duration, Vector3 strength, int vibrato, float randomness, bool fadeOut, Random& random)
{
    if (!(duration > 0.0f) || !std::isfinite(duration)) {
        Debug::Log("ShakePath: duration " + std::to_string(duration) + " is not a positive number, the shake stays still");
        return;
    }
    if (!IsFinite(strength)) {
        Debug::Log("ShakePath: strength is not finite, the shake stays still");
        return;
    }
    randomness = SanitizeRandomness(randomness);
    int count = WaypointCount(duration, vibrato);

    m_duration = duration;
    m_step = duration / static_cast<float>(count);
    m_waypoints.reserve(static_cast<size_t>(count));

    // x and y follow one angle so the shake swings back and forth across the
    // plane; z swings on an angle of its own, so a uniform scale shake does not
    // simply mirror x or y in depth.
    float planeAngle = random.Range(0.0f, 360.0f);
    float depthAngle = random.Range(0.0f, 360.0f);
    for (int i = 0; i < count - 1; ++i) {
        if (i > 0) {
            planeAngle += 180.0f + random.Range(-randomness, randomness);
            depthAngle += 180.0f + random.Range(-randomness, randomness);
        }
        // With 5 waypoints the four drawn here fade by 1, 0.75, 0.5 and 0.25; the fifth is the
        // zero added after the loop.
        float fade = fadeOut ? static_cast<float>(count - 1 - i) / static_cast<float>(count - 1) : 1.0f;
        Vector3 direction {
            std::cos(DegreesToRadians(planeAngle)),
            std::sin(DegreesToRadians(planeAngle)),
            std::sin(DegreesToRadians(depthAngle)),
        };
        m_waypoints.push_back(Vector3::Scale(direction, strength) * fade);
    }
    m_waypoints.push_back(Vector3 {});
}

Vector3 ShakePath::OffsetAt(float elapsed) const
{
    if (m_waypoints.empty() || !(elapsed > 0.0f) || elapsed >= m_duration)
        return {};

    float position = elapsed / m_step;
    // The waypoint at an index is where that step ends. With steps of 0.1, 0.25 seconds is
    // position 2.5, halfway from waypoint 1 to waypoint 2. Just before the end the division can
    // round up to the waypoint count, so both index and fraction are capped.
    size_t index = std::min(static_cast<size_t>(position), m_waypoints.size() - 1);
    float fraction = std::min(position - static_cast<float>(index), 1.0f);
    Vector3 from = index == 0 ? Vector3 {} : m_waypoints[index - 1];
    Vector3 to = m_waypoints[index];
    return from + (to - from) * fraction;
}
