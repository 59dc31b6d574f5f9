#include "glow/GlowFixture.h"

#include "platform/graphics/ParticleSystem.h"
#include "platform/ui/Animator.h"

namespace {

class SetGlowColorTest : public GlowFixture {
protected:
    void SetUp() override
    {
        GlowFixture::SetUp();
        Listen(SoundManager::instance->paintSound.SelectColor, "test select");
    }

    static Color TintOf(SetGlowColor& b) { return b.gameObject().GetComponent<Image>()->color; }
    static const char* LookOf(SetGlowColor& b)
    {
        const Animator::State* state = b.gameObject().GetComponent<Animator>()->ActiveState();
        return state ? state->parameter.c_str() : "resting";
    }
    static Vector2 PlaceOf(SetGlowColor& b) { return b.gameObject().transformAs<RectTransform>()->anchoredPosition; }
    std::vector<SetGlowColor*> Selected() const
    {
        std::vector<SetGlowColor*> out;
        for (SetGlowColor* b : Buttons()) {
            if (b->isSelected)
                out.push_back(b);
        }
        return out;
    }
};

TEST_F(SetGlowColorTest, OpeningSelectsTheGradientButtonAndKeepsTheLastPlainColour)
{
    Open();
    SetGlowColor& gradient = *Buttons()[0];
    EXPECT_EQ(Selected(), (std::vector<SetGlowColor*> {&gradient}));
    EXPECT_TRUE(glow->GradientMode);
    EXPECT_EQ(glow->DrawColor, (Color {1, 0, 0, 1})) << "the starting colour stays";
    EXPECT_EQ(Playing("test select"), 1);

    SetGlowColor& plain = *Buttons()[7];
    Tap(CentreOf(plain));
    Close();
    Open();
    EXPECT_EQ(Selected(), (std::vector<SetGlowColor*> {&gradient}));
    EXPECT_TRUE(glow->GradientMode);
    EXPECT_EQ(glow->DrawColor, TintOf(plain));
}

TEST_F(SetGlowColorTest, ATapMakesTheButtonTheOnlySelectedOne)
{
    Open();
    auto buttons = Buttons();
    Tap(CentreOf(*buttons[3]));
    Tap(CentreOf(*buttons[5]));
    game.RunFrames(20);
    EXPECT_EQ(Selected(), (std::vector<SetGlowColor*> {buttons[5]}));
    EXPECT_STREQ(LookOf(*buttons[5]), "Selected");
    EXPECT_FLOAT_EQ(buttons[5]->gameObject().transform().localScale.x, 1.2f) << "the selected button stands out";
    for (size_t i : {size_t {0}, size_t {3}, size_t {4}}) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(LookOf(*buttons[i]), "Normal");
        EXPECT_FLOAT_EQ(buttons[i]->gameObject().transform().localScale.x, 1);
    }
    EXPECT_FALSE(glow->GradientMode);
    EXPECT_EQ(glow->DrawColor, TintOf(*buttons[5]));
}

TEST_F(SetGlowColorTest, APlainColourThenTheGradientDrawsTheGradientAndTheFinishEffectKeepsTheColour)
{
    Open();
    SetGlowColor& plain = *Buttons()[9];
    Tap(CentreOf(plain));
    Tap(CentreOf(*Buttons()[0]));
    ASSERT_TRUE(glow->GradientMode);
    Stroke({100, 300}, {300, 340});
    ASSERT_EQ(Strokes().size(), 1u);
    EXPECT_EQ(RendererOf(ColourOf(*Strokes()[0])).colorGradient(), glow->GradientColor);
    EXPECT_EQ(glow->DrawColor, TintOf(plain));
    const ParticleSystem* sparks = gm().DrawEffect->GetComponent<ParticleSystem>();
    ASSERT_TRUE(sparks);
    EXPECT_EQ(sparks->main.startColor.colorMin, TintOf(plain)) << "the finish burst is in the plain colour";
}

TEST_F(SetGlowColorTest, TappingTheSameColourTwicePlaysOneSoundAndOneShake)
{
    Open();
    SetGlowColor& b = *Buttons()[2];
    const Vector2 rest = PlaceOf(b);
    const int soundsBefore = Playing("test select");

    Tap(CentreOf(b));
    bool shook = false;
    for (int i = 0; i < 30; ++i, game.RunFrames(1))
        shook |= !(PlaceOf(b) == rest);
    EXPECT_TRUE(shook);
    ASSERT_EQ(PlaceOf(b), rest) << "the shake ends where it began";

    Tap(CentreOf(b));
    for (int i = 0; i < 30; ++i, game.RunFrames(1))
        ASSERT_EQ(PlaceOf(b), rest) << "no second shake";
    EXPECT_EQ(Playing("test select") - soundsBefore, 1);
    EXPECT_EQ(Selected(), (std::vector<SetGlowColor*> {&b}));
}

}
