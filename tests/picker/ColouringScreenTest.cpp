#include "app/GameManager.h"
#include "canvas/Painter.h"
#include "picker/InfiniteScroll.h"
#include "platform/core/Screen.h"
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

} // namespace
