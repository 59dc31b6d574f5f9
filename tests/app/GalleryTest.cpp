#include "app/DecodeQueue.h"
#include "app/GameManager.h"
#include "app/ImageManager.h"
#include "app/ParentalGate.h"
#include "app/PictureLoader.h"
#include "app/SetImage.h"
#include "canvas/Painter.h"
#include "canvas/StoredPictures.h"
#include "doubles/AdsMemorySdk.h"
#include "doubles/MemoryLinkOpener.h"
#include "platform/core/Log.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Texture.h"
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
#include <chrono>
#include <cmath>
#include <future>
#include <thread>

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
            tiles.push_back(static_cast<int>(page->ChildCount()));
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

// Runs frames until no tile waits for its thumbnail any more: they decode
// on the loader's own thread, in real time.
void WaitForThumbnails(TestGame& game)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        bool decoding = false;
        for (auto& page : Content().gameObject().Children()) {
            for (auto& tile : page->Children())
                decoding = decoding || tile->GetComponent<SetImage>()->IsDecoding();
        }
        if (!decoding)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        game.RunFrames(1);
    }
    ADD_FAILURE() << "the thumbnails are still decoding";
}

// A thumbnail is at most the pixels its tile shows it in, and as large as
// the tile allows unless the picture itself is smaller.
void ExpectFitsItsTile(const SetImage& tile, const Sprite& thumbnail, bool smallerThanTheTile = false)
{
    const Rect shown = tile.image->rectTransform().ScreenRect();
    const float w = std::ceil(shown.width), h = std::ceil(shown.height);
    const float tw = static_cast<float>(thumbnail.texture->Width()), th = static_cast<float>(thumbnail.texture->Height());
    EXPECT_LE(tw, w);
    EXPECT_LE(th, h);
    if (!smallerThanTheTile) {
        EXPECT_GE(std::max(tw / w, th / h), 0.98f) << tw << " x " << th << " in a tile of " << w << " x " << h;
    }
    EXPECT_EQ(thumbnail.rect, (Rect {0, 0, tw, th})) << "the whole thumbnail shows";
}

void OpenPicture(TestGame& game, int id)
{
    game.TapObject("Image " + std::to_string(id));
    for (int i = 0; i < 300 && (GameManager::instance->IsMoving() || !(Painter::instance && Painter::instance->IsReady())); ++i)
        game.RunFrames(1);
    ASSERT_TRUE(Painter::instance && Painter::instance->IsReady()) << "picture " << id << " opened";
}

void BackToTheGallery(TestGame& game)
{
    Painter::instance->Back();
    for (int i = 0; i < 300 && GameManager::instance->IsMoving(); ++i)
        game.RunFrames(1);
}

