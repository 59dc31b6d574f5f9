/*
 * Checks the page that lists other games: when its entries are made, what they show and which link
 * a button opens. SetUp fills a catalogue with five games, lets BuildMoreGamesPage lay the page
 * out in a panel, and closes the panel before the engine starts. The first opening of the panel
 * makes one entry per game from the template. The tests read the entries back as children of the
 * scroll content, where the child index equals both the page and the catalogue index.
 */
#include "widgets/MoreGameManager.h"

#include "app/ImageManager.h"
#include "app/ParentalGate.h"
#include "content/scene/MoreGamesPage.h"
#include "content/scene/PanelArt.h"
#include "content/scene/SceneBuilder.h"
#include "content/scene/UiKit.h"
#include "doubles/MemoryLinkOpener.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/graphics/Sprite.h"
#include "platform/graphics/Texture.h"
#include "platform/services/ContentPaths.h"
#include "platform/services/Services.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/PagedScroll.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "support/Tap.h"
#include "widgets/GameInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The game's more-games page in a closed panel, over a catalogue of five
// cross-promoted games.
class MoreGameManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Global, and pointing at a fixture member until TearDown puts empty services in its
        // place.
        Services().links = &links;
        ContentPaths::SetDirectory(CONTENT_BUILD_DIR);
        Screen::Set(540, 960, 160);
        engine.SetFixedStep(1.0 / 60.0);
        engine.uiInputHook = [] { EventSystem::Current()->Process(); };
        engine.CreateObject("EventSystem").AddComponent<EventSystem>();
        GameObject& canvas = engine.CreateObject("Canvas", nullptr, std::make_unique<RectTransform>());
        canvas.AddComponent<Canvas>();
        catalogue = &engine.CreateObject("Catalogue").AddComponent<ImageManager>();
        for (int i = 0; i < 5; ++i) {
            ImageManager::MoreGame game;
            // A sprite of its own for each game, so comparing pointers tells the games apart. Name
            // and link carry the index to the same effect.
            game.Icon = Sprite::Whole(std::make_shared<Texture>(2, 2));
            game.GameName = "Game " + std::to_string(i);
            game.GameURL = "https://example.org/game" + std::to_string(i);
            catalogue->moreGame.push_back(game);
        }
        panel = &UiKit::Fill(engine, "MoreGamePanel", &canvas);
        const Vector2 boxSize {600, 900};
        GameObject& box = UiKit::Node(engine, "MoreGamePanelBox", panel, {0.5f, 0.5f}, {0, 0}, boxSize);
        SceneParts parts;
        parts.engine = &engine;
        parts.canvas = &canvas;
        parts.catalogue = catalogue;
        // The page below a title row 100 units high.
        Rect inside = PanelArt::InsideStitches(boxSize);
        manager = &BuildMoreGamesPage(parts, box, {inside, inside.yMax() - 100});
        // The scene hands the entries the grown-ups' gate; a bare one here.
        GameObject& gateObject = engine.CreateObject("ParentalGate");
        gate = &gateObject.AddComponent<ParentalGate>();
        gateObject.SetActive(false);
        // Has to precede the first opening, because the entries are made from this template then
        // and take the gate from it.
        manager->GameInfoTemplate->GetComponent<GameInfo>()->Gate = gate;
        // Closed before Start, so nothing is built until a test opens the panel.
        panel->SetActive(false);
        engine.Start();
        engine.RunFrame();
    }
    void TearDown() override { Services() = PlatformServices {}; }

    GameObject& Content() const { return manager->scrollView->content->gameObject(); }
    PagedScroll& Pages() const { return *manager->scrollView->gameObject().GetComponent<PagedScroll>(); }
    // Valid only after the panel has been opened and for a page below the child count; the
    // component found is dereferenced without a check.
    GameInfo& Entry(size_t page) const { return *Content().GetChild(page).GetComponent<GameInfo>(); }

    void PassGate()
    {
        ASSERT_TRUE(gate->IsOpen()) << "the tap asks a grown-up";
        for (int digit : gate->Asked())
            gate->Press(digit);
    }

    MemoryLinkOpener links;
    Engine engine;
    ParentalGate* gate = nullptr;
    ImageManager* catalogue = nullptr;
    GameObject* panel = nullptr;
    MoreGameManager* manager = nullptr;
};

TEST_F(MoreGameManagerTest, FirstOpeningBuildsOnePagePerGameInCatalogueOrder)
{
    EXPECT_EQ(Content().ChildCount(), 0u) << "nothing is built before the page is shown";
    panel->SetActive(true);
    // No frame has run since SetActive, so the entries must have been built within that call.
    // ASSERT stops the test here, as the loop would otherwise read children that do not exist.
    ASSERT_EQ(Content().ChildCount(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        GameInfo& entry = Entry(i);
        EXPECT_EQ(entry.GameName->text, catalogue->moreGame[i].GameName);
        EXPECT_EQ(entry.Icon->sprite, catalogue->moreGame[i].Icon);
        EXPECT_EQ(entry.URLGame, catalogue->moreGame[i].GameURL);
    }
    EXPECT_EQ(Pages().PageCount(), 5);
    EXPECT_EQ(Pages().CurrentPage(), 0);
    EXPECT_EQ(Pages().PageMarks().size(), 5u);

    // The addresses show whether the same objects survive closing and reopening; equal names alone
    // would not rule out a rebuild.
    std::vector<GameObject*> built;
    for (auto& child : Content().Children())
        built.push_back(child.get());
    panel->SetActive(false);
    engine.RunFrame();
    // A sixth game, added while the panel is closed, must change neither the entries nor the page
    // count.
    catalogue->moreGame.push_back({});
    panel->SetActive(true);
    engine.RunFrame();
    ASSERT_EQ(Content().ChildCount(), 5u) << "built once; later catalogue changes are not shown";
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(&Content().GetChild(i), built[i]);
    EXPECT_EQ(Pages().PageCount(), 5);
}

TEST_F(MoreGameManagerTest, DownloadButtonOpensTheLinkOfTheGameShown)
{
    panel->SetActive(true);
    engine.RunFrame();
    Tap(engine, *Entry(0).Download);
    PassGate();
    EXPECT_EQ(links.Opened(), (std::vector<std::string> {"https://example.org/game0"}));

    // One frame after the jump, the button of entry 3 has to be where a tap can reach it.
    Pages().GoToPage(3, false);
    engine.RunFrame();
    Tap(engine, *Entry(3).Download);
    PassGate();
    // The complete list is compared, so a tap on page 3 that opened game 0 again would fail here.
    EXPECT_EQ(links.Opened(), (std::vector<std::string> {"https://example.org/game0", "https://example.org/game3"}));
}

} // namespace
