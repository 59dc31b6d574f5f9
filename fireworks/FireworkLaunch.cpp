// The firework launch of a finished fireworks stroke. It belongs to Line,
// which owns the routine, so that removing the line ends its flight.

#include "fireworks/FireworksManager.h"
#include "fireworks/Line.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/graphics/BandLayer.h"
#include "platform/graphics/LineLayer.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/ParticleRenderer.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/graphics/Sprite.h"
#include "sound/SoundManager.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <string>

namespace {

std::atomic<bool> g_reportedNoScreen {false};
std::atomic<bool> g_reportedNoMecha {false};
std::atomic<bool> g_reportedNoFire {false};
std::atomic<bool> g_reportedNoPicture {false};
std::atomic<bool> g_reportedNoMaterial {false};
std::atomic<bool> g_reportedNoEmitter {false};
std::atomic<bool> g_reportedBadPause {false};

void LogOnce(std::atomic<bool>& reported, const std::string& line)
{
    if (!reported.exchange(true))
        Debug::Log(line);
}

template <class T>
T* PickOne(const std::vector<T*>& items)
{
    if (items.empty())
        return nullptr;
    return items[static_cast<size_t>(Random::Global().Range(0, static_cast<int>(items.size())))];
}

// One burst at `at` under `parent`: a random template of the screen's Fire
// in `color` blended with white, one particle at a time, showing a random
// picture of FireImage, gone after its first emitter's start lifetime.
void Burst(const FireworksManager& screen, GameObject* parent, Vector3 at, Color color)
{
    GameObject* burstTemplate = PickOne(screen.Fire);
    if (!burstTemplate) {
        LogOnce(g_reportedNoFire, "The fireworks screen has no burst template in Fire; fireworks end without bursting");
        return;
    }
    Engine& engine = burstTemplate->engine();
    GameObject& burst = engine.Instantiate(*burstTemplate, parent);
    burst.transform().SetPosition(at);

    SoundManager::PlayEffect(SoundManager::Explosion);

    // Its own copy of the material, so the picture stays with this burst.
    auto* renderer = burst.GetComponent<ParticleRenderer>();
    if (renderer && renderer->material) {
        renderer->material = std::make_shared<Material>(*renderer->material);
        std::shared_ptr<Sprite> picture;
        if (!screen.FireImage.empty())
            picture = screen.FireImage[static_cast<size_t>(Random::Global().Range(0, static_cast<int>(screen.FireImage.size())))];
        if (picture && picture->texture)
            renderer->material->SetTexture("_MainTex", picture->texture);
        else
            LogOnce(g_reportedNoPicture, "The fireworks screen has no usable picture in FireImage; bursts keep their template's");
    } else {
        LogOnce(g_reportedNoMaterial, "The burst template '" + burstTemplate->name
            + "' has no ParticleRenderer with a material on its root; its picture is not changed");
    }

    auto* emitter = burst.GetComponentInChildren<ParticleSystem>(true);
    if (!emitter) {
        LogOnce(g_reportedNoEmitter, "The burst template '" + burstTemplate->name + "' has no ParticleSystem; it is removed at once");
        engine.Destroy(burst);
        return;
    }
    emitter->main.startColor = ParticleColor::RandomBetween(color, Color::White());
    if (screen.FlightLayer)
        screen.FlightLayer->AddAllIn(burst);
    engine.Destroy(burst, emitter->main.startLifetime);
}

}

void Line::FireWorksSetting(float _time, Color _color) { StartRoutine(StarFireWorks(_time, _color)); }

// The flight, one step per pause of `_time` seconds:
//   launch   a copy of Mecha at points[0], with its looping flight sound;
//            the line goes to the screen's FuseLayer, which from then on
//            works out only the rows near the front it burns away from
//   advance  drop the first two points while three or more remain, else one
//   common   no points left: the line and the firework go, the routine ends;
//            otherwise the firework moves to points[0], the line shows the
//            points left, and with two or fewer a burst goes off at
//            points[0]; then a pause and the next advance
// So for N points: N = 2 bursts at both, one pause apart; N = 3 once at
// point 2 after one pause; N = 4 at points 2 and 3; N = 5 at point 4 after
// two pauses. The line goes one pause after the last burst.
Routine Line::StarFireWorks(float _time, Color _color)
{
    if (!points)
        co_return;
    if (!std::isfinite(_time) || _time < 0) {
        LogOnce(g_reportedBadPause, "A firework's step pause of " + std::to_string(_time) + " s is not a duration; flying without pauses");
        _time = 0;
    }
    Engine& engine = gameObject().engine();
    const FireworksManager* screen = FireworksManager::instance;
    if (!screen)
        LogOnce(g_reportedNoScreen, "A firework was launched without a fireworks screen; it flies without a firework or bursts");

    GameObject* flying = nullptr;
    if (screen && screen->Mecha) {
        flying = &engine.Instantiate(*screen->Mecha, &gameObject());
        if (!points->empty())
            flying->transform().SetPosition(points->front());
        SoundManager::PlayEffect(SoundManager::Mecha, flying);
        if (screen->FlightLayer)
            screen->FlightLayer->AddAllIn(*flying);
    } else if (screen) {
        LogOnce(g_reportedNoMecha, "The fireworks screen has no Mecha template; strokes burn away without a flying firework");
    }
    const Liveness flyingLife = flying ? flying->Life() : Liveness();
    if (screen && screen->FuseLayer) {
        if (auto* fuse = lineRenderer ? lineRenderer : gameObject().GetComponent<LineRenderer>())
            screen->FuseLayer->Add(*fuse);
    }

    for (;;) {
        if (points->empty()) {
            if (flyingLife.IsAlive())
                engine.Destroy(*flying);
            engine.Destroy(gameObject());
            co_return;
        }
        if (flyingLife.IsAlive())
            flying->transform().SetPosition(points->front());
        LineRenderer* renderer = lineRenderer ? lineRenderer : gameObject().GetComponent<LineRenderer>();
        if (renderer) {
            renderer->SetPositionCount(static_cast<int>(points->size()));
            renderer->SetPositions(*points);
        }
        // The fireworks screen may have gone since the launch.
        screen = FireworksManager::instance;
        if (points->size() <= 2 && screen)
            Burst(*screen, gameObject().parent(), points->front(), _color);

        co_await WaitSeconds(static_cast<double>(_time));
        // Removed meanwhile (the screen cleared): the removal ends this
        // routine with the frame, but no burst may start before that.
        if (gameObject().IsDestroyed())
            co_return;
        points->erase(points->begin(), points->begin() + (points->size() >= 3 ? 2 : 1));
    }
}
