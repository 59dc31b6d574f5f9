#include "content/scene/FireworksScreen.h"

#include "app/GameManager.h"
#include "content/scene/Assets.h"
#include "content/scene/SceneBuilder.h"
#include "content/scene/UiKit.h"
#include "content/shaders/LineShaders.h"
#include "content/shaders/ParticleShaders.h"
#include "content/shaders/SkyShaders.h"
#include "content/textures/FireworkTextures.h"
#include "fireworks/FireworksManager.h"
#include "fireworks/Line.h"
#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/graphics/BandLayer.h"
#include "platform/graphics/LineLayer.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Mesh.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/ParticleRenderer.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/graphics/Shader.h"
#include "platform/graphics/Sprite.h"
#include "platform/graphics/Texture.h"
#include "platform/ui/Button.h"

#include <memory>
#include <vector>

using namespace UiKit;

namespace {

// The back button, canvas units (1200 high, so 90 units are 72 pixels on a
// 960-pixel screen: the least a child's finger hits), in the top-left
// corner where every screen keeps it.
constexpr float kIcon = 96;
constexpr Vector2 kBackPlace {14, -16};

// Drawing order, back to front: the sky, the strokes, the flying fireworks,
// the bursts.
constexpr int kSkyOrder = 0;
constexpr int kStrokeOrder = 2;
constexpr int kTrailOrder = 4;
constexpr int kHeadOrder = 5;
constexpr int kBurstOrder = 8;

// The first step a burst's copy simulates, rather than the moment it is
// made: the launch colours the copy right after making it, and particles
// emitted before that would keep the template's colour.
constexpr float kBurstAt = 0.01f;

std::shared_ptr<Material> ParticleMaterial(const char* name, std::shared_ptr<Texture> picture)
{
    auto material = std::make_shared<Material>(ParticleAdditiveShader());
    material->name = name;
    material->SetTexture("_MainTex", std::move(picture));
    return material;
}

// A round dot that moves with its object: a line of one point.
LineRenderer& Dot(GameObject& object, float width, Color color, std::shared_ptr<const Shader> shader, float softness, int order)
{
    LineRenderer& dot = object.AddComponent<LineRenderer>();
    dot.useWorldSpace = false;
    dot.SetPositionCount(1);
    dot.SetPosition(0, {0, 0, 0});
    dot.startWidth = width;
    dot.endWidth = width;
    dot.SetStartColor(color);
    dot.SetEndColor(color);
    dot.material = std::make_shared<Material>(std::move(shader));
    dot.material->SetFloat("_Softness", softness);
    dot.sortingOrder = order;
    return dot;
}

// The fuse the child draws: a soft glowing line that the manager colours.
GameObject& BuildLineTemplate(Engine& e)
{
    GameObject& line = e.CreateTemplate("LineTemplate");
    LineRenderer& renderer = line.AddComponent<LineRenderer>();
    renderer.useWorldSpace = true;
    renderer.material = std::make_shared<Material>(LineAdditiveShader());
    renderer.material->name = "Fuse";
    renderer.material->SetFloat("_Softness", 0.75f);
    renderer.sortingOrder = kStrokeOrder;
    // Of one colour and width, and burnt away from its front as it flies:
    // only the rows near the front change.
    renderer.redraw = LineRenderer::Redraw::AtTheEnds;
    line.AddComponent<Line>();
    return line;
}

// The fuses of the flying fireworks, shaded once and then only where they
// burn away, added onto the sky where the strokes are drawn (they add
// their light, so the order among them makes no difference).
LineLayer& BuildFuseLayer(Engine& e, GameObject& panel)
{
    GameObject& object = e.CreateObject("FuseLayer", &panel);
    object.layer = 0;
    LineLayer& layer = object.AddComponent<LineLayer>();
    layer.sortingOrder = kStrokeOrder;
    return layer;
}

// The flying fireworks and the bursts, drawn together in bands of rows over
// every processor: fifty sparks' trails, glows and heads are each too small
// to share out on their own. Nothing else draws between their orders.
BandLayer& BuildFlightLayer(Engine& e, GameObject& panel)
{
    GameObject& object = e.CreateObject("FlightLayer", &panel);
    object.layer = 0;
    BandLayer& layer = object.AddComponent<BandLayer>();
    layer.sortingOrder = kTrailOrder;
    return layer;
}

// The flying firework: a white-hot head in a warm glow, shedding golden
// sparks that stay where they fell.
GameObject& BuildMecha(Engine& e, const std::shared_ptr<Texture>& sparkPicture)
{
    GameObject& mecha = e.CreateTemplate("Mecha");
    Dot(mecha, 0.16f, {1, 0.98f, 0.9f, 1}, LineShader(), 0.35f, kHeadOrder + 1);

    GameObject& glow = e.CreateObject("Glow", &mecha);
    Dot(glow, 0.6f, {1, 0.72f, 0.35f, 0.6f}, LineAdditiveShader(), 1, kHeadOrder);

    GameObject& trail = e.CreateObject("Trail", &mecha);
    ParticleSystem& sparks = trail.AddComponent<ParticleSystem>();
    sparks.main.loop = true;
    sparks.main.duration = 1;
    sparks.main.startLifetime = 0.45f;
    sparks.main.startSpeed = ParticleRange::Between(0.2f, 0.9f);
    sparks.main.startSize = ParticleRange::Between(0.06f, 0.14f);
    sparks.main.startColor = ParticleColor::RandomBetween({1, 0.9f, 0.5f, 1}, {1, 0.5f, 0.2f, 1});
    sparks.main.gravityModifier = 0.25f;
    sparks.main.simulationSpace = ParticleSimulationSpace::World;
    sparks.main.maxParticles = 80;
    sparks.emission.rateOverTime = 100;
    sparks.shape.shapeType = ParticleShapeType::Point;
    sparks.sizeOverLifetime = {true, 1, 0.2f};
    sparks.alphaOverLifetime = {true, 1, 0};
    auto& renderer = trail.AddComponent<ParticleRenderer>();
    renderer.material = ParticleMaterial("Trail", sparkPicture);
    renderer.sortingOrder = kTrailOrder;
    return mecha;
}

struct BurstLook {
    int count;
    ParticleRange speed;
    ParticleRange size;
    float lifetime;
    float gravity;
    float at = kBurstAt;        // seconds after the copy is made
    float radius = 0.05f;       // of the circle they fly out of
    bool fromEdge = true;
    float endSize = 0.35f;      // share of the start size at the end of a life
};

// One emitter that fires once, `look.count` particles flying outwards,
// fading as they go, drawn additively with `picture`.
ParticleSystem& Emitter(GameObject& object, const BurstLook& look, Color color, std::shared_ptr<Texture> picture, int order)
{
    ParticleSystem& p = object.AddComponent<ParticleSystem>();
    p.main.loop = false;
    p.main.duration = look.at + 0.1f;
    p.main.startLifetime = look.lifetime;
    p.main.startSpeed = look.speed;
    p.main.startSize = look.size;
    p.main.startColor = ParticleColor::Constant(color);
    p.main.gravityModifier = look.gravity;
    p.main.simulationSpace = ParticleSimulationSpace::Local;
    p.main.maxParticles = look.count;
    p.emission.rateOverTime = 0;
    p.emission.bursts = {{look.at, look.count}};
    p.shape.shapeType = ParticleShapeType::Circle;
    p.shape.radius = look.radius;
    p.shape.emitFromEdge = look.fromEdge;
    p.sizeOverLifetime = {true, 1, look.endSize};
    p.alphaOverLifetime = {true, 1, 0};
    auto& renderer = object.AddComponent<ParticleRenderer>();
    renderer.material = ParticleMaterial(object.name.c_str(), std::move(picture));
    renderer.sortingOrder = order;
    return p;
}

// The burst templates. Each root emitter is the one the launch colours and
// gives a picture; the glitter of a child keeps its own gold and white. A
// child finishes before its root's lifetime, when the whole burst goes.
std::vector<GameObject*> BuildBursts(Engine& e, const std::shared_ptr<Texture>& defaultPicture, const std::shared_ptr<Texture>& glitter)
{
    const Color gold {1, 0.9f, 0.6f, 1};
    std::vector<GameObject*> bursts;

    // A full round flower, then crackling glitter over it.
    GameObject& peony = e.CreateTemplate("Fire Peony");
    Emitter(peony, {90, ParticleRange::Between(2.3f, 2.9f), ParticleRange::Between(0.2f, 0.28f), 1.5f, 0.15f}, Color::White(),
        defaultPicture, kBurstOrder);
    GameObject& crackle = e.CreateObject("Crackle", &peony);
    BurstLook crackleLook {45, ParticleRange::Between(0, 0.4f), ParticleRange::Between(0.08f, 0.15f), 0.75f, 0.1f};
    crackleLook.at = 0.55f;
    crackleLook.radius = 1.35f;
    crackleLook.fromEdge = false;
    Emitter(crackle, crackleLook, gold, glitter, kBurstOrder + 1);
    bursts.push_back(&peony);

    // Two crisp rings, one inside the other.
    GameObject& ring = e.CreateTemplate("Fire Ring");
    Emitter(ring, {64, ParticleRange::Constant(3), ParticleRange::Between(0.2f, 0.24f), 1.3f, 0.08f}, Color::White(),
        defaultPicture, kBurstOrder);
    GameObject& inner = e.CreateObject("Inner ring", &ring);
    Emitter(inner, {36, ParticleRange::Constant(1.6f), ParticleRange::Between(0.12f, 0.16f), 1.2f, 0.08f}, gold, glitter,
        kBurstOrder + 1);
    bursts.push_back(&ring);

    // A willow: slow, heavy stars drooping as they fade.
    GameObject& willow = e.CreateTemplate("Fire Willow");
    BurstLook willowLook {110, ParticleRange::Between(0.7f, 3.0f), ParticleRange::Between(0.18f, 0.26f), 1.9f, 0.5f};
    willowLook.radius = 0.1f;
    willowLook.fromEdge = false;
    willowLook.endSize = 0.5f;
    Emitter(willow, willowLook, Color::White(), defaultPicture, kBurstOrder);
    bursts.push_back(&willow);

    // A chrysanthemum: many small fast stars and a late shimmer of white.
    GameObject& mum = e.CreateTemplate("Fire Chrysanthemum");
    Emitter(mum, {140, ParticleRange::Between(3.1f, 3.7f), ParticleRange::Between(0.12f, 0.18f), 1.15f, 0.2f}, Color::White(),
        defaultPicture, kBurstOrder);
    GameObject& shimmer = e.CreateObject("Shimmer", &mum);
    BurstLook shimmerLook {50, ParticleRange::Between(0, 0.3f), ParticleRange::Between(0.07f, 0.13f), 0.7f, 0.05f};
    shimmerLook.at = 0.35f;
    shimmerLook.radius = 1.2f;
    shimmerLook.fromEdge = false;
    Emitter(shimmer, shimmerLook, Color::White(), glitter, kBurstOrder + 1);
    bursts.push_back(&mum);

    return bursts;
}

}

