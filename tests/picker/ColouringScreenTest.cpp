#include "app/GameManager.h"
#include "canvas/Painter.h"
#include "picker/InfiniteScroll.h"
#include "picker/SwatchStrip.h"
#include "platform/core/Screen.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Sprite.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "support/TempDir.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Opens picture `id` on the colouring screen the way a gallery tap does,
// waits until the canvas is ready and the fade has ended.
Painter& OpenPicture(TestGame& game, int id)
{
    game.RunFrames(40);
    GameManager::instance->SelectedImageID = id;
    GameManager::instance->Play();
    for (int i = 0; i < 200 && !(Painter::instance && Painter::instance->IsReady()); ++i)
        game.RunFrames(1);
    EXPECT_TRUE(Painter::instance && Painter::instance->IsReady()) << "the canvas opened";
    game.RunFrames(40);
    return *Painter::instance;
}

bool Overlap(const Rect& a, const Rect& b) { return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax(); }

// Something a tap works: a scroll view is not one, it holds them.
bool IsControl(const GameObject& o)
{
    if (o.GetComponent<ScrollRect>())
        return false;
    for (auto& c : o.Components()) {
        DumpFields f;
        c->Describe(f);
        if (c->enabled() && !f.bound.empty())
            return true;
    }
    return false;
}

void Walk(GameObject& o, const std::function<void(GameObject&)>& visit)
{
    if (!o.activeInHierarchy())
        return;
    visit(o);
    for (auto& child : o.Children())
        Walk(*child, visit);
}

Rect Intersection(const Rect& a, const Rect& b)
{
    float x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    return {x, y, std::min(a.xMax(), b.xMax()) - x, std::min(a.yMax(), b.yMax()) - y};
}

struct Control {
    std::string path;
    Rect rect;
    // The part a finger can hit: a swatch only inside the palette's view.
    Rect hit;
};

