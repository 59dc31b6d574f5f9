#include "glow/GlowFixture.h"

#include "platform/graphics/Material.h"
#include "platform/graphics/MeshRenderer.h"

#include <memory>

namespace {

// The glow screen's night sky, drawn on its own at a chosen time.
class StarrySkyTest : public GlowFixture {
protected:
    void SetUp() override
    {
        GlowFixture::SetUp();
        Open();
        sky = glow->gameObject().GetComponent<MeshRenderer>();
        ASSERT_TRUE(sky && sky->material);
    }

    std::vector<Color32> Drawn(float time) const
    {
        RenderTexture target(540, 960);
        RenderContext context {target, *glow->Maincam, time};
        sky->Render(context);
        return target.GetPixels32();
    }
    // The same sky through a material it has never been drawn with.
    std::vector<Color32> DrawnAfresh(float time)
    {
        const std::shared_ptr<Material> kept = sky->material;
        sky->material = std::make_shared<Material>(*kept);
        std::vector<Color32> drawn = Drawn(time);
        sky->material = kept;
        return drawn;
    }
    Texture& SkyTexture() const { return *sky->material->GetTexture("_MainTex"); }
    Texture& Stars() const { return *sky->material->GetTexture("_StarBackgroundTex"); }

    MeshRenderer* sky = nullptr;
};

TEST_F(StarrySkyTest, AKeptSkyDrawsWhatAFreshOneDrawsAndOnlyTheStarsTwinkle)
{
    const std::vector<Color32> early = Drawn(1.0f);
    ASSERT_EQ(early, DrawnAfresh(1.0f));
    const std::vector<Color32> later = Drawn(2.7f);
    EXPECT_EQ(later, DrawnAfresh(2.7f));

    // Pixels that changed with the time show stars.
    int twinkled = 0, offStars = 0;
    const Texture& stars = Stars();
    for (int y = 0; y < 960; ++y) {
        for (int x = 0; x < 540; ++x) {
            const size_t i = static_cast<size_t>(x + y * 540);
            if (early[i] == later[i])
                continue;
            ++twinkled;
            // The quad stretches the star texture over the screen.
            const int sx = std::min(stars.Width() - 1, x * stars.Width() / 540);
            const int sy = std::min(stars.Height() - 1, y * stars.Height() / 960);
            offStars += stars.GetPixel(sx, sy).a == 0 ? 1 : 0;
        }
    }
    EXPECT_GT(twinkled, 100) << "the stars twinkle";
    EXPECT_EQ(offStars, 0) << "and nothing else changes";
}

// The stretched sky is kept for the textures as they were uploaded: a
// change shows once it is applied, and not before.
TEST_F(StarrySkyTest, TheSkyIsStretchedAgainWhenItsTextureIsApplied)
{
    const std::vector<Color32> before = Drawn(1.0f);
    Texture& texture = SkyTexture();
    const Color32 painted {250, 20, 30, 255};
    for (int y = 100; y < 140; ++y)
        for (int x = 100; x < 140; ++x)
            texture.SetPixel(x, y, painted);
    EXPECT_EQ(Drawn(1.0f), before) << "not uploaded yet";
    texture.Apply();
    const std::vector<Color32> after = Drawn(1.0f);
    EXPECT_EQ(after, DrawnAfresh(1.0f));
    // The sky texture is made for 540 x 960, so texel (120, 120) is pixel (120, 120).
    EXPECT_EQ(after[120 + 120 * 540], painted);
}

}