// A stored colouring is the whole drawing area of the canvas that stored
// it; a tile shows the part where the line art sits, so the coloured tile
// shows the picture at the size and place of its line-art neighbours, at
// the tile's size.
TEST(GalleryTest, StoredColouringsAreTheThumbnailsAtBuildAndAfterColouring)
{
    TempDir dir;
    // A wide canvas of another device: the square picture is its middle,
    // between two red bands.
    Texture stored(6, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x)
            stored.SetPixel(x, y, x == 0 || x == 5 ? Color32 {250, 0, 0, 255} : Color32 {10, 200, 30, 255});
    }
    {
        TestGame setup(dir.Path());
        WriteTextureToStore(ColourLayerKey(5), stored);
    }
    TestGame game(dir.Path());
    OpenGallery(game);
    WaitForThumbnails(game);
    SetImage* five = Tile(game, 5);
    ASSERT_TRUE(five && five->image->sprite);
    ExpectFitsItsTile(*five, *five->image->sprite, true);
    EXPECT_EQ(five->image->sprite->texture->GetPixels32(), std::vector<Color32>(16, Color32 {10, 200, 30, 255}))
        << "the stored colouring where its picture sits";
    EXPECT_EQ(five->image->sprite->pivot, (Vector2 {0.5f, 0.5f}));
    SetImage* six = Tile(game, 6);
    const auto lineArt = ImageManager::instance->coloringImage[6].OriginImage;
    ASSERT_TRUE(six && six->image->sprite && lineArt);
    ExpectFitsItsTile(*six, *six->image->sprite);
    const Rect wholeThumbnail {0, 0, static_cast<float>(six->image->sprite->texture->Width()), static_cast<float>(six->image->sprite->texture->Height())};
    const Rect fromLineArtTile = DarkBox(*six->image->sprite->texture, wholeThumbnail);

    OpenPicture(game, 6);
    game.RunFrames(40);
    ASSERT_EQ(lineArt->texture->Width(), static_cast<int>(lineArt->rect.width)) << "the canvas has the line art at full size";
    Painter& painter = *Painter::instance;
    painter.BucketButton();
    painter.PaintColor = {0, 0, 1, 1};
    painter.CreateAreaLock(2, 2); // the white around the picture, and its background
    painter.PaintLine({2, 2}, {2, 2}, static_cast<float>(painter.texWidth * painter.texHeight));
    const Rect fromArt = DarkBox(*lineArt->texture, lineArt->rect);
    painter.Back();
    game.RunFrames(45); // the screen fades out, the gallery comes back
    auto thumbnail = six->image->sprite;
    ASSERT_TRUE(thumbnail && thumbnail->texture != lineArt->texture);
    ExpectFitsItsTile(*six, *thumbnail);
    const Texture& coloured = *thumbnail->texture;
    EXPECT_NEAR(static_cast<float>(coloured.Width()) / static_cast<float>(coloured.Height()), lineArt->rect.width / lineArt->rect.height,
        1.5f / static_cast<float>(coloured.Height()))
        << "not stretched";
    EXPECT_EQ(coloured.GetPixel(2, 2), (Color32 {0, 0, 255, 255})) << "the tile shows the new colouring at once";

    // The outlines lie in the tile where they lie in the line art, and where
    // the line-art tile showed them.
    const Rect whole {0, 0, static_cast<float>(coloured.Width()), static_cast<float>(coloured.Height())};
    const Rect fromStore = DarkBox(coloured, whole);
    const float pixel = 2 / whole.width;
    for (const Rect& expected : {fromArt, fromLineArtTile}) {
        EXPECT_NEAR(fromStore.x, expected.x, pixel);
        EXPECT_NEAR(fromStore.y, expected.y, pixel);
        EXPECT_NEAR(fromStore.width, expected.width, pixel);
        EXPECT_NEAR(fromStore.height, expected.height, pixel);
    }
}

// Start-up decodes no picture: the catalogue knows each picture's size from
// its file's header, the tiles get thumbnails of their own size from the
// loader's thread, and only the open picture's line art is held at full
// size, for the canvas.
TEST(GalleryTest, StartUpDecodesNoPictureAndTheCanvasGetsItsLineArtAtFullSize)
{
    TempDir dir;
    TestGame game(dir.Path());
    game.RunFrames(1);
    PictureLoader* loader = PictureLoader::OfCatalogue();
    ASSERT_TRUE(loader);
    const auto& entries = ImageManager::instance->coloringImage;
    ASSERT_GT(entries.size(), 8u);
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        const Sprite& art = *entries[i].OriginImage;
        EXPECT_FALSE(loader->HoldsFullLineArt(static_cast<int>(i)));
        EXPECT_EQ(art.texture->Width() * art.texture->Height(), 1) << "a stand-in, not the picture";
        EXPECT_EQ(art.rect, (Rect {0, 0, 1024, 1024})) << "the size is the picture's";
    }
    OpenGallery(game);
    WaitForThumbnails(game);
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        SetImage* tile = Tile(game, static_cast<int>(i));
        ASSERT_TRUE(tile && tile->image->sprite && tile->image->enabled());
        ExpectFitsItsTile(*tile, *tile->image->sprite);
    }

    OpenPicture(game, 2);
    EXPECT_TRUE(loader->HoldsFullLineArt(2));
    EXPECT_EQ(entries[2].OriginImage->texture->Width(), 1024);
    EXPECT_EQ(entries[2].OriginImage->texture->name, "pictures/03-cat.png");
    BackToTheGallery(game);
    OpenPicture(game, 4);
    EXPECT_TRUE(loader->HoldsFullLineArt(4));
    EXPECT_FALSE(loader->HoldsFullLineArt(2)) << "one picture at full size at a time";
    EXPECT_EQ(entries[2].OriginImage->texture->Width(), 1);
    EXPECT_EQ(entries[2].OriginImage->rect.width, 1024) << "its size stays known";
}

