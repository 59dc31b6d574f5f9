#include "app/GameManager.h"
#include "app/ImageManager.h"
#include "app/SetImage.h"
#include "canvas/Painter.h"
#include "canvas/StoredPictures.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"
#include "platform/services/MemoryLinkOpener.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/PagedScroll.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "support/TempDir.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

namespace {

RectTransform& Content() { return *GameManager::instance->ScrollViewImage->GetComponent<ScrollRect>()->content; }

SetImage* Tile(TestGame& game, int id)
{
    GameObject* tile = nullptr;
    std::vector<GameObject*> stack {&Content().gameObject()};
    while (!stack.empty() && !tile) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (o->name == "Image " + std::to_string(id))
            tile = o;
        for (auto& c : o->Children())
            stack.push_back(c.get());
    }
    (void)game;
    return tile ? tile->GetComponent<SetImage>() : nullptr;
}

void OpenGallery(TestGame& game)
{
    game.RunFrames(60);
    game.TapObject("DrawButton");
    game.RunFrames(180);
}

TEST(GalleryTest, PagesOfEight)
{
    const struct {
        int entries;
        std::vector<int> tilesPerPage;
    } cases[] = {{0, {}}, {8, {8}}, {9, {8, 1}}, {17, {8, 8, 1}}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.entries);
        TempDir dir;
        TestGame game(dir.Path());
        ImageManager::instance->coloringImage.resize(static_cast<size_t>(c.entries));
        game.RunFrames(1); // start-up builds the gallery
        EXPECT_TRUE(GameManager::instance->ImageLoaded);
        std::vector<int> tiles;
        for (auto& page : Content().gameObject().Children())
            tiles.push_back(static_cast<int>(page->childCount()));
        EXPECT_EQ(tiles, c.tilesPerPage);
        EXPECT_EQ(GameManager::instance->ScrollViewImage->GetComponent<PagedScroll>()->PageCount(), static_cast<int>(c.tilesPerPage.size()));
        if (c.entries == 9) {
            EXPECT_EQ(Content().GetChild(1).GetChild(0).gameObject().name, "Image 8");
            EXPECT_EQ(Tile(game, 8)->ID, 8);
        }
    }
}

TEST(GalleryTest, StoredColouringsAreTheThumbnailsAtBuildAndAfterColouring)
{
    TempDir dir;
    Texture stored(6, 4);
    std::fill(stored.Pixels().begin(), stored.Pixels().end(), Color32 {10, 200, 30, 255});
    {
        TestGame setup(dir.Path());
        Services().prefs = &setup.prefs();
        WriteTextureToStore("image_5", stored);
    }
    TestGame game(dir.Path());
    game.RunFrames(1);
    SetImage* five = Tile(game, 5);
    ASSERT_TRUE(five && five->image->sprite);
    EXPECT_EQ(five->image->sprite->texture->GetPixels32(), stored.GetPixels32()) << "the stored colouring is the thumbnail";
    EXPECT_EQ(five->image->sprite->rect, (Rect {0, 0, 6, 4}));
    EXPECT_EQ(five->image->sprite->pivot, (Vector2 {0.5f, 0.5f}));
    SetImage* six = Tile(game, 6);
    EXPECT_EQ(six->image->sprite, ImageManager::instance->coloringImage[6].OriginImage) << "no colouring: the line art";

    OpenGallery(game);
    game.TapObject("Image 6");
    for (int i = 0; i < 200 && !(Painter::instance && Painter::instance->IsReady()); ++i)
        game.RunFrames(1);
    game.RunFrames(40);
    Painter& painter = *Painter::instance;
    painter.BucketButton();
    painter.PaintColor = {0, 0, 1, 1};
    painter.CreateAreaLock(2, 2);
    painter.PaintLine({2, 2}, {2, 2}, static_cast<float>(painter.texWidth * painter.texHeight));
    painter.Back();
    game.RunFrames(45); // the screen fades out, the gallery comes back
    auto thumbnail = six->image->sprite;
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->texture->Width(), painter.texWidth);
    EXPECT_EQ(thumbnail->texture->GetPixel(2, 2), (Color32 {0, 0, 255, 255})) << "the tile shows the new colouring at once";
}

// The promotion opens its link at the first tap, on a first launch and on
// an install whose stored lock list still names it ("3;7;12"); the locks
// fall on real pictures.
TEST(GalleryTest, ThePromotionIsNeverLockedAndATapOpensItsLink)
{
    const int promo = 7;
    for (const char* stored : {static_cast<const char*>(nullptr), "3;7;12"}) {
        SCOPED_TRACE(stored ? stored : "first launch");
        TempDir dir;
        if (stored) {
            auto prefs = PreferenceStore::Open(dir.Path() + "/prefs.sqlite3");
            ASSERT_TRUE(prefs);
            prefs->SetString("LockedImage", stored);
            ASSERT_TRUE(prefs->Flush());
        }
        Debug::ClearLines();
        TestGame game(dir.Path());
        OpenGallery(game);
        int reports = 0;
        for (auto& line : Debug::Lines())
            reports += line.find("promotional entries") != std::string::npos;
        EXPECT_EQ(reports, stored ? 1 : 0) << "the catalogue itself locks real pictures only";
        const auto& entries = ImageManager::instance->coloringImage;
        ASSERT_TRUE(entries[promo].Ads);
        int locks = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(entries[i].Ads && entries[i].Locked);
            locks += entries[i].Locked;
            EXPECT_EQ(Tile(game, static_cast<int>(i))->LockedIcon->gameObject().activeSelf(), entries[i].Locked);
        }
        EXPECT_GE(locks, 2) << "some pictures wait for a video";
        std::string list = game.prefs().GetString("LockedImage");
        EXPECT_EQ(list.find('7'), std::string::npos) << list;

        SetImage* tile = Tile(game, promo);
        EXPECT_TRUE(tile->AdIcon->gameObject().activeSelf());
        EXPECT_FALSE(tile->LockedIcon->gameObject().activeSelf());
        game.TapObject("Image 7");
        EXPECT_FALSE(GameManager::instance->AdWatchPanel->activeSelf()) << "no video is offered";
        EXPECT_EQ(game.links().Opened(), (std::vector<std::string> {"https://colourmeadow.org/games"}));
        EXPECT_FALSE(GameManager::instance->IsMoving()) << "the gallery stays";
    }
}

} // namespace
