/*
 * Tests the buttons of the glow screen's colour list: which one is selected, what the selection
 * does to the drawing colour and gradient mode, and how the chosen button sounds, shakes and
 * grows. Taps go through the pointer, apart from one made directly on the last button, and the
 * results are read from the manager, the button's animator and its place in the list. Opening the
 * screen selects the gradient button and plays the selection sound, so tests that count sounds
 * take their starting count after Open().
 */
#include "glow/GlowFixture.h"

#include "platform/graphics/ParticleSystem.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Canvas.h"

#include <algorithm>

namespace {

class SetGlowColorTest : public GlowFixture {
protected:
    void SetUp() override
    {
        // The base set-up goes first, since the next line reaches the sounds through
        // SoundManager::instance.
        GlowFixture::SetUp();
        Listen(SoundManager::instance->paintSound.SelectColor, "test select");
    }

    static Color TintOf(SetGlowColor& b) { return b.gameObject().GetComponent<Image>()->color; }
    static const char* LookOf(SetGlowColor& b)
    {
        const Animator::State* state = b.gameObject().GetComponent<Animator>()->ActiveState();
        // The text belongs to the animator's state, so compare it at once and do not keep the
        // pointer. With no active state the button counts as resting.
        return state ? state->parameter.c_str() : "resting";
    }
    static Vector2 PlaceOf(SetGlowColor& b) { return b.gameObject().transformAs<RectTransform>()->anchoredPosition; }
    // What of `object` can show: the screen cut down by every clipping
    // rectangle above it, in screen pixels.
    static Rect VisibleArea(const GameObject& object)
    {
        float x0 = 0, y0 = 0, x1 = 540, y1 = 960;
        // The walk starts at the parent, so a mask on the object itself is left out. Disabled
        // masks do not clip and are skipped.
        for (const GameObject* o = object.parent(); o; o = o->parent()) {
            const auto* mask = o->GetComponent<RectMask2D>();
            if (!mask || !mask->enabled())
                continue;
            const Rect r = o->transformAs<RectTransform>()->ScreenRect();
            x0 = std::max(x0, r.x);
            y0 = std::max(y0, r.y);
            x1 = std::min(x1, r.xMax());
            y1 = std::min(y1, r.yMax());
        }
        // Clips that do not overlap give a negative width or height, and no rectangle of ordinary
        // size passes Inside() against that.
        return {x0, y0, x1 - x0, y1 - y0};
    }
    static bool Inside(const Rect& inner, const Rect& outer)
    {
        return inner.x >= outer.x && inner.y >= outer.y && inner.xMax() <= outer.xMax() && inner.yMax() <= outer.yMax();
    }
    std::vector<SetGlowColor*> Selected() const
    {
        // Collects every selected button in list order, so a comparison with a list of one fails
        // both when none is selected and when two are.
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
    // The plain choice is made to be dropped: reopening goes back to the gradient button, yet
    // DrawColor keeps this tint.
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
    // Gives the animators time to settle, so the scales can be compared with their end values of
    // 1.2 and 1.
    game.RunFrames(20);
    EXPECT_EQ(Selected(), (std::vector<SetGlowColor*> {buttons[5]}));
    EXPECT_STREQ(LookOf(*buttons[5]), "Selected");
    EXPECT_FLOAT_EQ(buttons[5]->gameObject().transform().localScale.x, 1.2f) << "the selected button stands out";
    // Button 0 was selected by opening, 3 by the first tap, and 4 not at all; all three must look
    // the same afterwards.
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
    // The burst follows DrawColor, which selecting the gradient does not touch, so it differs from
    // the stroke just drawn.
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
    // The frame runs in the loop's step, so the first look is at the button right after the tap.
    for (int i = 0; i < 30; ++i, game.RunFrames(1))
        shook |= !(PlaceOf(b) == rest);
    EXPECT_TRUE(shook);
    // The button must be back at rest before the second tap, or the loop below would mistake the
    // end of the first shake for a second one.
    ASSERT_EQ(PlaceOf(b), rest) << "the shake ends where it began";

    Tap(CentreOf(b));
    for (int i = 0; i < 30; ++i, game.RunFrames(1))
        ASSERT_EQ(PlaceOf(b), rest) << "no second shake";
    EXPECT_EQ(Playing("test select") - soundsBefore, 1);
    EXPECT_EQ(Selected(), (std::vector<SetGlowColor*> {&b}));
}

// The selected button grows and shakes; at the ends of the list, where its
// slot meets the list's edge, its ring must still show whole.
TEST_F(SetGlowColorTest, TheSelectionRingShowsWholeAtEitherEndOfTheList)
{
    const struct {
        const char* name;
        bool last;
    } cases[] = {{"the gradient button, selected on opening", false}, {"the last button, list scrolled to its top", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        SetGlowColor& button = c.last ? *Buttons().back() : *Buttons().front();
        if (c.last) {
            // Buttons stack upwards, so the last one is at the top, and scrolling to 1 brings it
            // into view. It is then tapped directly, without the pointer.
            glow->ColorRect->SetVerticalNormalizedPosition(1);
            game.RunFrames(1);
            button.Tap();
        }
        ASSERT_TRUE(button.isSelected);
        GameObject* ring = button.gameObject().FindChild("Ring");
        ASSERT_TRUE(ring);
        // Through the shake and the grow, and at rest.
        for (int frame = 0; frame < 40; ++frame, game.RunFrames(1)) {
            ASSERT_TRUE(ring->activeInHierarchy());
            const Rect shown = ring->transformAs<RectTransform>()->ScreenRect();
            const Rect visible = VisibleArea(*ring);
            ASSERT_TRUE(Inside(shown, visible))
                << "frame " << frame << ": ring " << shown.x << ", " << shown.y << " to " << shown.xMax() << ", "
                << shown.yMax() << " in " << visible.x << ", " << visible.y << " to " << visible.xMax() << ", " << visible.yMax();
        }
        // Without this the loop would also pass for a button that stayed small.
        EXPECT_FLOAT_EQ(button.gameObject().transform().localScale.x, 1.2f) << "it did grow";
        Close();
    }
}

}
