/*
 * Plays the glow drawing screen with simulated taps and drags and reads back what it left behind:
 * line points, sorting orders, sounds, finish bursts, ads and rendered pixels. A stroke is a white
 * line object whose child is the coloured line, so most checks walk from Strokes() to ColourOf()
 * and on to their renderers. Strokes are drawn between Open() and Close(), and tests that loop
 * over cases close the screen each time so that the next case starts with an empty canvas. The
 * last two tests compare the frame built through the shared stroke layer with one in which the
 * strokes draw themselves.
 */
#include "glow/GlowFixture.h"

#include "doubles/AdsMemorySdk.h"
#include "platform/core/ColorSpace.h"

#include <functional>
#include <utility>

namespace {

// Adds to the shared fixture the expected plane position of a pixel, a pixel that lies over the
// colour list, and the sorting orders in a form that compares directly with a table. World() gives
// 960 / 10 = 96 pixels to a unit on both axes.
class GlowManagerTest : public GlowFixture {
protected:
    // Where a pixel lands on the drawing plane: the quad spans the main
    // camera's view, 10 units high and 10 * 540 / 960 wide, centred on 0.
    static Vector3 World(int x, int y) { return {10 * 540.0f / 960.0f * (x / 540.0f - 0.5f), 10 * (y / 960.0f - 0.5f), 0}; }

    // The list's middle, over its buttons.
    Vector2 OverList() { return CentreOf(*glow->ColorRect); }

