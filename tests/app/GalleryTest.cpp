#include "app/GameManager.h"
#include "app/ParentalGate.h"
#include "app/ImageManager.h"
#include "app/SetImage.h"
#include "canvas/Painter.h"
#include "canvas/StoredPictures.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"
#include "platform/services/AdsMemorySdk.h"
#include "platform/services/MemoryLinkOpener.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/PagedScroll.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "support/TempDir.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// The box around a texture's dark (outline) pixels inside `area`, as
// fractions of `area`.
Rect DarkBox(const Texture& texture, Rect area)
{
    int x0 = texture.Width(), y0 = texture.Height(), x1 = -1, y1 = -1;
    for (int y = static_cast<int>(area.y); y < static_cast<int>(area.yMax()); ++y) {
        for (int x = static_cast<int>(area.x); x < static_cast<int>(area.xMax()); ++x) {
            Color32 c = texture.GetPixel(x, y);
            if (std::max({c.r, c.g, c.b}) < 90) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    return {(static_cast<float>(x0) - area.x) / area.width, (static_cast<float>(y0) - area.y) / area.height,
        static_cast<float>(x1 + 1 - x0) / area.width, static_cast<float>(y1 + 1 - y0) / area.height};
}

// A stored colouring is the whole drawing area of the canvas that stored
// it; a tile shows the part where the line art sits, so the coloured tile
// shows the picture at the size and place of its line-art neighbours.
TEST(GalleryTest, StoredColouringsAreTheThumbnailsAtBuildAndAfterColouring)
{
    TempDir dir;
    Texture stored(6, 4); // a wide canvas of another device: the square picture is its middle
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
    EXPECT_EQ(five->image->sprite->rect, (Rect {1, 0, 4, 4}));
    EXPECT_EQ(five->image->sprite->pivot, (Vector2 {0.5f, 0.5f}));
    SetImage* six = Tile(game, 6);
    const auto lineArt = ImageManager::instance->coloringImage[6].OriginImage;
    EXPECT_EQ(six->image->sprite, lineArt) << "no colouring: the line art";

    OpenGallery(game);
    game.TapObject("Image 6");
    for (int i = 0; i < 200 && !(Painter::instance && Painter::instance->IsReady()); ++i)
        game.RunFrames(1);
    game.RunFrames(40);
    Painter& painter = *Painter::instance;
    painter.BucketButton();
    painter.PaintColor = {0, 0, 1, 1};
    painter.CreateAreaLock(2, 2); // the white around the picture, and its background
    painter.PaintLine({2, 2}, {2, 2}, static_cast<float>(painter.texWidth * painter.texHeight));
    painter.Back();
    game.RunFrames(45); // the screen fades out, the gallery comes back
    auto thumbnail = six->image->sprite;
    ASSERT_TRUE(thumbnail && thumbnail != lineArt);
    ASSERT_EQ(thumbnail->texture->Width(), painter.texWidth) << "the whole stored colour layer";
    const Rect crop = thumbnail->rect;
    const float canvasW = static_cast<float>(painter.texWidth), canvasH = static_cast<float>(painter.texHeight);
    EXPECT_NEAR(crop.width / crop.height, lineArt->rect.width / lineArt->rect.height, 1e-3) << "not stretched";
    EXPECT_NEAR(std::max(crop.width / canvasW, crop.height / canvasH), 1, 1e-3) << "as large as the canvas allows";
    EXPECT_NEAR(crop.x * 2 + crop.width, canvasW, 1e-3) << "centred";
    EXPECT_NEAR(crop.y * 2 + crop.height, canvasH, 1e-3);

    // The outlines lie in the crop where they lie in the line art.
    Rect fromArt = DarkBox(*lineArt->texture, lineArt->rect);
    Rect fromStore = DarkBox(*thumbnail->texture, crop);
    const float pixel = 2 / crop.width;
    EXPECT_NEAR(fromStore.x, fromArt.x, pixel);
    EXPECT_NEAR(fromStore.y, fromArt.y, pixel);
    EXPECT_NEAR(fromStore.width, fromArt.width, pixel);
    EXPECT_NEAR(fromStore.height, fromArt.height, pixel);
    EXPECT_EQ(thumbnail->texture->GetPixel(static_cast<int>(crop.x) + 3, static_cast<int>(crop.y) + 3), (Color32 {0, 0, 255, 255}))
        << "the tile shows the new colouring at once";
    ASSERT_TRUE(six->image->preserveAspect);
    const Rect tile = six->image->rectTransform().ScreenRect();
    const Rect drawn = Image::FitInside(tile, crop.width / crop.height);
    const Rect drawnLineArt = Image::FitInside(tile, lineArt->rect.width / lineArt->rect.height);
    EXPECT_NEAR(drawn.width, drawnLineArt.width, 0.01) << "drawn at the line art's size and place";
    EXPECT_NEAR(drawn.x, drawnLineArt.x, 0.01);
}

// The promotion opens its link at the first tap (once a grown-up has passed
// the gate), on a first launch and on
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
        EXPECT_TRUE(game.links().Opened().empty()) << "a grown-up is asked first";
        game.RunFrames(30);
        for (int digit : GameManager::instance->parentalGate->Asked())
            game.TapObject("GateKey " + std::to_string(digit));
        EXPECT_EQ(game.links().Opened(), (std::vector<std::string> {"https://colourmeadow.org/games"}));
        EXPECT_FALSE(GameManager::instance->IsMoving()) << "the gallery stays";
    }
}

