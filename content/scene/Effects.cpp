#include "app/GameManager.h"
#include "content/scene/SceneBuilder.h"
#include "content/shaders/ParticleShaders.h"
#include "platform/core/Engine.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/ParticleRenderer.h"
#include "platform/graphics/ParticleSystem.h"

namespace {
// A burst that plays once when its copy appears: `count` particles flung
// out of a small circle, falling a little and fading as they shrink.
ParticleSystem& Burst(GameObject& object, int count, ParticleRange speed, ParticleRange size, float lifetime)
{
    ParticleSystem& p = object.AddComponent<ParticleSystem>();
    p.main.loop = false;
    p.main.duration = lifetime;
    p.main.startLifetime = lifetime;
    p.main.startSpeed = speed;
    p.main.startSize = size;
    p.main.gravityModifier = 0.35f;
    p.main.simulationSpace = ParticleSimulationSpace::Local;
    p.main.maxParticles = count;
    p.emission.rateOverTime = 0;
    p.emission.bursts = {{0, count}};
    p.shape.shapeType = ParticleShapeType::Circle;
    p.shape.radius = 0.08f;
    p.sizeOverLifetime = {true, 1, 0.2f};
    p.alphaOverLifetime = {true, 1, 0};
    auto& renderer = object.AddComponent<ParticleRenderer>();
    renderer.material = std::make_shared<Material>(ParticleSoftShader());
    renderer.sortingOrder = 10;
    return p;
}

// Confetti shot up from a point: `count` pieces within 18 degrees of
// `direction`, coloured between `from` and `to`, falling back under gravity.
ParticleSystem& Confetti(GameObject& object, int count, float direction, Color from, Color to)
{
    ParticleSystem& p = object.AddComponent<ParticleSystem>();
    p.main.loop = false;
    p.main.duration = 0.6f;
    p.main.startLifetime = 2.6f;
    p.main.startSpeed = ParticleRange::Between(6.5f, 10.0f);
    p.main.startSize = ParticleRange::Between(0.12f, 0.24f);
    p.main.startColor = ParticleColor::RandomBetween(from, to);
    p.main.gravityModifier = 0.55f;
    p.main.simulationSpace = ParticleSimulationSpace::Local;
    p.main.maxParticles = count;
    p.emission.rateOverTime = 0;
    p.emission.bursts = {{0, count / 2}, {0.25f, count - count / 2}};
    p.shape.shapeType = ParticleShapeType::Cone;
    p.shape.direction = direction;
    p.shape.angle = 18;
    p.alphaOverLifetime = {true, 1, 0.2f};
    auto& renderer = object.AddComponent<ParticleRenderer>();
    renderer.material = std::make_shared<Material>(ParticleSoftShader());
    renderer.sortingOrder = 11;
    return p;
}
}

void BuildEffects(SceneParts& parts)
{
    Engine& e = *parts.engine;
    // The finish-drawing burst: big sparks, and smaller, slower glints on its
    // first child; the game colours both.
    GameObject& effect = e.CreateTemplate("DrawEffect");
    Burst(effect, 28, ParticleRange::Between(1.2f, 2.6f), ParticleRange::Between(0.16f, 0.32f), 0.8f);
    GameObject& glints = e.CreateObject("Glints", &effect);
    Burst(glints, 14, ParticleRange::Between(0.6f, 1.4f), ParticleRange::Between(0.08f, 0.16f), 0.6f);
    parts.gameManager->DrawEffect = &effect;

    // A picture coloured all over: two confetti cannons from the bottom
    // corners and a ring of sparkles from the middle, made at the screen's
    // centre (world units: the screen is 10 high, about 5.6 wide at 9:16).
    GameObject& party = e.CreateTemplate("CelebrationEffect");
    GameObject& left = e.CreateObject("ConfettiLeft", &party);
    left.transform().localPosition = {-2.3f, -4.2f, 0};
    Confetti(left, 60, 72, Color {1, 0.25f, 0.3f, 1}, Color {1, 0.85f, 0.2f, 1});
    GameObject& right = e.CreateObject("ConfettiRight", &party);
    right.transform().localPosition = {2.3f, -4.2f, 0};
    Confetti(right, 60, 108, Color {0.25f, 0.55f, 1, 1}, Color {0.35f, 0.9f, 0.4f, 1});
    GameObject& sparkles = e.CreateObject("Sparkles", &party);
    ParticleSystem& ring = Burst(sparkles, 36, ParticleRange::Between(2.2f, 3.6f), ParticleRange::Between(0.2f, 0.4f), 1.2f);
    ring.main.startColor = ParticleColor::RandomBetween(Color {1, 1, 1, 1}, Color {1, 0.9f, 0.4f, 1});
    ring.main.gravityModifier = 0.1f;
    ring.shape.emitFromEdge = true;
    ring.shape.radius = 0.6f;
    parts.gameManager->CelebrationEffect = &party;
}