// A stored colouring far larger than this canvas (more than twice its width)
// is refused like a damaged one: its tile and the canvas show the line art,
// and each read reports it once.
TEST(GalleryTest, AFarTooLargeColouringShowsTheLineArtOnItsTileAndCanvas)
{
    TempDir dir;
    {
        TestGame setup(dir.Path());
        setup.RunFrames(1);
        std::optional<CanvasSize> canvas = ColouringCanvasSize();
        ASSERT_TRUE(canvas.has_value());
        Texture huge(2 * canvas->width + 1, canvas->height);
        std::fill(huge.Pixels().begin(), huge.Pixels().end(), Color32 {250, 0, 0, 255});
        WriteTextureToStore(ColourLayerKey(2), huge);
    }
    auto reports = [] {
        return std::count_if(Debug::Lines().begin(), Debug::Lines().end(),
            [](const std::string& line) { return line.find(ColourLayerKey(2)) != std::string::npos && line.find("more than twice") != std::string::npos; });
    };
    auto redPixels = [](const Texture& texture) {
        return std::count_if(texture.Pixels().begin(), texture.Pixels().end(), [](Color32 c) { return c.r > 200 && c.g < 50 && c.b < 50; });
    };
    Debug::ClearLines();
    TestGame game(dir.Path());
    OpenGallery(game);
    WaitForThumbnails(game);
    SetImage* tile = Tile(game, 2);
    ASSERT_TRUE(tile && tile->image->sprite);
    EXPECT_EQ(redPixels(*tile->image->sprite->texture), 0) << "the line art, not the huge colouring";
    EXPECT_EQ(reports(), 1);
    OpenPicture(game, 2);
    EXPECT_EQ(redPixels(*Painter::instance->FinalRendererTexture), 0) << "the canvas opens the bare line art";
    EXPECT_EQ(reports(), 2);
    EXPECT_TRUE(game.prefs().HasKey(ColourLayerKey(2))) << "left in the store";
}

// Until its thumbnail is decoded a tile shows its bare card; the picture
// appears the frame it is ready. A picture shown meanwhile (the refresh
// after colouring) wins over an older decode still on its way.
TEST(GalleryTest, ATileShowsItsCardUntilItsThumbnailIsDecoded)
{
    TempDir dir;
    TestGame game(dir.Path());
    OpenGallery(game);
    WaitForThumbnails(game);
    SetImage* first = Tile(game, 0);
    SetImage* second = Tile(game, 1);
    ASSERT_TRUE(first && second);
    DecodeQueue queue;
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    auto decoded = [opened](Color32 colour) {
        return [opened, colour] {
            opened.wait();
            auto texture = std::make_unique<Texture>(3, 3);
            std::fill(texture->Pixels().begin(), texture->Pixels().end(), colour);
            return texture;
        };
    };
    std::shared_ptr<PendingDecode> firstDecode = queue.Submit(decoded({0, 255, 0, 255}));
    std::shared_ptr<PendingDecode> secondDecode = queue.Submit(decoded({255, 0, 0, 255}));
    first->ShowWhenDecoded(firstDecode, nullptr);
    second->ShowWhenDecoded(secondDecode, nullptr);
    game.RunFrames(3);
    EXPECT_FALSE(first->image->enabled()) << "no picture yet: the card alone";
    EXPECT_TRUE(first->IsDecoding());
    auto newest = Sprite::Whole(std::make_shared<Texture>(2, 2));
    second->LoadImage(newest, false, false, "");
    open.set_value();
    for (int i = 0; i < 5000 && !firstDecode->IsDone(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    game.RunFrames(1);
    EXPECT_TRUE(first->image->enabled());
    ASSERT_TRUE(first->image->sprite);
    EXPECT_EQ(first->image->sprite->texture->GetPixel(1, 1), (Color32 {0, 255, 0, 255}));
    EXPECT_FALSE(first->IsDecoding());
    game.RunFrames(2);
    EXPECT_EQ(second->image->sprite, newest) << "the older decode does not replace it";
    EXPECT_TRUE(second->image->enabled());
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
            prefs->SetString(GameManager::kLockedImageKey, stored);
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
        std::string list = game.prefs().GetString(GameManager::kLockedImageKey);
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