// Each card and picture keeps the aspect of its art: a square card is not
// drawn into a wide cell.
TEST(GalleryTest, NoTileArtIsStretched)
{
    TempDir dir;
    TestGame game(dir.Path());
    OpenGallery(game);
    SetImage* tile = Tile(game, 0);
    ASSERT_TRUE(tile);
    int checked = 0;
    std::vector<GameObject*> stack {&tile->gameObject()};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        for (auto& c : o->Children())
            stack.push_back(c.get());
        auto* image = o->GetComponent<Image>();
        if (!image || !image->sprite || !o->activeInHierarchy())
            continue;
        SCOPED_TRACE(o->Path());
        const float aspect = image->sprite->rect.width / image->sprite->rect.height;
        Rect r = image->rectTransform().ScreenRect();
        if (image->preserveAspect)
            r = Image::FitInside(r, aspect);
        EXPECT_NEAR(r.width / r.height, aspect, 0.01);
        ++checked;
    }
    EXPECT_GE(checked, 2) << "the card and the picture";
}

// Every control of the gallery is a finger wide (72 px at 540 x 960), the
// small page dots included; a tap on a dot goes to its page, and with more
// pages than dots the dots slide along, the end ones small while more pages
// lie beyond them.
TEST(GalleryTest, EveryControlIsAFingerWideAndThePageDotsTurnThePages)
{
    TempDir dir;
    TestGame game(dir.Path());
    OpenGallery(game);
    GameObject& gallery = *GameManager::instance->ScrollViewImage;
    auto* paged = gallery.GetComponent<PagedScroll>();
    ASSERT_TRUE(paged);
    const int pages = paged->PageCount();
    ASSERT_EQ(pages, static_cast<int>((ImageManager::instance->coloringImage.size() + 7) / 8));
    std::vector<GameObject*> dots = paged->PageMarks();
    ASSERT_GE(dots.size(), 3u);
    ASSERT_LT(dots.size(), static_cast<size_t>(pages)) << "more pages than dots, so the row must slide";
    int controls = 0;
    std::vector<GameObject*> stack {&gallery};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        for (auto& c : o->Children())
            stack.push_back(c.get());
        if (!o->activeInHierarchy() || !(o->GetComponent<Button>() || o->GetComponent<SetImage>()))
            continue;
        SCOPED_TRACE(o->Path());
        Rect r = o->transformAs<RectTransform>()->ScreenRect();
        EXPECT_GE(r.width, 72 - 0.5f);
        EXPECT_GE(r.height, 72 - 0.5f);
        ++controls;
    }
    EXPECT_GE(controls, 8 + 3 + static_cast<int>(dots.size())) << "tiles, back, arrows and the page dots";

    auto tapDot = [&](size_t k) {
        Rect r = dots[k]->transformAs<RectTransform>()->ScreenRect();
        game.Tap(r.x + 6, 960 - (r.y + 6)); // near a corner, well off the dot itself
        game.RunFrames(20);
    };
    auto dotScale = [&](size_t k) { return dots[k]->transform().GetChild(0).localScale.x; };
    EXPECT_EQ(dotScale(0), 1) << "the first page has no page before it";
    EXPECT_LT(dotScale(dots.size() - 1), 1) << "more pages lie beyond the last dot";
    tapDot(2);
    EXPECT_EQ(paged->CurrentPage(), 2);
    for (int i = 0; i < pages && paged->CurrentPage() < pages - 1; ++i)
        tapDot(dots.size() - 1);
    EXPECT_EQ(paged->CurrentPage(), pages - 1) << "the last dot walks the row to the last page";
    EXPECT_EQ(paged->FirstMarkedPage(), pages - static_cast<int>(dots.size()));
    EXPECT_LT(dotScale(0), 1);
    EXPECT_EQ(dotScale(dots.size() - 1), 1);
    tapDot(1);
    EXPECT_EQ(paged->CurrentPage(), pages - static_cast<int>(dots.size()) + 1);
}

