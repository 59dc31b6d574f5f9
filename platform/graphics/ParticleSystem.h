#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <span>
#include <vector>

class Random;

// A start colour: one colour for every particle, or a blend between two
// colours picked at random for each particle on its own.
struct ParticleColor {
    enum class Mode { Constant, RandomBetween };

    Mode mode = Mode::Constant;
    Color colorMin = Color::White(); // the constant colour, or one end of the blend
    Color colorMax = Color::White();

    static constexpr ParticleColor Constant(Color color) { return {Mode::Constant, color, color}; }
    static constexpr ParticleColor RandomBetween(Color a, Color b) { return {Mode::RandomBetween, a, b}; }

    // The colour at blend position t (0..1); a constant ignores t.
    constexpr Color Evaluate(float t) const
    {
        return mode == Mode::Constant ? colorMin : Color::Lerp(colorMin, colorMax, t);
    }
};

// A number picked for each particle, uniformly between min and max.
struct ParticleRange {
    float min = 0;
    float max = 0;

    static constexpr ParticleRange Constant(float value) { return {value, value}; }
    static constexpr ParticleRange Between(float low, float high) { return {low, high}; }
    float Pick(Random& random) const;
};

// A linear ramp over a particle's life: `start` at birth to `end` at death,
// multiplied into its size or opacity while enabled.
struct ParticleRamp {
    bool enabled = false;
    float start = 1;
    float end = 0;

    constexpr float Evaluate(float normalizedAge) const
    {
        return enabled ? Mathf::Lerp(start, end, Mathf::Clamp01(normalizedAge)) : 1.0f;
    }
};

enum class ParticleSimulationSpace {
    Local, // particles move with the emitter
    World, // particles stay where they were emitted
};

enum class ParticleShapeType {
    Point,  // from the emitter's position in every direction
    Circle, // from a circle of `radius` (its edge or its area), flying outwards
    Cone,   // from the emitter's position, within `angle` of `direction`
};

enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };

struct ParticleBurst {
    float time = 0; // seconds into each cycle
    int count = 0;
};

struct ParticleMainSettings {
    float duration = 5; // seconds of one emission cycle
    bool loop = true;
    float startLifetime = 5;                                    // seconds
    ParticleRange startSpeed = ParticleRange::Constant(5);      // world units per second
    ParticleRange startSize = ParticleRange::Constant(1);       // world units across
    ParticleColor startColor = ParticleColor::Constant(Color::White());
    float gravityModifier = 0;                                  // times 9.81 units/s^2, downwards
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
    bool playOnAwake = true;
    int maxParticles = 1000;
};

struct ParticleEmissionSettings {
    bool enabled = true;
    float rateOverTime = 10; // particles per second while playing
    std::vector<ParticleBurst> bursts;
};

struct ParticleShapeSettings {
    ParticleShapeType shapeType = ParticleShapeType::Cone;
    float radius = 1;          // Circle: world units
    bool emitFromEdge = false; // Circle: on the rim rather than anywhere inside
    float direction = 90;      // Cone: degrees anticlockwise from +x (90 is up)
    float angle = 25;          // Cone: degrees either side of `direction`
};

// One live particle. Its position is in the system's simulation space: an
// offset from the emitter for Local, a world position for World.
struct Particle {
    Vector3 position {};
    Vector3 velocity {}; // world units per second
    Color startColor = Color::White();
    float startSize = 1;
    float age = 0;           // seconds since it was emitted
    float startLifetime = 1; // seconds it lives

    float NormalizedAge() const { return startLifetime > 0 ? age / startLifetime : 1.0f; }
};

// Emits and moves particles; a ParticleRenderer on the same object draws
// them. The engine has no rotation and the transform's scale is ignored:
// particles move in the xy plane at the emitter's z, in world units.
//
// Timeline while playing, one cycle of `duration` seconds:
//   1. Play() starts the cycle at 0 and fires the bursts due at time 0.
//   2. Each LateUpdate moves and ages the live particles by Time::deltaTime,
//      removes those past their lifetime, then emits the rate's share of the
//      step and the bursts whose time falls inside it.
//   3. At the end of a cycle a looping system starts the next one (bursts at
//      time 0 fire again); otherwise emission ends, and isPlaying turns false
//      once the last particle has died.
// Random choices come from Random::Global(), so a seeded run repeats.
//
// A copy made by Instantiate takes the settings only: a template's particles
// and play state never carry over, and a template (never active) never plays.
class ParticleSystem : public ComponentOf<ParticleSystem> {
public:
    const char* TypeName() const override { return "ParticleSystem"; }

    ParticleMainSettings main;
    ParticleEmissionSettings emission;
    ParticleShapeSettings shape;
    ParticleRamp sizeOverLifetime;
    ParticleRamp alphaOverLifetime;

    // Starts a cycle from time 0; does nothing while already playing or when
    // the object is not active in the hierarchy.
    void Play();
    // Ends emission; live particles play out unless cleared.
    void Stop(ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
    // Removes every live particle.
    void Clear();
    // Emits `count` particles now, playing or not, up to maxParticles.
    void Emit(int count);

    bool isPlaying() const { return m_state.playing; }
    int ParticleCount() const { return static_cast<int>(m_state.particles.size()); }
    // Oldest first.
    std::span<const Particle> particles() const { return m_state.particles; }
    // Seconds into the current cycle.
    float time() const { return m_state.cycleTime; }

    // How a particle looks now, with the over-lifetime ramps applied.
    Vector3 WorldPosition(const Particle& particle) const;
    float CurrentSize(const Particle& particle) const;
    Color CurrentColor(const Particle& particle) const;

    void Describe(DumpFields& out) const override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    // What belongs to one running emitter. Copying yields a fresh state, so
    // the component's copy constructor can stay the default one.
    struct State {
        std::vector<Particle> particles;
        bool playing = false;
        bool emitting = false;
        float cycleTime = 0;
        float rateCarry = 0; // fraction of a particle owed by the rate

        State() = default;
        State(const State&) {}
        State& operator=(const State&) = delete;
    };

    void Step(float deltaTime);
    void EmitOver(float from, float to);
    void FireBursts(float from, float to, bool includeFrom);
    bool HasUsableSettings() const;
    void EmitOne();

    State m_state;
};
