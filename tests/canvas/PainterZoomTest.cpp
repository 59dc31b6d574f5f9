#include "app/SetDisablePanel.h"
#include "canvas/ColouringScene.h"
#include "canvas/Painter.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Screen.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/ui/RectTransform.h"
#include "support/TempDir.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kFlower = 1;
// The flower's face on the screen at 1x, window pixels (origin top-left).
constexpr Vector2 kFace {270, 425};

// Pointers in window pixels, each call one frame unless it says otherwise.
struct Hands {
    TestGame& game;

    static Vector2 Engine(Vector2 window) { return {window.x, static_cast<float>(Screen::height()) - window.y}; }
    InputState& In() { return game.engine().input(); }
    void Frame() { game.RunFrames(1); }

    void Down(Vector2 at, PointerId pointer = PointerId::Primary) { In().QueuePointerDown(Engine(at), pointer); Frame(); }
    void Move(Vector2 at, PointerId pointer = PointerId::Primary) { In().QueuePointerMove(Engine(at), pointer); Frame(); }
    void Up(Vector2 at, PointerId pointer = PointerId::Primary) { In().QueuePointerUp(Engine(at), pointer); Frame(); }
    void Wheel(Vector2 at, float notches) { In().QueueWheel(Engine(at), notches); Frame(); }
    // Down at `from`, `steps` moves of a frame each to `to`, up.
    void Drag(Vector2 from, Vector2 to, int steps, PointerId pointer = PointerId::Primary)
    {
        Down(from, pointer);
        for (int i = 1; i <= steps; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(steps);
            Move(from + (to - from) * t, pointer);
        }
        Up(to, pointer);
    }
    // Two fingers side by side about a middle moving from `from` to `to`,
    // their spread going from `spreadFrom` to `spreadTo`; both go down in
    // one frame, move together and lift together.
    void Pinch(Vector2 from, Vector2 to, float spreadFrom, float spreadTo, int steps = 10)
    {
        auto fingers = [&](int i, PointerId pointer) {
            float t = static_cast<float>(i) / static_cast<float>(steps);
            float half = (spreadFrom + (spreadTo - spreadFrom) * t) * 0.5f;
            Vector2 middle = from + (to - from) * t;
            return Engine({middle.x + (pointer == PointerId::Primary ? -half : half), middle.y});
        };
        In().QueuePointerDown(fingers(0, PointerId::Primary), PointerId::Primary);
        In().QueuePointerDown(fingers(0, PointerId::Second), PointerId::Second);
        Frame();
        for (int i = 1; i <= steps; ++i) {
            In().QueuePointerMove(fingers(i, PointerId::Primary), PointerId::Primary);
            In().QueuePointerMove(fingers(i, PointerId::Second), PointerId::Second);
            Frame();
        }
        In().QueuePointerUp(fingers(steps, PointerId::Primary), PointerId::Primary);
        In().QueuePointerUp(fingers(steps, PointerId::Second), PointerId::Second);
        Frame();
    }
};

std::vector<Color32> ColourLayer(Painter& painter) { return painter.FinalRendererTexture->GetPixels32(); }

