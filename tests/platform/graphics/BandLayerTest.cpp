#include "platform/graphics/BandLayer.h"

#include "fireworks/FireworksScene.h"
#include "fireworks/Line.h"
#include "platform/core/ColorSpace.h"
#include "platform/graphics/LineLayer.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/ParticleRenderer.h"
#include "platform/graphics/Texture.h"
#include "platform/graphics/WorldRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The fireworks screen, whose flying fireworks and bursts a BandLayer
// draws, with many in the air at once: their sparks, glows and heads
// overlap each other and the bands' edges.
class BandLayerTest : public FireworksScene {
protected:
    BandLayerTest() : FireworksScene(1.0 / 60.0, 11, false) {}

    void Launch(float x0, float sway, Color colour)
    {
        GameObject& copy = engine.Instantiate(*manager->LineTemplate, &manager->gameObject());
        copy.name = "Fire line ";
        Line& line = *copy.GetComponent<Line>();
        auto& renderer = *copy.GetComponent<LineRenderer>();
        renderer.SetStartColor(colour);
        renderer.SetEndColor(colour);
        renderer.startWidth = renderer.endWidth = manager->Size;
        Vector3 at {x0, -4, 0};
        for (int i = 0; i < 40; ++i) {
            line.UpdateLine(at, true, manager->Scale);
            at = at + Vector3 {sway * std::sin(static_cast<float>(i) * 0.3f), 0.18f, 0};
        }
        line.Check();
        line.BezierInterpolate();
        line.FireWorksSetting(manager->Speed, colour);
    }

    // Every particle renderer under the screen, and every line renderer
    // but the fuses (which their own layer draws).
    void HoldFlights(BandLayer& layer)
    {
        for (ParticleRenderer* r : manager->gameObject().GetComponentsInChildren<ParticleRenderer>())
            layer.Add(*r);
        for (LineRenderer* r : manager->gameObject().GetComponentsInChildren<LineRenderer>()) {
            if (!r->gameObject().GetComponent<Line>())
                layer.Add(*r);
        }
    }

    std::vector<Color32> Draw()
    {
        Texture frame(540, 960);
        RenderCameras(frame);
        return {frame.Pixels().begin(), frame.Pixels().end()};
    }
};

// Each frame drawn twice: by the layer, and with the layer switched off so
// that every renderer draws itself in the camera's order. The heads blend
// over what the glows and sparks added, so a band that drew its renderers
// in another order would show.
TEST_F(BandLayerTest, TheLayerDrawsToTheByteWhatItsRenderersDrawOneAfterAnother)
{
    BandLayer& layer = *manager->FlightLayer;
    int compared = 0;
    int64_t changed = 0;
    std::vector<Color32> last;
    for (int frame = 0; frame < 150; ++frame) {
        if (frame % 9 == 0 && frame < 100)
            Launch(-2.2f + 0.4f * static_cast<float>(frame % 11), 0.05f + 0.01f * static_cast<float>(frame % 7),
                HsbToRgb(static_cast<float>(frame * 37 % 360), 1, 1, 1));
        engine.RunFrame();
        if (frame % 5 != 4)
            continue;
        SCOPED_TRACE(testing::Message() << "frame " << frame << ", " << layer.RendererCount() << " renderers held");
        const std::vector<Color32> banded = Draw();
        layer.gameObject().SetActive(false);
        EXPECT_EQ(layer.RendererCount(), 0);
        const std::vector<Color32> alone = Draw();
        layer.gameObject().SetActive(true);
        HoldFlights(layer);
        ASSERT_EQ(banded.size(), alone.size());
        size_t differ = 0;
        for (size_t i = 0; i < banded.size(); ++i)
            differ += banded[i] == alone[i] ? 0 : 1;
        EXPECT_EQ(differ, 0u);
        if (!last.empty()) {
            for (size_t i = 0; i < banded.size(); ++i)
                changed += banded[i] == last[i] ? 0 : 1;
        }
        last = banded;
        compared += layer.RendererCount() > 20 ? 1 : 0;
    }
    EXPECT_GT(compared, 10) << "many fireworks and bursts in the air";
    EXPECT_GT(changed, 100000) << "the frames show the fireworks moving";
}

// A held renderer draws nothing itself; let go, or when its layer goes
// away, it draws itself again; one that goes is forgotten.
TEST_F(BandLayerTest, HeldRenderersDrawOnlyThroughTheLayer)
{
    BandLayer& layer = *manager->FlightLayer;
    Launch(0, 0.05f, Color {1, 0, 0, 1});
    Frames(3);
    GameObject* mecha = nullptr;
    manager->gameObject().ForEachChild([&](GameObject& line) {
        line.ForEachChild([&](GameObject& child) { mecha = &child; });
    });
    ASSERT_NE(mecha, nullptr);
    auto* head = mecha->GetComponent<LineRenderer>();
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(layer.Holds(*head));
    EXPECT_EQ(layer.RendererCount(), 3) << "the head, its glow and its sparks";

    const std::vector<Color32> withHead = Draw();
    layer.Remove(*head);
    EXPECT_FALSE(layer.Holds(*head));
    EXPECT_EQ(Draw(), withHead) << "let go, the head draws itself";

    manager->FuseLayer->Add(*head);
    EXPECT_FALSE(layer.Holds(*head)) << "a line is held by one layer at a time";
    layer.Add(*head);
    EXPECT_FALSE(manager->FuseLayer->Holds(*head));
    EXPECT_TRUE(layer.Holds(*head));

    layer.gameObject().SetActive(false);
    EXPECT_FALSE(layer.Holds(*head)) << "switched off, the layer lets go";
    layer.Add(*head);
    EXPECT_FALSE(layer.Holds(*head)) << "and takes nothing while off";
    EXPECT_EQ(Draw(), withHead);
    layer.gameObject().SetActive(true);
    layer.Add(*head);
    EXPECT_TRUE(layer.Holds(*head));

    engine.Destroy(*mecha);
    Frames(1);
    EXPECT_EQ(layer.RendererCount(), 0);
}

}
