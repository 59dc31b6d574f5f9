/*
 * Carries particles from birth to removal. Each frame Step ages, moves and removes the live ones,
 * then walks the emission cycle in spans: EmitOver turns a span into particles by the rate and
 * hands the same span to FireBursts. Both go through Emit, which checks the settings and the cap
 * before EmitOne appends. All share m_state, where `emitting` means the cycle is running and
 * `playing` normally lasts on until the last particle dies.
 */
#include "platform/graphics/ParticleSystem.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

namespace {

// Shared by all systems; exchange returns the old value, so a bad setting is logged once rather
// than every frame.
std::atomic<bool> g_reportedBadSettings { false };
std::atomic<bool> g_reportedBadDuration { false };

constexpr float kGravity = 9.81f;     // world units per second squared
constexpr float kMinDuration = 0.05f; // shorter cycles would fire their bursts many times a frame
constexpr float kDegrees = Mathf::PI / 180.0f;

bool IsFinite(float v) { return std::isfinite(v); }
bool IsFinite(const ParticleRange& r) { return std::isfinite(r.min) && std::isfinite(r.max); }
bool IsFinite(const Color& c) { return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a); }

Vector3 Direction(float radians) { return {std::cos(radians), std::sin(radians), 0}; }

}

float ParticleRange::Pick(Random& random) const { return random.Range(min, max); }

void ParticleSystem::Play()
{
    // A one-shot whose emission has ended still counts as playing until its particles are gone, so
    // Play is ignored until then. After a plain Stop it restarts at once, beside the particles
    // still in flight.
    if (m_state.playing || !HasOwner() || !gameObject().activeInHierarchy())
        return;
    m_state.playing = true;
    m_state.emitting = true;
    m_state.cycleTime = 0;
    m_state.rateCarry = 0;
    // The window from 0 to 0 is empty unless its start is included, hence the flag.
    FireBursts(0, 0, true);
}

void ParticleSystem::Stop(ParticleStopBehavior behavior)
{
    m_state.playing = false;
    m_state.emitting = false;
    if (behavior == ParticleStopBehavior::StopEmittingAndClear)
        Clear();
}

void ParticleSystem::Clear() { m_state.particles.clear(); }

void ParticleSystem::Emit(int count)
{
    if (count <= 0 || !HasOwner())
        return;
    if (!HasUsableSettings()) {
        if (!g_reportedBadSettings.exchange(true))
            Debug::Log("ParticleSystem on '" + gameObject().name + "': the start lifetime must be above zero and every setting a finite number; emitting nothing");
        return;
    }
    // Negative when the cap was lowered below the live count; the loop then runs zero times. With
    // a cap of 1000 and 990 alive, a request for 50 emits 10.
    int room = std::max(main.maxParticles, 0) - ParticleCount();
    int n = std::min(count, room);
    for (int i = 0; i < n; ++i)
        EmitOne();
}

Vector3 ParticleSystem::WorldPosition(const Particle& particle) const
{
    if (main.simulationSpace == ParticleSimulationSpace::World || !HasOwner())
        return particle.position;
    return transform().position() + particle.position;
}

float ParticleSystem::CurrentSize(const Particle& particle) const
{
    return particle.startSize * sizeOverLifetime.Evaluate(particle.NormalizedAge());
}

Color ParticleSystem::CurrentColor(const Particle& particle) const
{
    Color c = particle.startColor;
    c.a *= alphaOverLifetime.Evaluate(particle.NormalizedAge());
    return c;
}

void ParticleSystem::Describe(DumpFields& out) const
{
    out.Set("isPlaying", m_state.playing ? "true" : "false");
    out.Set("particleCount", std::to_string(ParticleCount()));
}

void ParticleSystem::OnEnable()
{
    if (main.playOnAwake)
        Play();
}

// An emitter that is switched off shows nothing; shown again, it starts over.
void ParticleSystem::OnDisable() { Stop(ParticleStopBehavior::StopEmittingAndClear); }

void ParticleSystem::LateUpdate() { Step(Time::deltaTime()); }