// A tap on an open picture offers the interstitial before the move to the
// colouring starts: shown when one is loaded, else one is asked for.
TEST(GalleryTest, ATapOnAnOpenPictureOffersAnInterstitialFirst)
{
    for (bool loaded : {true, false}) {
        SCOPED_TRACE(loaded ? "loaded" : "not loaded");
        TempDir dir;
        TestGame game(dir.Path());
        OpenGallery(game);
        AdsMemorySdk::MemoryInterstitial* interstitial = game.ads().LatestInterstitial();
        ASSERT_TRUE(interstitial && interstitial->IsLoading());
        if (loaded)
            interstitial->DeliverLoaded();
        size_t requests = game.ads().RequestsOf(AdsKind::Interstitial).size();
        ASSERT_FALSE(GameManager::instance->IsMoving());
        game.TapObject("Image 0");
        EXPECT_TRUE(GameManager::instance->IsMoving()) << "the move has started";
        EXPECT_LT(GameManager::instance->DisablePanel->Opacity(), 0.1f) << "and the screen has hardly begun to fade";
        if (loaded) {
            EXPECT_EQ(interstitial->ShowCount(), 1);
        } else {
            // The one still loading was replaced by a new request.
            EXPECT_EQ(game.ads().RequestsOf(AdsKind::Interstitial).size(), requests + 1);
            ASSERT_TRUE(game.ads().LatestInterstitial());
            EXPECT_EQ(game.ads().LatestInterstitial()->ShowCount(), 0);
        }
    }
}

// Back from colouring, the tile shows the new colouring at once and shakes
// 0.7 s later for 0.3 s, ending at the scale it had.
TEST(GalleryTest, ComingBackTheTileShakesSevenTenthsOfASecondAfterItsRefresh)
{
    TempDir dir;
    TestGame game(dir.Path());
    OpenGallery(game);
    SetImage* tile = Tile(game, 0);
    ASSERT_TRUE(tile);
    const auto lineArt = tile->image->sprite;
    game.TapObject("Image 0");
    for (int i = 0; i < 300 && (GameManager::instance->IsMoving() || !Painter::instance->IsReady()); ++i)
        game.RunFrames(1);
    ASSERT_TRUE(Painter::instance && Painter::instance->IsReady());
    Painter::instance->Back();
    int refreshed = -1;
    for (int frame = 0; frame < 120 && refreshed < 0; ++frame) {
        game.RunFrames(1);
        if (tile->image->sprite != lineArt)
            refreshed = frame;
    }
    ASSERT_GE(refreshed, 0) << "the tile shows the stored colouring";
    Transform& t = tile->transform();
    int firstMoved = -1;
    for (int frame = 1; frame <= 42 + 30 && firstMoved < 0; ++frame) {
        game.RunFrames(1);
        if (t.localScale != Vector3::One())
            firstMoved = frame;
    }
    EXPECT_NEAR(firstMoved, 42, 1) << "0.7 s after the refresh";
    game.RunFrames(20);
    EXPECT_EQ(t.localScale, Vector3::One()) << "0.3 s of shake, ending where it began";
}

} // namespace