int Difference(Color32 a, Color32 b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Pixels that the paint changed clearly, not only in an anti-aliased rim.
int CountPainted(const std::vector<Color32>& layer, const std::vector<Color32>& before)
{
    int count = 0;
    for (size_t i = 0; i < layer.size(); ++i)
        count += Difference(layer[i], before[i]) > 96;
    return count;
}

class PainterZoomTest : public testing::Test {
protected:
    void SetUp() override
    {
        game = std::make_unique<TestGame>(dir.Path());
        painter = &OpenPicture(*game, kFlower);
        hands = std::make_unique<Hands>(Hands {*game});
    }

    TempDir dir;
    std::unique_ptr<TestGame> game;
    Painter* painter = nullptr;
    std::unique_ptr<Hands> hands;
};

// How the picture is zoomed before the stroke, and so where it shows what
// window point u shows at 1x: zoomed by `Zoom` about kFace, then dragged by
// `Pan` window pixels, at kFace + (u - kFace) * Zoom + Pan.
struct ZoomCase {
    const char* Name;
    std::function<void(Hands&)> Gesture;
    float Zoom;
    Vector2 Pan;
};

// A stroke made zoomed in lands on the canvas exactly where, and as wide as,
// the same stroke at 1x at the mapped place, inside the region of its press.
TEST_F(PainterZoomTest, AZoomedStrokePaintsWhatTheStrokeAtTheMappedPlacePaints)
{
    const ZoomCase cases[] = {
        {"pinch to 3x", [](Hands& h) { h.Pinch(kFace, kFace, 40, 120); }, 3, {}},
        {"pinch to 3x, then a two-finger pan",
            [](Hands& h) {
                h.Pinch(kFace, kFace, 40, 120);
                h.Pinch({300, 500}, {270, 520}, 100, 100);
            },
            3, {-30, 20}},
        {"five wheel notches", [](Hands& h) { h.Wheel(kFace, 5); }, std::pow(1.25f, 5.0f), {}},
        {"wheel, then a right-button drag",
            [](Hands& h) {
                h.Wheel(kFace, 3);
                h.Wheel(kFace, 1);
                h.Drag({200, 600}, {240, 575}, 5, PointerId::Pan);
            },
            std::pow(1.25f, 4.0f), {40, -25}},
    };
    // A stroke across the face, above the eyes, as it lies at 1x.
    const Vector2 from {252, 424}, to {288, 428};
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<Color32> bare = ColourLayer(*painter);
        c.Gesture(*hands);
        ASSERT_NEAR(painter->View().Zoom(), c.Zoom, 1e-4f);
        EXPECT_EQ(ColourLayer(*painter), bare) << "the gestures paint nothing";
        auto zoomedAt = [&](Vector2 u) { return kFace + (u - kFace) * c.Zoom + c.Pan; };
        hands->Drag(zoomedAt(from), zoomedAt(to), 10);
        const std::vector<Color32> zoomed = ColourLayer(*painter);
        const std::vector<uint8_t> lock = painter->LockPixelState;
        painter->Undo();
        ASSERT_EQ(ColourLayer(*painter), bare);

        painter->ResetView();
        hands->Drag(from, to, 10);
        const std::vector<Color32> whole = ColourLayer(*painter);
        painter->Undo();

        int worst = 0, outside = 0;
        const int w = painter->texWidth;
        for (size_t i = 0; i < bare.size(); ++i) {
            worst = std::max(worst, Difference(zoomed[i], whole[i]));
            const size_t x = i % static_cast<size_t>(w);
            // A span's line reaches the line pixel on either side of it.
            const bool inRegion = lock[i] || (x > 0 && lock[i - 1]) || (x + 1 < static_cast<size_t>(w) && lock[i + 1]);
            outside += !inRegion && !(zoomed[i] == bare[i]);
        }
        EXPECT_GT(CountPainted(whole, bare), 1000) << "the stroke at 1x paints";
        EXPECT_EQ(CountPainted(zoomed, bare), CountPainted(whole, bare));
        EXPECT_LE(worst, 4) << "the two strokes differ by float rounding at most";
        EXPECT_EQ(outside, 0) << "pixels painted outside the region of the press";
    }
}

