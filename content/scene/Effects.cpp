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
}
