#pragma once

#include <cstdint>
#include <functional>

// The engine clock. Game time advances by the frame step (fixed in headless
// runs and tests, measured otherwise); the wall clock is separate and can be
// replaced so that tests control "now".
struct TimeState {
    float deltaTime = 0;
    double time = 0;
    int64_t frameCount = 0;
    double realtimeSinceStartup = 0;
    // Seconds since the Unix epoch.
    std::function<double()> wallClock;
};

namespace Time {
float deltaTime();
double time();
int64_t frameCount();
double realtimeSinceStartup();
double WallClockSeconds();
// The system clock, the default wall clock.
double SystemWallClock();
}