    // (coloured line, white line) sorting orders of every stroke, oldest first.
    std::vector<std::pair<int, int>> Orders() const
    {
        std::vector<std::pair<int, int>> out;
        // The coloured line takes the lower number of each pair and the white line the next one
        // up, which keeps the white core drawn over its own colour and a later stroke over an
        // earlier one.
        for (GameObject* s : Strokes())
            out.emplace_back(RendererOf(ColourOf(*s)).sortingOrder, RendererOf(*s).sortingOrder);
        return out;
    }
};

TEST_F(GlowManagerTest, ATapMakesAStrokeOfOnePointTwiceThatSmoothsToNothingAndEndsWithTheFinishEffect)
{
    Open();
    Tap(kSky);
    auto strokes = Strokes();
    ASSERT_EQ(strokes.size(), 1u);
    GameObject& white = *strokes[0];
    // The coloured line hangs under the white one, so removing the white object takes both away.
    ASSERT_EQ(white.ChildCount(), 1u);
    GameObject& colour = ColourOf(white);
    EXPECT_EQ(white.name, "White line ");
    EXPECT_EQ(colour.name, "Color line ");
    EXPECT_EQ(white.layer, glow->WhiteLineLayer);
    EXPECT_EQ(colour.layer, glow->ColorLineLayer);

    // The pointer's pixel, truncated: (135, 240) is a quarter of the way in.
    const Vector3 point = World(135, 240);
    // World(135, 240) is 5.625 * (0.25 - 0.5) = -1.40625 across and 10 * (0.25 - 0.5) = -2.5 up.
    // Both lines must hold the same points, or the colour would not lie around the core.
    for (GameObject* line : {&white, &colour}) {
        SCOPED_TRACE(line->name);
        const Line& l = *line->GetComponent<Line>();
        ASSERT_TRUE(l.points.has_value());
        // A press puts its point down twice, so even a tap leaves a line with two ends to draw.
        // The drag test further down sees the same doubled start as {a, a, b}.
        EXPECT_EQ(*l.points, (std::vector<Vector3> {point, point}));
        ASSERT_FALSE(l.bezierDrawingPoints.empty()) << "smoothed on release";
        for (const Vector3& p : Shown(*line))
            EXPECT_EQ(p, point) << "a line of no length";
    }
    EXPECT_EQ(Bursts(), 1);
    // The manager points at the two lines while they are being drawn; null after the release means
    // that no stroke is in progress and the next press starts a new pair.
    EXPECT_EQ(glow->WhiteLine, nullptr);
    EXPECT_EQ(glow->ColorLine, nullptr);
}

TEST_F(GlowManagerTest, StrokesStackByOrderAndUndoAndClearGiveBackTheirOrders)
{
    // Each stroke takes two orders and an undo hands back the two of the newest. After three
    // strokes the orders run to 6; one undo frees 5 and 6, which the next stroke takes again. An
    // undo or clear on an empty canvas must leave the count at 0: taking two off there would start
    // the next stroke at -1 and 0.
    const struct {
        const char* name;
        int before;
        std::function<void(GlowManager&)> then;
        std::vector<std::pair<int, int>> orders; // after one more stroke
    } cases[] = {
        {"three strokes and one more", 3, [](GlowManager&) {}, {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
        {"three strokes, undo, one more", 3, [](GlowManager& g) { g.Undo(); }, {{1, 2}, {3, 4}, {5, 6}}},
        {"three strokes, undo twice, one more", 3, [](GlowManager& g) { g.Undo(); g.Undo(); }, {{1, 2}, {3, 4}}},
        {"three strokes, clear, one more", 3, [](GlowManager& g) { g.ClearLine(); }, {{1, 2}}},
        {"undo on an empty canvas, one stroke", 0, [](GlowManager& g) { g.Undo(); }, {{1, 2}}},
        {"clear on an empty canvas, one stroke", 0, [](GlowManager& g) { g.ClearLine(); }, {{1, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        for (int i = 0; i < c.before; ++i)
            Stroke({100, 200.0f + 60 * static_cast<float>(i)}, {300, 220.0f + 60 * static_cast<float>(i)});
        // Undo twice in one frame reaches a stroke already on its way out.
        c.then(*glow);
        // One frame passes so that the removed strokes are gone before the next is drawn and
        // Orders() lists just the survivors and the new one.
        game.RunFrames(1);
        Stroke({120, 600}, {320, 640});
        EXPECT_EQ(Orders(), c.orders);
        // Closing must also start the orders again, since each case expects its first stroke at
        // {1, 2}.
        Close();
        EXPECT_TRUE(Strokes().empty());
    }
}

TEST_F(GlowManagerTest, UndoAndClearPlayTheirSoundOnlyWhenThereIsAStroke)
{
    const struct {
        const char* name;
        bool withStroke;
        bool undo; // else clear
        int undoSounds;
        int trashSounds;
    } cases[] = {
        {"undo a stroke", true, true, 1, 0},
        {"clear a stroke", true, false, 0, 1},
        {"undo nothing", false, true, 0, 0},
        {"clear nothing", false, false, 0, 0},
    };
    // The clips are tagged with test names so that Playing() can count each of the two apart from
    // other sounds.
    Listen(SoundManager::instance->paintSound.Undo, "test undo");
    Listen(SoundManager::instance->paintSound.TrashBin, "test trash");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        if (c.withStroke)
            Stroke({100, 300}, {300, 300});
        // The game lives on through all four cases, so sounds are counted as a difference from
        // just before the call and a sound from an earlier case does not add to this one.
        const int undoBefore = Playing("test undo"), trashBefore = Playing("test trash");
        if (c.undo)
            glow->Undo();
        else
            glow->ClearLine();
        game.RunFrames(1);
        EXPECT_EQ(Playing("test undo") - undoBefore, c.undoSounds);
        EXPECT_EQ(Playing("test trash") - trashBefore, c.trashSounds);
        EXPECT_TRUE(Strokes().empty());
        Close();
    }
}

TEST_F(GlowManagerTest, DraggingOntoTheColourListEndsTheStrokeUnsmoothedAndDraggingBackDoesNotResumeIt)
{
    Open();
    Down({100, 300});
    Move({200, 300});
    // Reaching the list is what ends the stroke. The two moves after it are back on the sky with
    // the pointer still down, and neither may add a point or begin a second stroke.
    Move(OverList());
    Move({250, 400});
    Move({150, 500});
    // The cut itself plays no burst; the effect belongs to the release that follows.
    ASSERT_EQ(Bursts(), 0);
    Up({150, 500});
    auto strokes = Strokes();
    ASSERT_EQ(strokes.size(), 1u);
    const Vector3 a = World(100, 300), b = World(200, 300);
    for (GameObject* line : {strokes[0], &ColourOf(*strokes[0])}) {
        SCOPED_TRACE(line->name);
        const Line& l = *line->GetComponent<Line>();
        // The points are a = (-1.77, -1.875) twice from the press and b = (-0.73, -1.875) from the
        // one move on the sky. Smoothing happens on a release while drawing, so a stroke cut
        // earlier keeps these corners.
        EXPECT_EQ(*l.points, (std::vector<Vector3> {a, a, b})) << "only the points drawn before the list";
        EXPECT_TRUE(l.bezierDrawingPoints.empty()) << "the cut stroke keeps its points as drawn";
        EXPECT_EQ(Shown(*line), *l.points);
    }
    EXPECT_EQ(Bursts(), 1) << "a release outside the interface still ends with the finish effect";
}

TEST_F(GlowManagerTest, APressOnTheColourListDrawsNothingAndOnlyAReleaseOutsideItPlaysTheFinishEffect)
{
    const struct {
        const char* name;
        bool releaseOnSky;
        int bursts;
    } cases[] = {
        {"released on the sky", true, 1},
        {"released back over the list", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        const Vector2 list = OverList();
        Down(list);
        Move({250, 400});
        Move({150, 500});
        // Both cases press on the list and cross the sky; they differ just in where the pointer
        // goes up, which is what decides the burst. The stroke, in contrast, depends on where the
        // press began, so neither case draws one.
        const Vector2 end = c.releaseOnSky ? Vector2 {150, 500} : list;
        Move(end);
        Up(end);
        EXPECT_TRUE(Strokes().empty());
        EXPECT_EQ(Bursts(), c.bursts);
        Close();
        // Without this wait the burst of the first case would still be there when the second
        // expects none.
        game.RunFrames(70); // the burst goes after a second
    }
}

TEST_F(GlowManagerTest, TheColouredLineTakesTheGradientOrTheColourAndTheCoreStaysWhite)
{
    Open();
    ASSERT_TRUE(glow->GradientMode) << "opening selects the gradient button";
    Stroke({100, 300}, {300, 320});
    // Button 0 is the gradient, so index 4 is a plain colour. Its image carries the tint that the
    // tap must copy into DrawColor.
    SetGlowColor& plain = *Buttons()[4];
    Tap(CentreOf(plain));
    ASSERT_FALSE(glow->GradientMode);
    const Color tint = plain.gameObject().GetComponent<Image>()->color;
    ASSERT_EQ(glow->DrawColor, tint);
    Stroke({100, 500}, {300, 520});

    auto strokes = Strokes();
    ASSERT_EQ(strokes.size(), 2u);
    // The first stroke is checked after the switch to a plain colour, so this also shows that
    // changing the mode leaves finished strokes as they were.
    EXPECT_EQ(RendererOf(ColourOf(*strokes[0])).colorGradient(), glow->GradientColor);
    // A plain colour is still set as a gradient, one with the same colour at both ends; the white
    // core is made the same way.
    EXPECT_EQ(RendererOf(ColourOf(*strokes[1])).colorGradient(), Gradient::Blend(tint, tint));
    for (GameObject* stroke : strokes) {
        EXPECT_EQ(RendererOf(*stroke).colorGradient(), Gradient::Blend(Color::White(), Color::White()));
        EXPECT_FLOAT_EQ(RendererOf(*stroke).startWidth, glow->WhiteLineSize);
        EXPECT_FLOAT_EQ(RendererOf(ColourOf(*stroke)).endWidth, glow->ColorLineSize);
    }
}

TEST_F(GlowManagerTest, AStrokeShowsAWhiteCoreInItsColourGlowingOnTheDarkSky)
{
    Open();
    Tap(CentreOf(*Buttons()[1])); // red
    Stroke({80, 400}, {380, 400}, 10);
    game.RunFrames(70); // past the finish burst
    const Texture& frame = game.session().Frame();
    // The stroke runs level from x = 80 to 380 at y = 400, so (230, 400) is its exact middle, far
    // from both ends. The later samples move straight up from there.
    const Color32 core = frame.GetPixel(230, 400);
    EXPECT_GE(std::min({core.r, core.g, core.b}), 230) << "white in the middle";
    // 96 pixels a unit: the core reaches 4 pixels from the middle, the
    // coloured line 12, its outer half softened.
    const Color32 rim = frame.GetPixel(230, 406);
    EXPECT_GE(rim.r, 230);
    EXPECT_LE(rim.g, rim.r / 2) << "red around the core";
    // Eighteen pixels up is 6 beyond the coloured line's edge, so extra red there can come only
    // from the bloom. The sky sample sits 250 pixels below the stroke as the unlit reference.
    const Color32 glowPixel = frame.GetPixel(230, 418);
    const Color32 sky = frame.GetPixel(230, 150);
    EXPECT_GT(glowPixel.r, sky.r + 20) << "the bloom spreads beyond the line";
    EXPECT_LE(std::max({sky.r, sky.g, sky.b}), 90) << "a dark night sky";
}

TEST_F(GlowManagerTest, TheColourListHasOneButtonPerColourStackedUpFromTheGradientButton)
{
    auto buttons = Buttons();
    ASSERT_EQ(buttons.size(), glow->PaintColors.size());
    const float h = 90 + 10; // the template's height and the gap
    // With 31 buttons the content is 100 * 31 = 3100 high. Positions count from its middle: button
    // 0 sits at 50 - 1550 = -1500, button 16 at 1650 - 1550 = 100, and button 30 at 3050 - 1550 =
    // 1500.
    EXPECT_EQ(glow->ColorRect->content->sizeDelta, (Vector2 {0, h * 31}));
    for (size_t i : {size_t {0}, size_t {1}, size_t {16}, size_t {30}}) {
        SCOPED_TRACE(i);
        SetGlowColor& b = *buttons[i];
        const Image& image = *b.gameObject().GetComponent<Image>();
        EXPECT_EQ(b.isGradient, i == 0);
        if (i == 0) {
            EXPECT_EQ(image.sprite, glow->GradientTool);
        } else {
            EXPECT_EQ(image.color, glow->PaintColors[i]);
        }
        EXPECT_EQ(b.gameObject().transformAs<RectTransform>()->anchoredPosition,
            (Vector2 {30, h * static_cast<float>(i) + h / 2 - h * 31 / 2}));
    }
    Open();
    EXPECT_EQ(Buttons().size(), buttons.size()) << "opening does not build the list again";
}

TEST_F(GlowManagerTest, GeneratColorMakesThirtyHuesAndWhiteAfterAClearFirstElement)
{
    Engine engine;
    GlowManager& g = engine.CreateObject("Glow").AddComponent<GlowManager>();
    // The list starts with one white entry to show that generating replaces what was there: had it
    // been appended to, entry 0 would stay white and the size would be 32.
    g.PaintColors = {Color::White()};
    g.GeneratColor();
    ASSERT_EQ(g.PaintColors.size(), 31u);
    EXPECT_EQ(g.PaintColors[0], Color::Clear());
    EXPECT_EQ(g.PaintColors[1], (Color {1, 0, 0, 1}));
    // At the checked entries the hue is (i - 1) * 12 degrees: entry 1 is 0, entry 16 is 15 * 12 =
    // 180 and entry 29 is 28 * 12 = 336. The last entry is white and takes no hue.
    EXPECT_EQ(g.PaintColors[16], (Color {0, 1, 1, 1})) << "hue 180";
    EXPECT_EQ(g.PaintColors[29], HsbToRgb(336, 1, 1, 1));
    EXPECT_EQ(g.PaintColors[30], Color::White());
}

TEST_F(GlowManagerTest, OpeningHidesTheBannerAndBackOffersAnInterstitialSwitchesTheBloomOffAndGoesHome)
{
    AdsMemorySdk::MemoryBanner* banner = game.ads().LatestBanner();
    ASSERT_TRUE(banner);
    // Both ads must report that they loaded before the screen opens: the banner has to be visible
    // for its hiding to mean something, and the interstitial has to be ready for Back() to show
    // it.
    banner->DeliverLoaded();
    AdsMemorySdk::MemoryInterstitial* interstitial = game.ads().LatestInterstitial();
    ASSERT_TRUE(interstitial);
    interstitial->DeliverLoaded();
    ASSERT_TRUE(banner->IsVisible());

    gm().game = GameManager::Game::glow;
    Open();
    EXPECT_FALSE(banner->IsVisible());
    EXPECT_TRUE(glow->Glowcam->postProcessEnabled) << "the bloom is on while the screen is open";
    Stroke({100, 300}, {300, 300});

    glow->Back();
    // The ad, the bloom and the game state change within the call to Back(), before a frame runs.
    // The panel swap and the removal of the strokes are given 240 frames.
    EXPECT_EQ(interstitial->ShowCount(), 1);
    EXPECT_FALSE(glow->Glowcam->postProcessEnabled);
    EXPECT_EQ(gm().game, GameManager::Game::home);
    game.RunFrames(240);
    EXPECT_FALSE(gm().GlowPanel->activeSelf());
    EXPECT_TRUE(gm().MainParent->activeSelf());
    EXPECT_TRUE(Strokes().empty()) << "closing the screen removes the strokes";
    EXPECT_EQ(glow->OrderCount, 0);
}

// A finished stroke never changes: it is shaded once, into the stroke
// layer, and the frame shows exactly what it showed when every stroke was
// shaded again each frame.
TEST_F(GlowManagerTest, FinishedStrokesAreDrawnThroughTheStrokeLayerAndTheOneBeingDrawnDrawsItself)
{
    Open();
    LineLayer& layer = *glow->StrokeLayer;
    Stroke({80, 200}, {380, 700}); // in the gradient the screen opens with
    Tap(CentreOf(*Buttons()[5]));
    Stroke({60, 650}, {420, 300}); // in a plain colour
    Down({120, 820});
    Move({220, 760});
    // This stroke is finished by the cut, not by a release on the sky, and must reach the layer
    // all the same.
    Move(OverList()); // cut by the colour list
    Up(OverList());
    Down({300, 150});
    Move({200, 450});
    Move({100, 600});
    auto strokes = Strokes();
    ASSERT_EQ(strokes.size(), 4u);
    for (size_t i = 0; i < strokes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "stroke " << i);
        // The pointer is still down on the fourth stroke, so it may not be in the layer yet: its
        // points can still change, while the layer keeps what it has shaded.
        const bool finished = i + 1 < strokes.size();
        EXPECT_EQ(layer.Holds(RendererOf(*strokes[i])), finished);
        EXPECT_EQ(layer.Holds(RendererOf(ColourOf(*strokes[i]))), finished);
    }
    ExpectDrawnAsByTheStrokesThemselves();

    Up({100, 600});
    // Four strokes of two lines each make 8.
    EXPECT_EQ(layer.LineCount(), 8) << "released, the last one goes to the layer too";
    game.RunFrames(1);
    ExpectDrawnAsByTheStrokesThemselves();
}

// Each step leaves the layer with less light, or none: what it took out
// must be exactly what the gone strokes had put in.
TEST_F(GlowManagerTest, UndoClearAndReopeningLeaveTheScreenAsTheStrokesThemselvesWouldDrawIt)
{
    Open();
    for (int i = 0; i < 5; ++i)
        Stroke({60.0f + 70 * static_cast<float>(i), 150}, {400.0f - 60 * static_cast<float>(i), 800});
    // The steps run in order on one screen and each count builds on the one before: 10 - 2 = 8,
    // then 8 + 2 = 10, then two undos give 10 - 4 = 6. Moving a step changes the counts after it.
    const struct {
        const char* name;
        std::function<void()> step;
        int lines;
    } steps[] = {
        {"five crossing strokes", [] {}, 10},
        {"an undo", [this] { glow->Undo(); }, 8},
        {"a new stroke", [this] { Stroke({100, 500}, {420, 520}); }, 10},
        {"two undos in one frame", [this] {
             glow->Undo();
             glow->Undo();
         }, 6},
        {"a clear", [this] { glow->ClearLine(); }, 0},
        {"a stroke after the clear", [this] { Stroke({200, 200}, {300, 800}); }, 2},
        {"closed and opened again", [this] {
             Close();
             Open();
         }, 0},
        {"a stroke on the reopened screen", [this] { Stroke({90, 300}, {410, 640}); }, 2},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.step();
        game.RunFrames(2);
        EXPECT_EQ(glow->StrokeLayer->LineCount(), s.lines);
        ExpectDrawnAsByTheStrokesThemselves();
    }
}

}
