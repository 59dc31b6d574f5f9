/*
 * Base class for tests of the fireworks screen. A derived fixture passes a frame step, a random
 * seed and whether it wants pointer input, and gets an engine in which the screen is shown, set up
 * and one frame old. SetUp changes state shared by the whole process (services, screen size, log
 * echo) and TearDown puts it back, so a derived SetUp or TearDown must call the base one.
 */
#pragma once

#include "content/scene/FireworksScreen.h"
#include "content/scene/SceneBuilder.h"
#include "fireworks/FireworksManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "sound/SoundManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The fireworks screen as the game builds it, shown and set up on a 540 x
// 960 screen, with a sound manager holding tiny firework clips, on a fixed
// step. With an event system, pointer input reaches the interface as in the
// game.
class FireworksScene : public ::testing::Test {
protected:
    FireworksScene(double step, uint64_t seed, bool withEventSystem)
        : m_step(step)
        , m_seed(seed)
        , m_withEventSystem(withEventSystem)
    {
    }

    void SetUp() override
    {
        Debug::SetEchoToStderr(false);
        Debug::ClearLines();
        // Copied out before the in-memory store goes in: TearDown assigns this copy back, which
        // drops the pointer to `prefs` before the fixture destroys the store.
        m_services = Services();
        Services().prefs = prefs.get();
        m_screen = {Screen::width(), Screen::height()};
        Screen::Set(540, 960, 160);
        // Seeded before anything is built, so that numbers drawn from the global generator while
        // building and in Setup() repeat from run to run.
        Random::Global().Seed(m_seed);
        engine.SetFixedStep(m_step);

        if (m_withEventSystem) {
            engine.CreateObject("EventSystem").AddComponent<EventSystem>();
            engine.uiInputHook = [] { EventSystem::Current()->Process(); };
        }
        SceneParts parts;
        parts.engine = &engine;
        BuildCamera(parts);
        GameObject& canvas = engine.CreateObject("Canvas", nullptr, std::make_unique<RectTransform>());
        canvas.AddComponent<Canvas>();
        parts.canvas = &canvas;
        sound = &engine.CreateObject("SoundManager").AddComponent<SoundManager>();
        sound->fireWorksSound.Explosion = {Tiny("explosion")};
        sound->fireWorksSound.Mecha = {Tiny("mecha")};
        manager = &BuildFireworksScreen(parts);
        engine.Start();
        // The manager's parent is the object to show; it is activated before Setup(), and the
        // frame after that completes the state each test starts from.
        manager->gameObject().parent()->SetActive(true);
        manager->Setup();
        engine.RunFrame();
    }
    void TearDown() override
    {
        Screen::Set(m_screen.first, m_screen.second, 160);
        Services() = m_services;
        Debug::SetEchoToStderr(true);
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            engine.RunFrame();
    }

    static std::shared_ptr<AudioClip> Tiny(const std::string& name)
    {
        // 441 samples at 44100 a second in one channel last 10 ms.
        auto clip = AudioClip::Create(name, 441, 1, 44100);
        std::vector<float> values(441, 0.1f);
        clip->SetData(values, 0);
        return clip;
    }

    // Declared before the engine so that it is destroyed after it.
    std::unique_ptr<PreferenceStore> prefs = PreferenceStore::OpenInMemory();
    Engine engine;
    SoundManager* sound = nullptr;
    FireworksManager* manager = nullptr;

private:
    double m_step;
    uint64_t m_seed;
    bool m_withEventSystem;
    PlatformServices m_services;
    std::pair<int, int> m_screen;
};
