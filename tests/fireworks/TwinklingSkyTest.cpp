/*
 * Tests that a sky drawn repeatedly with one material looks the same as one drawn for the first
 * time. Drawn() renders the sky alone into its own target at a given time, without running a
 * frame; DrawnAfresh() gives the reference picture through a new copy of the material. Comparing
 * the two shows whether anything kept from an earlier drawing is out of date, after the time moves
 * on or after the texture is applied.
 */
#include "fireworks/FireworksScene.h"

#include "platform/graphics/Camera.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/RenderTexture.h"

#include <memory>

namespace {

// The fireworks screen's night sky, drawn on its own at a chosen time.
class TwinklingSkyTest : public FireworksScene {
protected:
    TwinklingSkyTest() : FireworksScene(1.0 / 60.0, 5, false) {}

    void SetUp() override
    {
        // Has to run first, since it sets `manager`.
        FireworksScene::SetUp();
        sky = manager->gameObject().GetComponent<MeshRenderer>();
        ASSERT_TRUE(sky && sky->material);
    }

    std::vector<Color32> Drawn(float time) const
    {
        RenderTexture target(540, 960);
        RenderContext context {target, *manager->Maincam, time};
        sky->Render(context);
        return target.GetPixels32();
    }
    // The same sky through a material it has never been drawn with.
    std::vector<Color32> DrawnAfresh(float time)
    {
        // Held here while the copy is in use and then put back, so the next Drawn() meets the
        // material that has been drawn before.
        const std::shared_ptr<Material> kept = sky->material;
        sky->material = std::make_shared<Material>(*kept);
        std::vector<Color32> drawn = Drawn(time);
        sky->material = kept;
        return drawn;
    }
    Texture& SkyTexture() const { return *sky->material->GetTexture("_MainTex"); }

    MeshRenderer* sky = nullptr;
};

TEST_F(TwinklingSkyTest, AKeptSkyDrawsWhatAFreshOneDrawsAndOnlyTheStarsTwinkle)
{
    const std::vector<Color32> early = Drawn(0.5f);
    ASSERT_EQ(early, DrawnAfresh(0.5f));
    const std::vector<Color32> later = Drawn(1.9f);
    EXPECT_EQ(later, DrawnAfresh(1.9f));
    // The sky is made at the screen's size, one texel a pixel; a texel
    // that is not opaque is a star.
    const Texture& texture = SkyTexture();
    // The loop uses one index for both screen pixel and texel, which only matches when the widths
    // are equal.
    ASSERT_EQ(texture.Width(), 540);
    int twinkled = 0, offStars = 0;
    for (size_t i = 0; i < early.size(); ++i) {
        if (early[i] == later[i])
            continue;
        ++twinkled;
        offStars += texture.Pixels()[i].a == 255 ? 1 : 0;
    }
    EXPECT_GT(twinkled, 50) << "the stars twinkle";
    EXPECT_EQ(offStars, 0) << "and nothing else changes";
}

TEST_F(TwinklingSkyTest, TheSkyIsDrawnAgainWhenItsTextureIsApplied)
{
    // Drawn once before the texture changes, so that there is an earlier drawing to go out of
    // date.
    const std::vector<Color32> before = Drawn(0.5f);
    Texture& texture = SkyTexture();
    const Color32 painted {20, 250, 30, 255};
    for (int y = 300; y < 340; ++y)
        for (int x = 200; x < 240; ++x)
            texture.SetPixel(x, y, painted);
    EXPECT_EQ(Drawn(0.5f), before) << "not uploaded yet";
    texture.Apply();
    const std::vector<Color32> after = Drawn(0.5f);
    EXPECT_EQ(after, DrawnAfresh(0.5f));
    // Index 220 + 320 * 540 is pixel (220, 320), the middle of the painted 40 x 40 block. The
    // paint is opaque, so it does not twinkle and shows its exact colour.
    EXPECT_EQ(after[220 + 320 * 540], painted);
}

}
