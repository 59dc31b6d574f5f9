#pragma once

#include "app/GameManager.h"
#include "app/SetDisablePanel.h"
#include "content/scene/GlowScreen.h"
#include "content/scene/SceneBuilder.h"
#include "fireworks/Line.h"
#include "glow/GlowManager.h"
#include "glow/SetGlowColor.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/LineLayer.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/Raster.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/WorldRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UiRenderer.h"
#include "sound/SoundManager.h"
#include "support/Tap.h"
#include "support/TempDir.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The whole game headless, past its start-up fade, with the glow screen
// opened the way the transition opens it once the screen is opaque. Pointer
// positions are engine pixels (origin bottom-left) on the 540 x 960 screen.
class GlowFixture : public ::testing::Test {
protected:
    // Left of the colour list and below the icon row: open sky.
    static constexpr Vector2 kSky {135.7f, 240.9f};

    void SetUp() override
    {
        game.RunFrames(60);
        GameManager& shell = gm();
        ASSERT_TRUE(shell.GlowPanel);
        glow = shell.GlowPanel->GetComponentInChildren<GlowManager>(true);
        ASSERT_TRUE(glow);
    }

    GameManager& gm() { return *GameManager::instance; }

    void Open()
    {
        gm().GlowPanel->SetActive(true);
        ASSERT_EQ(GlowManager::instance, glow);
        glow->Setup();
        gm().MainParent->SetActive(false);
        game.RunFrames(1);
    }
    void Close()
    {
        gm().GlowPanel->SetActive(false);
        gm().MainParent->SetActive(true);
        game.RunFrames(1);
    }

    InputState& input() { return game.engine().input(); }
    void Down(Vector2 p)
    {
        input().QueuePointerDown(p);
        game.RunFrames(1);
    }
    void Move(Vector2 p)
    {
        input().QueuePointerMove(p);
        game.RunFrames(1);
    }
    void Up(Vector2 p)
    {
        input().QueuePointerUp(p);
        game.RunFrames(1);
    }
    // Down at `from`, `steps` moves of a frame each to `to`, up there.
    void Stroke(Vector2 from, Vector2 to, int steps = 6)
    {
        Down(from);
        for (int i = 1; i <= steps; ++i)
            Move(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
        Up(to);
    }
    void Tap(Vector2 p)
    {
        ::Tap(input(), p, [this] { game.RunFrames(1); });
    }

    // The strokes: the white line objects under the glow manager.
    std::vector<GameObject*> Strokes() const
    {
        std::vector<GameObject*> out;
        glow->gameObject().ForEachChild([&](GameObject& c) {
            if (!c.IsDestroyed())
                out.push_back(&c);
        });
        return out;
    }
    static GameObject& ColourOf(GameObject& stroke) { return stroke.GetChild(0); }
    static LineRenderer& RendererOf(GameObject& line) { return *line.GetComponent<LineRenderer>(); }
    static std::vector<Vector3> Shown(GameObject& line)
    {
        auto p = RendererOf(line).positions();
        return {p.begin(), p.end()};
    }

    // The screen as the frame loop draws it now (the world through the
    // cameras, then the interface), into a new target.
    static Texture DrawnNow()
    {
        RenderTexture screen(540, 960);
        ClearTexture(screen, Color32 {255, 255, 255, 255});
        RenderCameras(screen);
        RenderCanvases(screen);
        return Texture(screen);
    }
    // The same, but with every finished stroke drawing itself, every pixel
    // shaded again, as the screen drew before it had a stroke layer. The
    // layer takes them back afterwards.
    Texture DrawnByTheStrokesThemselves()
    {
        LineLayer& layer = *glow->StrokeLayer;
        std::vector<LineRenderer*> held;
        for (LineRenderer* line : glow->gameObject().GetComponentsInChildren<LineRenderer>()) {
            if (layer.Holds(*line)) {
                held.push_back(line);
                layer.Remove(*line);
            }
        }
        Texture drawn = DrawnNow();
        for (LineRenderer* line : held)
            layer.Add(*line);
        return drawn;
    }
    // The screen now, and then the same with the strokes drawing themselves.
    void ExpectDrawnAsByTheStrokesThemselves()
    {
        const Texture now = DrawnNow();
        EXPECT_EQ(DifferingPixels(now, DrawnByTheStrokesThemselves()), 0);
    }
    // Pixels of `a` and `b` that differ in colour (alpha aside).
    static int DifferingPixels(const Texture& a, const Texture& b)
    {
        if (a.Width() != b.Width() || a.Height() != b.Height())
            return -1;
        int differing = 0;
        for (size_t i = 0; i < a.Pixels().size(); ++i) {
            const Color32 p = a.Pixels()[i], q = b.Pixels()[i];
            differing += p.r == q.r && p.g == q.g && p.b == q.b ? 0 : 1;
        }
        return differing;
    }

    // Finish-drawing bursts on screen.
    int Bursts()
    {
        auto roots = game.engine().RootObjects();
        return static_cast<int>(std::count_if(roots.begin(), roots.end(), [](GameObject* o) { return o->name == "DrawEffect"; }));
    }

    // The colour buttons, gradient button first.
    std::vector<SetGlowColor*> Buttons() const
    {
        std::vector<SetGlowColor*> out;
        glow->ColorRect->content->gameObject().ForEachChild([&](GameObject& b) { out.push_back(b.GetComponent<SetGlowColor>()); });
        return out;
    }
    static Vector2 CentreOf(Component& c)
    {
        return c.gameObject().transformAs<RectTransform>()->ScreenRect().center();
    }

    // Replaces an effect's clip by a long quiet one, so that every sound
    // started with it is still playing when the test counts.
    static void Listen(SoundManager::Clip& slot, const std::string& name)
    {
        slot = AudioClip::Create(name, 44100 * 10, 1, 44100);
        ASSERT_TRUE(slot);
    }
    static int Playing(const std::string& clipName)
    {
        auto sources = AudioDevice::PlayingSources();
        return static_cast<int>(std::count_if(sources.begin(), sources.end(), [&](const PlayingSource& p) { return p.clipName == clipName; }));
    }

    TempDir dir;
    TestGame game {dir.Path()};
    GlowManager* glow = nullptr;
};