FireworksManager& BuildFireworksScreen(SceneParts& parts)
{
    Engine& e = *parts.engine;

    // Nothing in the panel takes pointer hits but the back button, so that
    // every other press reaches the quad.
    GameObject& panel = Fill(e, "FireWorksPanel", parts.canvas);
    if (parts.gameManager)
        parts.gameManager->FireWorksPanel = &panel;

    GameObject& quad = e.CreateObject("FireworksManager", &panel);
    quad.layer = 0; // in the manager's paintLayerMask
    quad.AddComponent<MeshFilter>().mesh = std::make_shared<Mesh>();
    MeshRenderer& sky = quad.AddComponent<MeshRenderer>();
    sky.material = std::make_shared<Material>(TwinklingSkyShader());
    sky.material->name = "NightSky";
    sky.material->SetTexture("_MainTex", FireworkTextures::NightSky(Screen::width(), Screen::height()));
    sky.sortingOrder = kSkyOrder;

    const std::vector<std::shared_ptr<Texture>> pictures = FireworkTextures::ParticlePictures();
    const std::shared_ptr<Texture> glitter = FireworkTextures::GlitterDot();
    FireworksManager& manager = quad.AddComponent<FireworksManager>();
    manager.Maincam = parts.camera;
    manager.LineTemplate = &BuildLineTemplate(e);
    manager.FuseLayer = &BuildFuseLayer(e, panel);
    manager.FlightLayer = &BuildFlightLayer(e, panel);
    manager.Mecha = &BuildMecha(e, glitter);
    manager.Fire = BuildBursts(e, pictures.front(), glitter);
    for (const auto& picture : pictures)
        manager.FireImage.push_back(Sprite::Whole(picture));
    manager.Speed = 0.025f;
    manager.Scale = 0.5f;
    // Every pixel of the path is offered, so a tap is a firework too.
    manager.Offset = 0;

    GameObject& back = Node(e, "BackButton", &panel, {0, 1}, kBackPlace, {kIcon, kIcon});
    AddButton(back, Assets::SpriteAt("art/btn_back.png")).onClick.AddListener("GameManager.BackFromFireWorks", [] {
        if (GameManager::instance)
            GameManager::instance->BackFromFireWorks();
    });

    panel.SetActive(false);
    return manager;
}