// Every control a child can reach on the colouring screen of a 540 x 960
// window (the tools, the swatches in the palette's view, back, undo and
// clear) is at least 72 x 72 pixels, lies on the screen, leaves the drawing
// area free and touches no other control.
TEST(ColouringScreenTest, EveryControlIsAFingerWideAndApartFromTheOthers)
{
    TempDir dir;
    TestGame game(dir.Path());
    Painter& painter = OpenPicture(game, 1);
    GameObject* panel = game.Find("painterPanel");
    ASSERT_TRUE(panel);
    const Rect screen {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    const Rect drawing = painter.CustomSize->ScreenRect();
    const Rect view = InfiniteScroll::instance->viewport->ScreenRect();

    std::vector<Control> controls;
    Walk(*panel, [&](GameObject& o) {
        auto* rt = o.transformAs<RectTransform>();
        if (!rt || !IsControl(o))
            return;
        Rect r = rt->ScreenRect();
        // Swatches scrolled out of the palette's view are masked away.
        bool swatch = o.parent() && o.parent()->parent() == &InfiniteScroll::instance->viewport->gameObject();
        if (swatch && !Overlap(r, view))
            return;
        controls.push_back({o.Path(), r, swatch ? Intersection(r, view) : r});
    });
    ASSERT_GE(controls.size(), 3u + 7u + 8u) << "three buttons, seven tools and a column of swatches";
    for (size_t i = 0; i < controls.size(); ++i) {
        const Control& c = controls[i];
        SCOPED_TRACE(c.path);
        EXPECT_GE(c.rect.width, 71.5f);
        EXPECT_GE(c.rect.height, 71.5f);
        EXPECT_TRUE(Overlap(c.rect, screen));
        EXPECT_FALSE(Overlap(c.hit, drawing)) << "over the drawing area";
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(Overlap(c.hit, controls[j].hit)) << "touches " << controls[j].path;
    }
}

// The window pixel (origin top-left) over canvas pixel (x, y). The quad
// sits over the drawing area, two screen pixels lower.
Vector2 WindowPointOf(Painter& painter, int x, int y)
{
    Rect area = painter.CustomSize->ScreenRect();
    area.y -= 2;
    float sx = area.x + (static_cast<float>(x) + 0.5f) / static_cast<float>(painter.texWidth) * area.width;
    float sy = area.y + (static_cast<float>(y) + 0.5f) / static_cast<float>(painter.texHeight) * area.height;
    return {sx, static_cast<float>(Screen::height()) - sy};
}

std::string LookOf(Image* icon)
{
    const Animator* animator = icon ? icon->gameObject().GetComponent<Animator>() : nullptr;
    const Animator::State* state = animator ? animator->ActiveState() : nullptr;
    return state ? state->parameter : "none";
}

struct PourCase {
    const char* name;
    const char* kindOperation;
    DrawMode drawMode;
    Image* InfiniteScroll::Tools::*kindIcon;
    std::vector<std::shared_ptr<Sprite>> InfiniteScroll::*pictures;
};

// With the pattern or the glitter chosen, the control bound to SetMode (the
// bucket) makes the next tap on the canvas pour that paint over the whole
// region, and the tool strip shows it: the bucket glows beside the kind of
// paint and its paint shows the picture it pours. Tapped again, it goes
// back to strokes of the same paint; with plain colours it is the plain
// bucket.
TEST(ColouringScreenTest, TheBucketPoursGlitterAndPatternsOverTheWholeRegion)
{
    const PourCase cases[] = {
        {"pattern", "Painter.PatternButton", DrawMode::Pattern, &InfiniteScroll::Tools::Patterne,
            &InfiniteScroll::m_Patterne},
        {"glitter", "Painter.GlitterButton", DrawMode::Glitter, &InfiniteScroll::Tools::Glitter,
            &InfiniteScroll::m_Glitter},
    };
    for (const PourCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TestGame game(dir.Path());
        Painter& painter = OpenPicture(game, 1);
        InfiniteScroll& carousel = *InfiniteScroll::instance;
        game.TapObject(c.kindOperation);
        game.RunFrames(30);
        ASSERT_EQ(painter.DrawMode, c.drawMode);
        ASSERT_EQ(painter.mode, Mode::Brush);

        game.TapObject("Painter.SetMode");
        game.RunFrames(30);
        EXPECT_EQ(painter.mode, Mode::FloodFill);
        EXPECT_EQ(painter.DrawMode, c.drawMode) << "the same kind of paint";
        Image* bucket = carousel.tools.Bucket;
        EXPECT_EQ(LookOf(bucket), "Selected");
        EXPECT_EQ(LookOf(carousel.tools.*(c.kindIcon)), "Selected");
        EXPECT_EQ(LookOf(carousel.tools.Brush), "Normal");
        const auto& pictures = carousel.*(c.pictures);
        ASSERT_TRUE(bucket->material);
        EXPECT_EQ(bucket->material->GetTexture("_CustomTex"),
            pictures[static_cast<size_t>(carousel.swatchstrip->CurrentPage())]->texture.get())
            << "the bucket's paint shows what it pours";
        // Another swatch of the same kind: the bucket pours that one now.
        carousel.LerpTo(carousel.swatchstrip->CurrentPage() + 1, c.drawMode);
        game.RunFrames(30);
        const Texture* chosen = pictures[static_cast<size_t>(carousel.swatchstrip->CurrentPage())]->texture.get();
        EXPECT_EQ(bucket->material->GetTexture("_CustomTex"), chosen);
        const Texture* pattern = painter.Mat->GetTexture("_PatternTex");
        ASSERT_EQ(pattern, chosen);

        // The background around the picture, near the canvas's corner.
        const int x0 = 5, y0 = 5, w = painter.texWidth;
        ASSERT_TRUE(painter.CheckPixel(x0 + y0 * w));
        std::vector<Color32> before = painter.FinalRendererTexture->GetPixels32();
        Vector2 p = WindowPointOf(painter, x0, y0);
        game.Tap(p.x, p.y);
        std::vector<Color32> after = painter.FinalRendererTexture->GetPixels32();
        ASSERT_EQ(after.size(), before.size());
        size_t region = 0, wrong = 0, touchedOutside = 0;
        for (int y = 0; y < painter.texHeight; ++y) {
            for (int x = 0; x < w; ++x) {
                size_t i = static_cast<size_t>(x + y * w);
                const Color32 line = painter.Pixels[i];
                // The fill blends into the line art's soft edges; elsewhere
                // the paint lands as it is.
                if (line.r != 255 || line.g != 255 || line.b != 255)
                    continue;
                if (!painter.LockPixelState[i]) {
                    touchedOutside += after[i] == before[i] ? 0 : 1;
                    continue;
                }
                ++region;
                const Color32 texel = pattern->GetPixel(x % pattern->Width(), y % pattern->Height());
                wrong += after[i] == (Color32 {texel.r, texel.g, texel.b, 255}) ? 0 : 1;
            }
        }
        EXPECT_GT(region, static_cast<size_t>(w * painter.texHeight / 10)) << "the background is a large region";
        EXPECT_EQ(wrong, 0u) << "every pixel of the region shows the picture";
        EXPECT_EQ(touchedOutside, 0u) << "nor anything outside it";

        game.TapObject("Painter.SetMode");
        game.RunFrames(30);
        EXPECT_EQ(painter.mode, Mode::Brush);
        EXPECT_EQ(painter.DrawMode, c.drawMode);
        EXPECT_EQ(LookOf(bucket), "Normal");
        EXPECT_EQ(LookOf(carousel.tools.*(c.kindIcon)), "Selected");
        EXPECT_EQ(bucket->material->GetTexture("_CustomTex"), nullptr);

        // With plain colours the same control is the plain bucket, and stays
        // the bucket when tapped again.
        game.TapObject("Painter.PenButton");
        game.TapObject("Painter.BucketButton");
        game.TapObject("Painter.BucketButton");
        game.RunFrames(30);
        EXPECT_EQ(painter.mode, Mode::FloodFill);
        EXPECT_EQ(painter.DrawMode, DrawMode::Default);
        EXPECT_EQ(painter.Mat->GetFloat("_UsePattern"), 0);
        EXPECT_EQ(LookOf(bucket), "Selected");
        EXPECT_EQ(LookOf(carousel.tools.*(c.kindIcon)), "Normal");
    }
}

} // namespace
