#pragma once

#include "platform/core/Math.h"

#include <vector>

class Random;

// The offsets of one shake, drawn once up front so the motion does not depend
// on the frame rate and a seeded source repeats it exactly.
//
// The path starts at zero and visits evenly spaced waypoints, one per
// 1 / vibrato seconds (at least two). Each waypoint points roughly away from
// the previous one: its angle turns by 180 degrees plus or minus up to
// `randomness` degrees. Offsets are scaled per axis by `strength` and, with
// fade-out, by a factor falling to zero. The last waypoint is exactly zero, so
// the shake ends where it started.
class ShakePath {
public:
    ShakePath() = default;
    // randomness is in degrees, 0..180. A duration that is not positive gives
    // a path that stays at zero.
    ShakePath(float duration, Vector3 strength, int vibrato, float randomness, bool fadeOut, Random& random);

    // Offset from the start value after `elapsed` seconds; exactly zero at and
    // before 0 and at and after the duration.
    [[nodiscard]] Vector3 OffsetAt(float elapsed) const;

    float Duration() const { return m_duration; }

private:
    float m_duration = 0;
    float m_step = 0;
    std::vector<Vector3> m_waypoints;
};
