/*
 * Gives free-function access to the current engine's clock. The frame values are read from its
 * TimeState, while the wall clock can also be asked for without an engine.
 */
#include "platform/core/Time.h"

#include "platform/core/Engine.h"

#include <chrono>

namespace Time {
float deltaTime() { return Engine::Current().time().deltaTime; }
double time() { return Engine::Current().time().time; }
int64_t frameCount() { return Engine::Current().time().frameCount; }
double realtimeSinceStartup() { return Engine::Current().time().realtimeSinceStartup; }

double WallClockSeconds()
{
    // Services ask for the time before the engine exists, too.
    Engine* engine = Engine::CurrentOrNull();
    // Falls back to the system clock when there is no engine or its wallClock function is empty.
    return engine && engine->time().wallClock ? engine->time().wallClock() : SystemWallClock();
}

double SystemWallClock()
{
    using namespace std::chrono;
    // A duration of double keeps the fraction of a second.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}
}
