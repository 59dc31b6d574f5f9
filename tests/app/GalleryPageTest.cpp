#include "app/GalleryPage.h"
#include "app/GameManager.h"
#include "content/scene/UiKit.h"
#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "support/TempDir.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Screen pixels may differ from exact canvas units by rounding only.
constexpr float kSlack = 0.01f;

void ExpectInside(const Rect& tile, const Rect& viewport, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_GE(tile.x, viewport.x - kSlack);
    EXPECT_GE(tile.y, viewport.y - kSlack);
    EXPECT_LE(tile.xMax(), viewport.xMax() + kSlack);
    EXPECT_LE(tile.yMax(), viewport.yMax() + kSlack);
}

// A page of another size, on the narrowest window the game allows (2 wide
// to 5 high), laid out as the gallery lays out its pages: every tile of a
// full page is inside the viewport, at full size when it fits.
class GalleryPageSizeTest : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { Screen::Set(m_width, m_height, m_dpi); }

private:
    int m_width = Screen::width();
    int m_height = Screen::height();
    float m_dpi = Screen::dpi();
};

TEST_P(GalleryPageSizeTest, EveryTileOfAFullPageIsInsideTheViewport)
{
    GalleryPage page;
    page.tilesPerPage = GetParam();
    Screen::Set(384, 960, 160);
    Engine engine;
    GameObject& canvas = engine.CreateObject("Canvas", nullptr, std::make_unique<RectTransform>());
    canvas.AddComponent<Canvas>();
    GameObject& viewport = UiKit::Fill(engine, "Viewport", &canvas);
    UiKit::RectOf(viewport).SetOffsetMin({0, page.marksRow});
    UiKit::RectOf(viewport).SetOffsetMax({0, -page.titleRow});
    GameObject& pageObject = UiKit::Fill(engine, "Page", &viewport);
    auto& grid = pageObject.AddComponent<GridLayoutGroup>();
    page.Arrange(grid);
    for (int i = 0; i < page.tilesPerPage; ++i)
        UiKit::Node(engine, "Image " + std::to_string(i), &pageObject, {0.5f, 0.5f}, {0, 0}, {page.Cell(), page.Cell()});
    grid.LayoutNow();
    engine.RunFrame();

    const Rect view = UiKit::RectOf(viewport).ScreenRect();
    ASSERT_NEAR(view.height, page.ViewportHeight() * 0.8f, kSlack);
    for (int i = 0; i < page.tilesPerPage; ++i)
        ExpectInside(UiKit::RectOf(pageObject.GetChild(static_cast<size_t>(i))).ScreenRect(), view, "tile " + std::to_string(i));
    EXPECT_LE(page.GridHeight(page.tilesPerPage), page.ViewportHeight());
    if (page.tilesPerPage <= 8) {
        EXPECT_EQ(page.Cell(), page.maxCell) << "tiles shrink only when the rows would not fit";
    }
}

INSTANTIATE_TEST_SUITE_P(PageSizes, GalleryPageSizeTest, ::testing::Values(1, 6, 8, 9, 10, 12, 16),
    [](const ::testing::TestParamInfo<int>& tiles) { return std::to_string(tiles.param) + "Tiles"; });

// The game's own page, in the real scene: the first page is full and every
// tile on it lies inside the viewport.
TEST(GalleryPageTest, TheGamesFirstPageShowsWholeInItsViewport)
{
    TempDir dir;
    TestGame game(dir.Path());
    game.RunFrames(60);
    game.TapObject("DrawButton");
    game.RunFrames(180);
    ScrollRect& scroll = *GameManager::instance->ScrollViewImage->GetComponent<ScrollRect>();
    ASSERT_GT(scroll.content->ChildCount(), 0);
    GameObject& first = scroll.content->GetChild(0).gameObject();
    ASSERT_EQ(static_cast<int>(first.ChildCount()), kGalleryPage.tilesPerPage);
    const Rect view = scroll.viewport->ScreenRect();
    for (size_t i = 0; i < first.ChildCount(); ++i)
        ExpectInside(UiKit::RectOf(first.GetChild(i)).ScreenRect(), view, first.GetChild(i).name);
}

}