// The display pass and the pointer mapping are one view: at any zoom and
// pan the screen shows, under the pointer, the canvas pixel it paints, and
// glitter where that pixel has it. The quad itself, and with it the frame of
// bars around it, stays put.
TEST_F(PainterZoomTest, TheScreenShowsTheCanvasPixelUnderThePointer)
{
    // A canvas of dark 6 x 6 blocks, each its own colour, with animated
    // glitter over a third of it in squares.
    const int w = painter->texWidth, h = painter->texHeight;
    auto block = [](int x, int y) {
        int bx = x / 6, by = y / 6;
        return Color32 {static_cast<uint8_t>(bx * 37 % 151), static_cast<uint8_t>(by * 53 % 151),
            static_cast<uint8_t>((bx + 3 * by) * 29 % 151), 255};
    };
    auto glitter = [](int x, int y) { return (x / 30 + y / 30) % 3 == 0; };
    Texture pattern(w, h), stars(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            pattern.SetPixel(x, y, block(x, y));
            stars.SetPixel(x, y, Color32 {255, 255, 255, static_cast<uint8_t>(glitter(x, y) ? 255 : 0)});
        }
    }
    Graphics::Blit(pattern, *painter->FinalRendererTexture);
    Graphics::Blit(stars, *painter->StarRendererTexture);
    auto* quad = painter->gameObject().GetComponent<MeshRenderer>();
    ASSERT_TRUE(quad);
    const Bounds quadBounds = quad->bounds();
    const Rect area = painter->CustomSize->ScreenRect();

    struct Case {
        const char* Name;
        std::function<void(Hands&)> Gesture;
    };
    const Case cases[] = {
        {"whole", [](Hands&) {}},
        {"3x about the face", [](Hands& hand) { hand.Pinch(kFace, kFace, 40, 120); }},
        {"then panned", [](Hands& hand) { hand.Drag({300, 300}, {200, 420}, 6, PointerId::Pan); }},
        {"4x at the top right corner", [](Hands& hand) { hand.Wheel({455, 105}, 20); }},
        {"then dragged past the bottom left",
            [](Hands& hand) {
                for (int i = 0; i < 4; ++i)
                    hand.Drag({100, 880}, {450, 110}, 4, PointerId::Pan);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Gesture(*hands);
        game->RunFrames(1);
        const Texture& frame = game->session().Frame();
        int checked = 0, glittering = 0, wrong = 0;
        for (int sy = static_cast<int>(area.y) + 4; sy < static_cast<int>(area.yMax()) - 4; sy += 5) {
            for (int sx = static_cast<int>(area.x) + 4; sx < static_cast<int>(area.xMax()) - 4; sx += 5) {
                auto at = painter->PointerToCanvas({static_cast<float>(sx) + 0.5f, static_cast<float>(sy) + 0.5f});
                ASSERT_TRUE(at);
                int cx = static_cast<int>(at->x), cy = static_cast<int>(at->y);
                if (cx < 1 || cy < 1 || cx + 1 >= w || cy + 1 >= h)
                    continue;
                // Only where the neighbouring canvas pixels agree, so the
                // display's bilinear blend has one colour to show.
                bool uniform = true;
                for (int j = -1; j <= 1; ++j) {
                    for (int i = -1; i <= 1; ++i) {
                        uniform = uniform && block(cx + i, cy + j) == block(cx, cy)
                            && glitter(cx + i, cy + j) == glitter(cx, cy);
                    }
                }
                if (!uniform)
                    continue;
                ++checked;
                glittering += glitter(cx, cy);
                // Glitter always lightens a dark pixel, by a fifth at least.
                const int lighter = Difference(frame.GetPixel(sx, sy), block(cx, cy));
                wrong += glitter(cx, cy) ? lighter < 15 : lighter > 1;
            }
        }
        EXPECT_GT(checked, 500);
        EXPECT_GT(glittering, 50);
        EXPECT_EQ(wrong, 0) << "screen points showing another canvas pixel than they paint";
        const Bounds now = quad->bounds();
        EXPECT_EQ(now.center, quadBounds.center);
        EXPECT_EQ(now.size, quadBounds.size);
    }
    // The part on show stayed inside the picture all along: dragged past
    // its corner, the quad's corner shows the canvas's corner.
    auto corner = painter->PointerToCanvas({area.x + 0.5f, area.y - 1.5f});
    ASSERT_TRUE(corner);
    EXPECT_LT(corner->x, 1);
    EXPECT_LT(corner->y, 1);
}

// A second finger after the stroke is under way ends it where it is: what
// it painted stays, as one undo step, and nothing more is painted while the
// fingers pinch, nor by the first finger after the second lifts. The pan
// button pressed mid-stroke does the same.
TEST_F(PainterZoomTest, ASecondPointerMidStrokeEndsTheStrokeWithoutAJump)
{
    for (PointerId other : {PointerId::Second, PointerId::Pan}) {
        SCOPED_TRACE(other == PointerId::Second ? "second finger" : "pan button");
        const std::vector<Color32> bare = ColourLayer(*painter);
        const int steps = painter->SavedElement;
        hands->Down({252, 424});
        for (int i = 1; i <= 15; ++i)
            hands->Move({252.0f + 2.0f * static_cast<float>(i), 424});
        const std::vector<Color32> stroke = ColourLayer(*painter);
        ASSERT_GT(CountPainted(stroke, bare), 100);

        // The other pointer comes down while the first jumps across the face.
        hands->In().QueuePointerMove(Hands::Engine({300, 470}));
        hands->In().QueuePointerDown(Hands::Engine({330, 380}), other);
        hands->Frame();
        hands->Move({340, 360}, other);
        hands->Move({250, 480});
        hands->Up({340, 360}, other);
        hands->Move({260, 440});
        hands->Up({260, 440});
        EXPECT_EQ(ColourLayer(*painter), stroke) << "nothing painted after the other pointer came down";
        EXPECT_EQ(painter->SavedElement, steps + 1) << "the stroke is one undo step";
        painter->Undo();
        EXPECT_EQ(ColourLayer(*painter), bare);

        // The next stroke paints as ever.
        painter->ResetView();
        hands->Drag({252, 424}, {288, 428}, 5);
        EXPECT_GT(CountPainted(ColourLayer(*painter), bare), 100);
        painter->Undo();
    }
}

// Two fingers that land together are a pinch from the start: whatever the
// first finger's press painted in the frame before the second arrived is
// taken back, with no undo step, for every tool.
TEST_F(PainterZoomTest, FingersLandingTogetherPaintNothing)
{
    struct Case {
        const char* Name;
        std::function<void(Painter&)> Tool;
    };
    const Case cases[] = {
        {"brush", [](Painter& p) { p.BrushButton(true); }},
        {"bucket", [](Painter& p) { p.BucketButton(); }},
        {"animated glitter", [](Painter& p) { p.GlitterAnimButton(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Tool(*painter);
        game->RunFrames(30);
        const std::vector<Color32> bare = ColourLayer(*painter);
        const std::vector<Color32> stars = painter->StarTexutrePixels;
        const int steps = painter->SavedElement;
        hands->Down({250, 425});
        ASSERT_NE(ColourLayer(*painter), bare) << "the press painted at once";
        hands->Down({300, 425}, PointerId::Second);
        EXPECT_EQ(ColourLayer(*painter), bare);
        for (int i = 1; i <= 5; ++i) {
            hands->In().QueuePointerMove(Hands::Engine({250.0f - 10.0f * static_cast<float>(i), 425}));
            hands->In().QueuePointerMove(Hands::Engine({300.0f + 10.0f * static_cast<float>(i), 425}), PointerId::Second);
            hands->Frame();
        }
        hands->Up({200, 425});
        hands->Up({350, 425}, PointerId::Second);
        EXPECT_EQ(ColourLayer(*painter), bare);
        EXPECT_EQ(painter->StarTexutrePixels, stars);
        EXPECT_EQ(painter->SavedElement, steps) << "no undo step";
        EXPECT_NEAR(painter->View().Zoom(), 3, 1e-3f) << "the pair pinched";
        painter->ResetView();
    }
}

// Over the picture the wheel zooms about the mouse. The interface keeps its
// pointers: a pinch whose first finger presses the palette, the wheel over
// a strip, a right-button drag begun on one, and all of them over the
// picture while the fader blocks it (as during a screen move), leave the
// view alone.
TEST_F(PainterZoomTest, GesturesOnTheInterfaceLeaveTheViewAlone)
{
    const Vector2 mouse = Hands::Engine({150, 700});
    auto before = painter->PointerToCanvas(mouse);
    hands->Wheel({150, 700}, 2);
    EXPECT_FLOAT_EQ(painter->View().Zoom(), 1.5625f);
    auto after = painter->PointerToCanvas(mouse);
    ASSERT_TRUE(before && after);
    EXPECT_NEAR(after->x, before->x, 0.01f) << "the picture under the mouse stays under it";
    EXPECT_NEAR(after->y, before->y, 0.01f);

    const Vector2 offset = painter->View().Offset();
    auto gestures = [this](Vector2 first, Vector2 second, Vector2 elsewhere) {
        hands->In().QueuePointerDown(Hands::Engine(first));
        hands->In().QueuePointerDown(Hands::Engine(second), PointerId::Second);
        hands->Frame();
        hands->Move(elsewhere, PointerId::Second);
        hands->Up(first);
        hands->Up(elsewhere, PointerId::Second);
        hands->Wheel(first, 3);
        hands->Drag(first, elsewhere, 4, PointerId::Pan);
    };
    gestures({500, 500}, {300, 500}, {100, 500}); // on the palette
    gestures({40, 300}, {200, 300}, {300, 200});  // on the tool strip
    ASSERT_TRUE(GameManager::instance->DisablePanel);
    GameManager::instance->DisablePanel->blocksRaycasts(true);
    gestures({300, 500}, {200, 450}, {100, 300});
    GameManager::instance->DisablePanel->blocksRaycasts(false);
    EXPECT_FLOAT_EQ(painter->View().Zoom(), 1.5625f);
    EXPECT_EQ(painter->View().Offset(), offset);
    EXPECT_EQ(painter->SavedElement, 0) << "nothing was painted";
}

// The wheel turned while a stroke is held moves the picture under the
// pointer; the stroke goes on from where the pointer now is on the picture
// instead of joining the two places with a line.
TEST_F(PainterZoomTest, AStrokeHeldThroughAWheelZoomDoesNotJump)
{
    const Vector2 pointer {150, 800}; // on the background, which reaches far
    hands->Down(pointer);
    hands->Move(pointer + Vector2 {4, 0});
    const std::vector<Color32> before = ColourLayer(*painter);
    hands->Wheel({440, 880}, 4);
    ASSERT_GT(painter->View().Zoom(), 2);
    hands->Move(pointer + Vector2 {8, 0});
    auto now = painter->PointerToCanvas(Hands::Engine(pointer + Vector2 {8, 0}));
    ASSERT_TRUE(now);
    const std::vector<Color32> after = ColourLayer(*painter);
    hands->Up(pointer + Vector2 {8, 0});
    const int w = painter->texWidth;
    int changed = 0, far = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] == before[i])
            continue;
        ++changed;
        Vector2 p {static_cast<float>(i % static_cast<size_t>(w)) + 0.5f, static_cast<float>(i / static_cast<size_t>(w)) + 0.5f};
        far += Vector2::Distance(p, *now) > painter->BrushSize + 4;
    }
    EXPECT_GT(changed, 0) << "the stroke goes on";
    EXPECT_EQ(far, 0) << "pixels painted away from the pointer's place on the picture";
}

// Pausing keeps the view; leaving the picture shows it whole again, and so
// does the next picture opened.
TEST_F(PainterZoomTest, LeavingThePictureShowsItWholeAgainButPausingDoesNot)
{
    hands->Pinch(kFace, kFace, 40, 120);
    ASSERT_NEAR(painter->View().Zoom(), 3, 1e-3f);
    game->engine().SetApplicationPaused(true);
    game->RunFrames(2);
    game->engine().SetApplicationPaused(false);
    game->RunFrames(2);
    EXPECT_NEAR(painter->View().Zoom(), 3, 1e-3f);

    game->TapObject("BackButton");
    EXPECT_EQ(painter->View().Zoom(), 1);
    game->RunFrames(240);
    game->TapObject("Image 2"); // in the gallery
    for (int i = 0; i < 200 && !painter->IsReady(); ++i)
        game->RunFrames(1);
    ASSERT_TRUE(painter->IsReady());
    EXPECT_EQ(painter->View().Zoom(), 1);
    game->RunFrames(120); // the fade-in ends
    hands->Wheel(kFace, 4);
    EXPECT_GT(painter->View().Zoom(), 2) << "the next picture zooms as the first did";
}

}