void ParticleSystem::Step(float deltaTime)
{
    // Written as a negation so that NaN is turned away too.
    if (!(deltaTime > 0) || !std::isfinite(deltaTime))
        return;
    // Gravity enters the velocity before the move: from rest, a modifier of 1 and a 0.1 s step
    // give -0.981 units per second and a drop of 0.0981 in that same step.
    const float fall = std::isfinite(main.gravityModifier) ? -kGravity * main.gravityModifier * deltaTime : 0.0f;
    auto& live = m_state.particles;
    for (Particle& p : live) {
        p.age += deltaTime;
        p.velocity.y += fall;
        p.position = p.position + p.velocity * deltaTime;
    }
    // Done before emission, so the dead free room under the cap and new particles first move in
    // the next step. remove_if keeps the rest in order, oldest first.
    live.erase(std::remove_if(live.begin(), live.end(), [](const Particle& p) { return !(p.age < p.startLifetime); }),
        live.end());

    if (m_state.emitting) {
        float duration = main.duration;
        if (!std::isfinite(duration) || duration <= 0) {
            if (!g_reportedBadDuration.exchange(true))
                Debug::Log("ParticleSystem on '" + gameObject().name + "': duration " + std::to_string(duration)
                    + " is not a positive number; using " + std::to_string(kMinDuration) + " s");
        }
        duration = std::isfinite(duration) ? std::max(duration, kMinDuration) : kMinDuration;
        float remaining = deltaTime;
        while (remaining > 0 && m_state.emitting) {
            // A step can cross a cycle's end: at 4.9 s of a 5 s loop, a 0.3 s step covers 4.9 to
            // 5, wraps and fires the time 0 bursts, then covers 0 to 0.2.
            float span = std::min(remaining, duration - m_state.cycleTime);
            float end = m_state.cycleTime + span;
            EmitOver(m_state.cycleTime, end);
            m_state.cycleTime = end;
            remaining -= span;
            // Within a microsecond of the end counts as the end, so rounding
            // never leaves a sliver of a cycle to step through.
            if (m_state.cycleTime < duration - 1e-6f)
                continue;
            if (!main.loop) {
                m_state.cycleTime = duration;
                m_state.emitting = false;
                break;
            }
            m_state.cycleTime = 0;
            FireBursts(0, 0, true);
        }
    }
    if (m_state.playing && !m_state.emitting && live.empty())
        m_state.playing = false;
}

void ParticleSystem::EmitOver(float from, float to)
{
    if (!emission.enabled || !(to > from))
        return;
    float rate = emission.rateOverTime;
    if (std::isfinite(rate) && rate > 0) {
        // Without the carried fraction, low rates would emit nothing: 10 a second over 0.016 s
        // steps adds 0.16 each time, giving one particle on the seventh step with 0.12 left over.
        m_state.rateCarry += rate * (to - from);
        float whole = std::floor(m_state.rateCarry);
        m_state.rateCarry -= whole;
        // More than the cap could ever hold is pointless to count.
        Emit(static_cast<int>(std::min(whole, static_cast<float>(std::max(main.maxParticles, 0)))));
    }
    FireBursts(from, to, false);
}

void ParticleSystem::FireBursts(float from, float to, bool includeFrom)
{
    if (!emission.enabled)
        return;
    for (const ParticleBurst& burst : emission.bursts) {
        // Bursts set before the cycle's start fire at its start.
        float at = std::isfinite(burst.time) ? std::max(burst.time, 0.0f) : 0.0f;
        // Leaving out the start keeps a burst on the border of two spans from firing twice: one at
        // 0.5 fires in 0 to 0.5, not in 0.5 to 1.
        bool afterFrom = includeFrom ? at >= from : at > from;
        if (afterFrom && at <= to)
            Emit(burst.count);
    }
}

bool ParticleSystem::HasUsableSettings() const
{
    return IsFinite(main.startLifetime) && main.startLifetime > 0 && IsFinite(main.startSpeed)
        && IsFinite(main.startSize) && IsFinite(main.startColor.colorMin) && IsFinite(main.startColor.colorMax)
        && IsFinite(main.gravityModifier) && IsFinite(shape.radius) && IsFinite(shape.direction)
        && IsFinite(shape.angle);
}

void ParticleSystem::EmitOne()
{
    Random& random = Random::Global();
    Vector3 offset {};
    Vector3 heading {};
    switch (shape.shapeType) {
    case ParticleShapeType::Point:
        heading = Direction(random.Range(0.0f, 2 * Mathf::PI));
        break;
    case ParticleShapeType::Circle: {
        heading = Direction(random.Range(0.0f, 2 * Mathf::PI));
        // The square root spreads particles evenly over the area rather than
        // crowding them at the centre.
        float distance = shape.emitFromEdge ? shape.radius : shape.radius * std::sqrt(random.Value());
        offset = heading * distance;
        break;
    }
    case ParticleShapeType::Cone: {
        // fabs keeps the range in order for a negative angle. Direction 90 with angle 25 gives
        // headings from 65 to 115 degrees.
        float half = std::fabs(shape.angle) * kDegrees;
        heading = Direction(shape.direction * kDegrees + random.Range(-half, half));
        break;
    }
    }

    Particle p;
    float speed = main.startSpeed.Pick(random);
    p.startSize = std::max(main.startSize.Pick(random), 0.0f);
    // A value is drawn even for a constant colour, so switching the mode does not shift later
    // draws of a seeded run.
    p.startColor = main.startColor.Evaluate(random.Value());
    p.startLifetime = main.startLifetime;
    p.velocity = heading * speed;
    // World fixes the emitter's position at birth; Local stores the offset alone, and
    // WorldPosition adds the emitter's position at the time of asking.
    p.position = main.simulationSpace == ParticleSimulationSpace::World ? transform().position() + offset : offset;
    m_state.particles.push_back(p);
}
