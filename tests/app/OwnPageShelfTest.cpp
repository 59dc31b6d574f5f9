/*
 * Runs the whole game on a temporary data folder and checks how picture files in its pages folder
 * become gallery tiles with lasting numbers, line art and colourings. A test writes files, calls
 * Launch for one start of the game and then Settle before it looks, because the folder is read and
 * pages are made on other threads. Numbers and colourings live in the preference store under the
 * data folder, so a later Launch in the same test finds what the earlier one left. The helpers
 * reach the game through its singletons and need a running TestGame. The last test needs no game
 * and checks the catalogue's number lookups alone.
 */
#include "app/OwnPageShelf.h"

#include "app/GalleryPage.h"
#include "app/GameManager.h"
#include "app/ImageManager.h"
#include "app/PageProgressSign.h"
#include "app/PictureLoader.h"
#include "app/SetImage.h"
#include "canvas/Painter.h"
#include "canvas/RecordStore.h"
#include "canvas/StoredPictures.h"
#include "imaging/PageSamples.h"
#include "imaging/Sha256.h"
#include "platform/codec/Jpeg.h"
#include "platform/codec/Png.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Texture.h"
#include "platform/run/HostFiles.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/PagedScroll.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "support/PageFiles.h"
#include "support/TempDir.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Small working sizes keep many conversions quick; the canvas tests use the
// real ones.
LineArtStyle SmallPages()
{
    LineArtStyle style;
    style.workingSide = 160;
    style.smallestSide = 64;
    return style;
}

// A failed encoding gives an empty list of bytes, so the test meets it later as a file that is no
// picture, not as an error here.
std::vector<uint8_t> PngOf(const Texture& texture) { return EncodePng(texture).value_or(std::vector<uint8_t> {}); }
std::vector<uint8_t> JpegOf(const Texture& texture) { return EncodeJpeg(texture).value_or(std::vector<uint8_t> {}); }

// The number table names a page by the SHA-256 of its file's bytes, so a renamed or copied file
// has the same hash and a changed one does not.
std::string HashOf(const std::string& path) { return Sha256::HexOf(ReadBytes(path)); }

// Counts the lines logged since the last ClearLines that contain `text` anywhere. A file name that
// is part of another file's name would be counted for both, so the names in a test must not
// overlap.
size_t LinesNaming(const std::string& text)
{
    return static_cast<size_t>(std::count_if(Debug::Lines().begin(), Debug::Lines().end(),
        [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

RectTransform& Content() { return *GameManager::instance->ScrollViewImage->GetComponent<ScrollRect>()->content; }
PagedScroll& Paged() { return *GameManager::instance->ScrollViewImage->GetComponent<PagedScroll>(); }

// The gallery's tiles in order.
std::vector<SetImage*> Tiles()
{
    // The scroll content holds gallery pages and each page holds tiles, so walking pages first and
    // their children second gives the order on screen. Children without a SetImage are passed
    // over.
    std::vector<SetImage*> tiles;
    for (auto& page : Content().gameObject().Children()) {
        for (auto& tile : page->Children()) {
            if (auto* set = tile->GetComponent<SetImage>())
                tiles.push_back(set);
        }
    }
    return tiles;
}

// Looks a tile up by picture number, not by place, and gives null if there is none. The pointer is
// borrowed from the scene: a tile can be taken out while the game settles, so look it up again
// afterwards.
SetImage* Tile(int number)
{
    for (SetImage* tile : Tiles()) {
        if (tile->ID == number)
            return tile;
    }
    return nullptr;
}

std::vector<int> OwnTiles()
{
    std::vector<int> numbers;
    for (SetImage* tile : Tiles()) {
        if (tile->ID >= ImageManager::kFirstOwnPageNumber)
            numbers.push_back(tile->ID);
    }
    return numbers;
}

// Counted from the running catalogue, so the tests that use it need no change when built-in
// pictures are added.
int BuiltInCount()
{
    const auto& entries = ImageManager::instance->coloringImage;
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const auto& e) { return !e.IsOwnPage(); }));
}

void OpenGallery(TestGame& game)
{
    // The waits are fixed frame counts and check nothing: 60 frames before the tap and 180 after
    // it for the gallery to come up.
    game.RunFrames(60);
    game.TapObject("DrawButton");
    game.RunFrames(180);
}

// Runs frames (in real time: the folder is read and pages are made on
// threads) until the folder is read, no drop waits, and, unless
// `listingOnly`, no tile on show waits for its thumbnail or its page (a
// hidden gallery's tiles take theirs when shown).
void Settle(TestGame& game, bool listingOnly = false)
{
    // The limit is wall time and not a number of frames, because the threads' work does not keep
    // step with the frames.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (std::chrono::steady_clock::now() < deadline) {
        // The frame comes before the look, so a call runs at least one frame even when nothing
        // seems to be waiting, as right after a drop is posted.
        game.RunFrames(1);
        bool busy = !OwnPageShelf::OfCatalogue()->IsSettled();
        for (SetImage* tile : Tiles())
            busy = busy || (!listingOnly && tile->IsDecoding() && tile->gameObject().activeInHierarchy());
        if (!busy)
            return;
        // The pause leaves the processor to the worker threads; without it the loop would spin
        // through frames while they work.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // This marks the test as failed but does not stop it, so the expectations after a timeout may
    // fail as well.
    ADD_FAILURE() << "the own pages are still being read or made";
}

void ShowPageOf(TestGame& game, int number)
{
    // The tile's parent is its gallery page, whose place among its siblings is the index to turn
    // to. A failed ASSERT here leaves only this helper, and the calling test goes on.
    SetImage* tile = Tile(number);
    ASSERT_TRUE(tile);
    Paged().GoToPage(tile->gameObject().parent()->GetSiblingIndex(), false);
    game.RunFrames(2);
}

void OpenPicture(TestGame& game, int number)
{
    // The tile must be on show to be tapped, hence the turn first. The loop then waits for two
    // things, the end of the move and a painter that is ready, for at most 600 frames.
    ShowPageOf(game, number);
    game.TapObject("Image " + std::to_string(number));
    for (int i = 0; i < 600 && (GameManager::instance->IsMoving() || !(Painter::instance && Painter::instance->IsReady())); ++i)
        game.RunFrames(1);
    ASSERT_TRUE(Painter::instance && Painter::instance->IsReady()) << "picture " << number << " opened";
}

void BackToTheGallery(TestGame& game)
{
    // Needs a painter, so it belongs after OpenPicture. If the move is still going on after 300
    // frames, the loop ends without a failure.
    Painter::instance->Back();
    for (int i = 0; i < 300 && GameManager::instance->IsMoving(); ++i)
        game.RunFrames(1);
}

int CountNear(const Texture& texture, Color32 colour)
{
    // Each channel may be up to 39 away, since scaling and blending shift colours a little; alpha
    // is not compared. The channels widen to int before the subtraction, so a negative difference
    // does not wrap around.
    return static_cast<int>(std::count_if(texture.Pixels().begin(), texture.Pixels().end(), [colour](Color32 c) {
        return std::abs(c.r - colour.r) < 40 && std::abs(c.g - colour.g) < 40 && std::abs(c.b - colour.b) < 40;
    }));
}

int CountDark(const Texture& texture)
{
    // The brightest channel decides, so strong colours are not taken for outlines: (250, 0, 0) has
    // a maximum of 250 and is not dark, while (60, 60, 60) is.
    return static_cast<int>(std::count_if(texture.Pixels().begin(), texture.Pixels().end(),
        [](Color32 c) { return std::max({c.r, c.g, c.b}) < 100; }));
}

// Fills the region under canvas pixel (x, y) with `colour`, as the bucket does.
void Fill(Painter& painter, int x, int y, Color colour)
{
    // The area lock has to be made for this point before the stroke. The stroke itself has no
    // length, but its brush size is the canvas's whole pixel count, so it reaches every pixel and
    // only the lock bounds the paint.
    painter.BucketButton();
    painter.PaintColor = colour;
    painter.CreateAreaLock(x, y);
    painter.PaintLine({static_cast<float>(x), static_cast<float>(y)}, {static_cast<float>(x), static_cast<float>(y)},
        static_cast<float>(painter.texWidth * painter.texHeight));
}

// The game on the test's data folder, which holds a pages folder; each
// Launch is the next start of the game.
class OwnPageShelfTest : public testing::Test {
protected:
    void SetUp() override
    {
        Debug::SetEchoToStderr(false);
        Debug::ClearLines();
        // The folder is a setting of the whole process, so it is set before a game is built and
        // emptied again in TearDown.
        HostFiles::SetDataFolder(m_data.Path());
        fs::create_directories(Pages());
    }
    void TearDown() override
    {
        HostFiles::SetDataFolder({});
        // Takes away drops that a test left waiting, which the next test's game would otherwise
        // find.
        HostFiles::TakeDrops();
        Debug::ClearLines();
        Debug::SetEchoToStderr(true);
    }

    std::unique_ptr<TestGame> Launch(const LineArtStyle& style = SmallPages())
    {
        // The shelf exists as soon as the game is built. The style goes in before the test runs
        // its first frame, so that it is in place when the pages are made.
        auto game = std::make_unique<TestGame>(m_data.Path());
        OwnPageShelf* shelf = OwnPageShelf::OfCatalogue();
        EXPECT_TRUE(shelf);
        if (shelf)
            shelf->style = style;
        return game;
    }
    std::string Pages() const { return m_data.Path() + "/pages"; }
    std::string Page(const std::string& name) const { return Pages() + "/" + name; }
    std::string Table() const
    {
        // Opens the store file through a handle of its own, so it sees what has been written out,
        // even while a game is running. A store that does not open gives an empty string, which
        // reads the same as an empty table.
        auto prefs = PreferenceStore::Open(m_data.Path() + "/prefs.sqlite3");
        return prefs ? prefs->GetString(OwnPageNumbers::kKey) : std::string();
    }

    // Lives as long as the fixture, so the launches of one test share it and different tests do
    // not.
    TempDir m_data;
};

TEST_F(OwnPageShelfTest, OwnPagesFollowTheBuiltInPicturesWithTheirMarkAndStableNumbers)
{
    WriteBytes(Page("drawing.png"), PngOf(ScannedDrawing(480, 360, 2.0f, 1).picture));
    WriteBytes(Page("photo.jpg"), JpegOf(PhotoLike(480, 360, 2).picture));
    // The same bytes under a second name have the same hash and must give one page. A larger age
    // means an older file, so the drawing comes first and takes 1000, and the photo takes 1001.
    WriteBytes(Page("the same drawing.png"), ReadBytes(Page("drawing.png")));
    SetAge(Page("drawing.png"), 30);
    SetAge(Page("photo.jpg"), 20);
    SetAge(Page("the same drawing.png"), 1);

    auto game = Launch();
    OpenGallery(*game);
    Settle(*game);
    const int builtIn = BuiltInCount();
    // With eight tiles to a gallery page, this makes sure that the own pages do not begin on the
    // first one.
    ASSERT_GT(builtIn, 8);
    ImageManager& catalogue = *ImageManager::instance;
    ASSERT_EQ(catalogue.coloringImage.size(), static_cast<size_t>(builtIn) + 2) << "one page for the two copies";
    EXPECT_EQ(catalogue.NumberAt(static_cast<size_t>(builtIn)), 1000);
    EXPECT_EQ(catalogue.NumberAt(static_cast<size_t>(builtIn) + 1), 1001);
    for (int number : {1000, 1001}) {
        const ImageManager::ColoringImage* entry = catalogue.EntryOf(number);
        ASSERT_TRUE(entry);
        EXPECT_FALSE(entry->Locked || entry->Ads);
    }

    std::vector<SetImage*> tiles = Tiles();
    ASSERT_EQ(tiles.size(), static_cast<size_t>(builtIn) + 2);
    EXPECT_EQ(tiles[static_cast<size_t>(builtIn) - 1]->ID, builtIn - 1) << "the built-in pictures keep their places";
    EXPECT_EQ(OwnTiles(), (std::vector<int> {1000, 1001})) << "oldest first";
    // Eight tiles to a page, rounded up: 10 built-in pictures and 2 own pages would make (12 + 7)
    // / 8 = 2 pages.
    EXPECT_EQ(Paged().PageCount(), (builtIn + 2 + 7) / 8);
    for (SetImage* tile : tiles) {
        SCOPED_TRACE(tile->ID);
        const bool own = tile->ID >= 1000;
        EXPECT_EQ(tile->gameObject().name, "Image " + std::to_string(tile->ID));
        EXPECT_EQ(tile->OwnIcon->gameObject().activeSelf(), own);
        EXPECT_FALSE(tile->IsConverting());
        if (!own)
            continue;
        ASSERT_TRUE(tile->image->enabled() && tile->image->sprite);
        const Texture& thumbnail = *tile->image->sprite->texture;
        const SetImage::PixelSize size = tile->PicturePixelSize();
        EXPECT_LE(thumbnail.Width(), size.width);
        EXPECT_GE(thumbnail.Width(), size.width - 2) << "as wide as the tile: the pages are wider than high";
        EXPECT_GT(CountDark(thumbnail), 50) << "the page's outlines show";
    }
    EXPECT_EQ(Table(), HashOf(Page("drawing.png")) + ":1000;" + HashOf(Page("photo.jpg")) + ":1001");
    EXPECT_EQ(LinesNaming("Own pages"), 0u);
    for (const std::string& file : {std::string("drawing.png"), std::string("photo.jpg")}) {
        SCOPED_TRACE(file);
        // Asks for the cache path through a separate OwnPages with the same folder and the same
        // style as the launch, so that both mean the same kept file.
        OwnPages pages(m_data.Path(), SmallPages());
        std::vector<OwnPage> listed = pages.List();
        auto page = std::find_if(listed.begin(), listed.end(), [&](const OwnPage& p) { return fs::path(p.path).filename() == file; });
        ASSERT_NE(page, listed.end());
        EXPECT_TRUE(fs::exists(pages.CachePath(*page))) << "the line art is kept";
    }
}

// The canvas fits a converted page like the built-in art, and the bucket
// fills each region it shows without running through the closed gaps, on a
// drawing scanned with gaps in its lines and on a photo.
TEST_F(OwnPageShelfTest, EachRegionOfAPageFillsOnTheCanvasWithoutLeaking)
{
    const int width = 960, height = 720;
    struct Case {
        const char* name;
        PageSample sample;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases;
    cases.push_back({"a drawing with 2-pixel gaps", ScannedDrawing(width, height, 2.0f, 11), {}});
    cases.back().file = PngOf(cases.back().sample.picture);
    cases.push_back({"a photo", PhotoLike(width, height, 3), {}});
    cases.back().file = JpegOf(cases.back().sample.picture);
    WriteBytes(Page("drawing.png"), cases[0].file);
    WriteBytes(Page("photo.jpg"), cases[1].file);
    // Makes the drawing the older file, so it takes 1000 and the photo 1001. The loop below relies
    // on this when it opens picture 1000 + c for case c.
    SetAge(Page("drawing.png"), 2);

    auto game = Launch(LineArtStyle {});
    OpenGallery(*game);
    Settle(*game);
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(cases[c].name);
        const PageSample& sample = cases[c].sample;
        OpenPicture(*game, 1000 + static_cast<int>(c));
        Painter& painter = *Painter::instance;
        const int tw = painter.texWidth, th = painter.texHeight;
        // The page fitted inside the canvas, centred, as the outline display
        // draws it: canvas pixel (x, y) shows page point ((x + 0.5 - ox) / s, ...).
        const float s = std::min(static_cast<float>(tw) / width, static_cast<float>(th) / height);
        // On a canvas of 1024 by 600, for example, s is the smaller of 1.067 and 0.833; the page
        // is then drawn 800 wide and 600 high, which makes ox (1024 - 800) / 2 = 112 and oy 0.
        const float ox = (static_cast<float>(tw) - width * s) / 2, oy = (static_cast<float>(th) - height * s) / 2;
        auto pagePoint = [&](int x, int y, float* px, float* py) {
            *px = (static_cast<float>(x) + 0.5f - ox) / s;
            *py = (static_cast<float>(y) + 0.5f - oy) / s;
        };
        // The way back from a page point to the canvas pixel that shows it, with the fraction cut
        // off.
        auto canvasPixel = [&](float px, float py) {
            return std::pair<int, int> {static_cast<int>(px * s + ox), static_cast<int>(py * s + oy)};
        };
        // Comes to 11.52 page points for this width of 960.
        const float lineWeight = 0.012f * width;
        // How far a fill may pass an edge before it counts as a leak: two canvas pixels turned
        // into page points, plus two. With s = 0.833 that is 2.4 + 2 = 4.4.
        const float slack = 2.0f / s + 2.0f;
        // The line weight comes on top, 11.52 + 4.4 = 15.92 with the same s. Points deeper in a
        // region than this lie clear of its outline, so the fill is expected to cover them.
        const float coreDepth = lineWeight + 2.0f / s + 2.0f;
        // Each shape, then the background between the first shapes.
        for (size_t k = 0; k <= sample.shapes.size(); ++k) {
            // The round after the last shape stands for the background. Its start point, (320,
            // 360) on the page, has to lie outside the shapes for the check to mean anything.
            const bool isBackground = k == sample.shapes.size();
            SCOPED_TRACE(isBackground ? std::string("background") : "shape " + std::to_string(k));
            auto [sx, sy] = isBackground ? canvasPixel(width / 3.0f, height / 2.0f) : canvasPixel(sample.shapes[k].cx, sample.shapes[k].cy);
            // The area lock alone gives the region that the bucket would fill. No stroke follows
            // it, so one region's check puts no paint in the way of the next.
            painter.CreateAreaLock(sx, sy);
            ASSERT_EQ(painter.LockPixelState.size(), static_cast<size_t>(tw) * static_cast<size_t>(th));
            int64_t leaked = 0, core = 0, coreFilled = 0;
            for (int y = 0; y < th; ++y) {
                for (int x = 0; x < tw; ++x) {
                    float px, py;
                    pagePoint(x, y, &px, &py);
                    // The mask is stored row by row, so pixel (x, y) is at x + y * tw, and a value
                    // other than zero means that the pixel may be painted.
                    const bool filled = painter.LockPixelState[static_cast<size_t>(x + y * tw)] != 0;
                    // Distance is negative inside a shape and positive outside, so the smallest
                    // value over the shapes tells whether the point is in any of them and how
                    // deep.
                    float nearest = 1e9f;
                    for (const SampleShape& shape : sample.shapes)
                        nearest = std::min(nearest, shape.Distance(px, py));
                    const bool onPage = px > -slack && py > -slack && px < width + slack && py < height + slack;
                    if (isBackground) {
                        // The background leaks in two ways: into a shape by more than the slack,
                        // or past the page's edge into the empty canvas beside it.
                        leaked += filled && (nearest < -slack || !onPage) ? 1 : 0;
                        // Leaves a band along the page's edge out of the core, so the check
                        // demands nothing of the fill there.
                        const bool awayFromFrame = px > coreDepth && py > coreDepth && px < width - coreDepth && py < height - coreDepth;
                        if (nearest > coreDepth && awayFromFrame) {
                            ++core;
                            coreFilled += filled ? 1 : 0;
                        }
                    } else {
                        const float d = sample.shapes[k].Distance(px, py);
                        leaked += filled && d > slack ? 1 : 0;
                        if (d < -coreDepth) {
                            ++core;
                            coreFilled += filled ? 1 : 0;
                        }
                    }
                }
            }
            EXPECT_EQ(leaked, 0) << "the fill ran out of its region";
            // With an empty core the share below would hold as 0 >= 0 and prove nothing. Of a core
            // of 10000 pixels, 9700 have to be filled.
            ASSERT_GT(core, 0);
            EXPECT_GE(static_cast<double>(coreFilled), 0.97 * static_cast<double>(core))
                << "the region is split or swallowed: " << coreFilled << " of " << core;
        }
        // The next picture is opened by a tap on its tile, so the gallery has to be back first.
        BackToTheGallery(*game);
    }
}

TEST_F(OwnPageShelfTest, AColouringSurvivesARelaunchWithANewPageAddedBeforeIt)
{
    WriteBytes(Page("dog.png"), PngOf(ScannedDrawing(480, 360, 2.0f, 4).picture));
    const Color32 blue {0, 0, 255, 255};
    {
        auto game = Launch();
        OpenGallery(*game);
        Settle(*game);
        OpenPicture(*game, 1000);
        Painter& painter = *Painter::instance;
        Fill(painter, painter.texWidth / 2, painter.texHeight / 2, {0, 0, 1, 1});
        // The colouring is looked for in the store only after the painter has been left, and the
        // game is closed at the end of this block, so the next launch has just the store to go by.
        BackToTheGallery(*game);
        ASSERT_TRUE(game->prefs().HasKey(ColourLayerKey(1000)));
    }
    // Older than the coloured page and first by name: listed before it.
    WriteBytes(Page("cat.png"), PngOf(ScannedDrawing(480, 360, 2.0f, 5).picture));
    SetAge(Page("cat.png"), 48);

    auto game = Launch();
    OpenGallery(*game);
    Settle(*game);
    // The cat is older, but the dog already had 1000 from the first launch. Numbers go by when a
    // page was first seen, so the cat gets 1001 and stands second.
    EXPECT_EQ(Table(), HashOf(Page("dog.png")) + ":1000;" + HashOf(Page("cat.png")) + ":1001");
    EXPECT_EQ(OwnTiles(), (std::vector<int> {1000, 1001})) << "in the order they were added";
    ASSERT_TRUE(Tile(1000) && Tile(1000)->image->sprite && Tile(1001)->image->sprite);
    // Blue on the first tile and none on the second shows that the colouring follows the number.
    // If it went by the file's place in the folder, the cat would have it.
    EXPECT_GT(CountNear(*Tile(1000)->image->sprite->texture, blue), 100) << "the tile shows the colouring";
    EXPECT_EQ(CountNear(*Tile(1001)->image->sprite->texture, blue), 0);
    OpenPicture(*game, 1000);
    std::unique_ptr<Texture> layer = ReadTextureFromStore(ColourLayerKey(1000));
    ASSERT_TRUE(layer);
    EXPECT_GT(CountNear(*layer, blue), 1000);
    EXPECT_GT(CountNear(*Painter::instance->FinalRendererTexture, blue), 1000) << "the canvas opens the colouring";
}

// A page taken out of the folder keeps its number while a colouring of it
// is stored, and gets both back when it returns; a number with nothing
// stored is let go and goes to the next new page.
TEST_F(OwnPageShelfTest, ARemovedPageKeepsItsColouringUntilItComesBackOrAGrownUpDeletesIt)
{
    // Files are moved here and back with their bytes unchanged, so a returning page has the same
    // hash and can be known again.
    TempDir aside;
    WriteBytes(Page("a.png"), PngOf(NumberedPage(200, 150, 1)));
    WriteBytes(Page("b.png"), PngOf(NumberedPage(200, 150, 2)));
    WriteBytes(aside.File("c.png"), PngOf(NumberedPage(200, 150, 3)));
    SetAge(Page("a.png"), 5);
    const std::string a = HashOf(Page("a.png")), b = HashOf(Page("b.png")), c = HashOf(aside.File("c.png"));
    std::string colouring;
    {
        auto game = Launch();
        OpenGallery(*game);
        Settle(*game);
        ASSERT_EQ(OwnTiles(), (std::vector<int> {1000, 1001}));
        // A small plain red layer, put straight into the store, stands for a child's colouring.
        // Picture 1001 gets none, and that difference decides which number is kept below.
        Texture painted(8, 8);
        std::fill(painted.Pixels().begin(), painted.Pixels().end(), Color32 {250, 0, 0, 255});
        WriteTextureToStore(ColourLayerKey(1000), painted);
        colouring = game->prefs().GetString(ColourLayerKey(1000));
    }
    fs::rename(Page("a.png"), aside.File("a.png"));
    fs::rename(Page("b.png"), aside.File("b.png"));
    {
        Debug::ClearLines();
        auto game = Launch();
        OpenGallery(*game);
        Settle(*game);
        EXPECT_TRUE(OwnTiles().empty());
        // Both files are gone, but only 1000 has something stored, so it alone keeps its row in
        // the table, while 1001 is let go.
        EXPECT_EQ(LinesNaming("picture 1000 is no longer in the pages folder"), 1u);
        EXPECT_EQ(game->prefs().GetString(ColourLayerKey(1000)), colouring);
    }
    EXPECT_EQ(Table(), a + ":1000");
    fs::copy_file(aside.File("c.png"), Page("c.png"));
    {
        // The gallery stays closed in this launch: reading the folder is enough to hand out the
        // numbers.
        auto game = Launch();
        Settle(*game);
    }
    EXPECT_EQ(Table(), a + ":1000;" + c + ":1001") << "b's number went to the new page";
    fs::rename(aside.File("a.png"), Page("a.png"));
    {
        auto game = Launch();
        OpenGallery(*game);
        Settle(*game);
        EXPECT_EQ(OwnTiles(), (std::vector<int> {1000, 1001}));
        ASSERT_TRUE(Tile(1000) && Tile(1000)->image->sprite);
        // The stored layer is red all over, so every pixel of the thumbnail has to be near that
        // red.
        const Texture& thumbnail = *Tile(1000)->image->sprite->texture;
        EXPECT_EQ(CountNear(thumbnail, {250, 0, 0, 255}), thumbnail.Width() * thumbnail.Height()) << "back with its colouring";
    }
    // A grown-up deletes the colouring of a page that is gone (its two
    // layers, as the README says); its recording and finished mark go with
    // it, and a new page that takes the number starts blank.
    fs::remove(Page("a.png"));
    {
        // Edited between two launches, while no game has the store open. The record's text is a
        // filler: only the presence of the two keys is checked later.
        auto prefs = PreferenceStore::Open(m_data.Path() + "/prefs.sqlite3");
        ASSERT_TRUE(prefs);
        prefs->SetString(RecordKey(1000), "AAAA");
        prefs->SetString(FinishedKey(1000), "1");
        prefs->DeleteKey(ColourLayerKey(1000));
        prefs->DeleteKey(StarLayerKey(1000));
        // Written out before the next launch opens the file, which would otherwise not see the
        // deletions for certain.
        ASSERT_TRUE(prefs->Flush());
    }
    {
        auto game = Launch();
        Settle(*game);
        EXPECT_FALSE(game->prefs().HasKey(RecordKey(1000)));
        EXPECT_FALSE(game->prefs().HasKey(FinishedKey(1000)));
    }
    EXPECT_EQ(Table(), c + ":1001");
    WriteBytes(Page("d.png"), PngOf(NumberedPage(200, 150, 4)));
    {
        auto game = Launch();
        Settle(*game);
        EXPECT_FALSE(game->prefs().HasKey(RecordKey(1000)));
    }
    // The new page takes 1000, the smallest free number, yet stands last, because the table keeps
    // the order in which pages came.
    EXPECT_EQ(Table(), c + ":1001;" + HashOf(Page("d.png")) + ":1000") << "the freed number goes to the next new page";
    (void)b;
}

// Every kind of bad file: each is skipped with one log line naming it, the
// gallery shows the rest (a page that turns out not to decode has its tile
// taken out, and the tiles after it move up), and no stored colouring is
// lost.
TEST_F(OwnPageShelfTest, BadFilesAreSkippedWithOneLineEachAndTheRestShow)
{
    const std::vector<uint8_t> png = PngOf(PhotoLike(300, 220, 5).picture);
    const std::vector<uint8_t> jpeg = JpegOf(PhotoLike(300, 220, 6).picture);
    WriteBytes(Page("good.png"), PngOf(NumberedPage(200, 150, 1)));
    std::string colouring;
    {
        // The first launch gives good.png the number 1000. Colourings are then stored for it and
        // for built-in picture 3, to be compared once the bad files are in the folder.
        auto game = Launch();
        Settle(*game);
        Texture painted(8, 8);
        std::fill(painted.Pixels().begin(), painted.Pixels().end(), Color32 {250, 0, 0, 255});
        WriteTextureToStore(ColourLayerKey(1000), painted);
        WriteTextureToStore(ColourLayerKey(3), painted);
        colouring = game->prefs().GetString(ColourLayerKey(1000));
    }
    // A PNG starts with 8 bytes of signature, then the first chunk's length and name, so the width
    // is at byte 16 and the height at byte 20, each four bytes with the highest first: 20000
    // becomes 0, 0, 0x4e, 0x20.
    auto withPngSize = [](std::vector<uint8_t> bytes, uint32_t w, uint32_t h) {
        for (int i = 0; i < 4; ++i) {
            bytes[16 + static_cast<size_t>(i)] = static_cast<uint8_t>(w >> (24 - 8 * i));
            bytes[20 + static_cast<size_t>(i)] = static_cast<uint8_t>(h >> (24 - 8 * i));
        }
        return bytes;
    };
    // Looks for the marker ff c0, which opens a baseline JPEG's frame header. Two bytes of length
    // and one of precision follow it, then the height at +5 and the width at +7, highest byte
    // first. The loop's bound keeps i + 8 inside the data, and bytes without such a marker come
    // back unchanged.
    auto withJpegSize = [](std::vector<uint8_t> bytes, unsigned w, unsigned h) {
        for (size_t i = 2; i + 9 < bytes.size(); ++i) {
            if (bytes[i] == 0xff && bytes[i + 1] == 0xc0) {
                bytes[i + 5] = static_cast<uint8_t>(h >> 8);
                bytes[i + 6] = static_cast<uint8_t>(h);
                bytes[i + 7] = static_cast<uint8_t>(w >> 8);
                bytes[i + 8] = static_cast<uint8_t>(w);
                break;
            }
        }
        return bytes;
    };
    // Keeps the first part of the bytes, rounded down: a file of 20000 bytes cut to 0.6 keeps
    // 12000, and cut to 0.001 just 20.
    auto cut = [](const std::vector<uint8_t>& bytes, double share) {
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(static_cast<double>(bytes.size()) * share));
    };
    // The faults lie at different depths: some files are no picture from the first byte, some
    // state an impossible size, and the cut-data ones begin well and break off later. The last two
    // are tiny files that claim 16000 * 16000 = 256 million pixels, about 1 GB at four bytes each.
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> bad = {
        {"empty.png", {}},
        {"letter.png", {'D', 'e', 'a', 'r', ' ', 'G', 'r', 'a', 'n', 'n', 'y'}},
        {"letter.jpg", {'P', 'K', 3, 4, 0, 0}},
        {"cut-header.png", cut(png, 0.001)},
        {"cut-data.png", cut(png, 0.6)},
        {"cut-data.jpg", cut(jpeg, 0.6)},
        {"zero-size.png", withPngSize(png, 0, 220)},
        {"zero-size.jpg", withJpegSize(jpeg, 300, 0)},
        {"too-large.png", withPngSize(png, 20000, 220)},
        {"too-large.jpg", withJpegSize(jpeg, 300, 20000)},
        {"bomb.png", withPngSize(PngOf(NumberedPage(16, 16, 9)), 16000, 16000)},
        {"bomb.jpg", withJpegSize(JpegOf(NumberedPage(16, 16, 9)), 16000, 16000)},
    };
    for (const auto& [name, bytes] : bad) {
        WriteBytes(Page(name), bytes);
        SetAge(Page(name), 3); // after good.png, before good.jpg
    }
    WriteBytes(Page("good.jpg"), jpeg);
    SetAge(Page("good.png"), 10);
    SetAge(Page("good.jpg"), 2);
    // Enough pages after the bad ones that some of them start on the next
    // gallery page, and must move up to fill the gaps.
    const int later = 9;
    for (int i = 0; i < later; ++i) {
        WriteBytes(Page("later-" + std::to_string(i) + ".png"), PngOf(NumberedPage(200, 150, 10 + i)));
        SetAge(Page("later-" + std::to_string(i) + ".png"), 1);
    }
    std::vector<std::string> badNames;
    for (const auto& entry : bad)
        badNames.push_back(entry.first);
    // A link whose target does not exist: the folder lists the name, but there is nothing to open.
    fs::create_symlink(m_data.File("nowhere.png"), Page("gone.png"));
    badNames.push_back("gone.png");
    if (::geteuid() != 0) {
        // Root reads any file whatever its mode.
        WriteBytes(Page("locked.png"), PngOf(NumberedPage(50, 50, 2)));
        fs::permissions(Page("locked.png"), fs::perms::none);
        badNames.push_back("locked.png");
    }

    Debug::ClearLines();
    auto game = Launch();
    OpenGallery(*game);
    Settle(*game);
    // Exactly one line for each name, so a file that fails must neither pass in silence nor be
    // reported again on a later frame.
    for (const std::string& name : badNames)
        EXPECT_EQ(LinesNaming(name), 1u) << name;
    const std::vector<int> own = OwnTiles();
    // good.png, good.jpg and the nine later pages make 11.
    ASSERT_EQ(own.size(), 2u + later);
    EXPECT_EQ(own[0], 1000);
    // Taking out a tile has to take its catalogue entry out as well, or the two would no longer
    // match by position in the loop below.
    EXPECT_EQ(ImageManager::instance->coloringImage.size(), static_cast<size_t>(BuiltInCount()) + own.size());
    std::vector<SetImage*> tiles = Tiles();
    for (size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i]->ID, ImageManager::instance->NumberAt(i)) << "tiles in catalogue order";
        ASSERT_TRUE(tiles[i]->image->sprite) << tiles[i]->ID;
        // Picture 1000 is left out because its thumbnail shows the stored red layer, whose
        // brightest channel, 250, does not count as dark.
        if (tiles[i]->ID > 1000) {
            EXPECT_GT(CountDark(*tiles[i]->image->sprite->texture), 20) << tiles[i]->ID;
        }
    }
    // The tiles after the pages that did not decode moved up: every page but
    // the last is full.
    const size_t perPage = static_cast<size_t>(kGalleryPage.tilesPerPage);
    EXPECT_EQ(Paged().PageCount(), static_cast<int>((tiles.size() + perPage - 1) / perPage));
    const auto& pages = Content().gameObject().Children();
    // Leaves out the last page, which may be partly filled. Writing p + 1 on the left avoids
    // size() - 1, which would wrap around for an empty list.
    for (size_t p = 0; p + 1 < pages.size(); ++p)
        EXPECT_EQ(pages[p]->ChildCount(), perPage) << "page " << p;
    EXPECT_EQ(game->prefs().GetString(ColourLayerKey(1000)), colouring) << "no colouring is lost";
    EXPECT_TRUE(game->prefs().HasKey(ColourLayerKey(3)));
    if (::geteuid() != 0)
        fs::permissions(Page("locked.png"), fs::perms::owner_all);
}

TEST_F(OwnPageShelfTest, AFolderOf500FilesFillsTheGalleryAndLeavesOutTheBadOnes)
{
    const std::vector<uint8_t> notAPicture = {'h', 'e', 'l', 'l', 'o'};
    int good = 0;
    for (int i = 0; i < 500; ++i) {
        const std::string name = "page-" + std::to_string(1000 + i) + ".png";
        // True for 7, 32 and so on up to 482, which makes 20 bad files and 480 good ones.
        if (i % 25 == 7) {
            WriteBytes(Page(name), notAPicture);
        } else {
            WriteBytes(Page(name), PngOf(NumberedPage(24, 24, i)));
            ++good;
        }
    }
    Debug::ClearLines();
    auto game = Launch();
    OpenGallery(*game);
    // Waits for the folder alone. The tiles' places and numbers are known by then, and making all
    // 480 pages would only cost time.
    Settle(*game, true);
    const std::vector<int> own = OwnTiles();
    ASSERT_EQ(static_cast<int>(own.size()), good);
    // The bad files use up no numbers: the 480 good ones run from 1000 to 1479 without a gap.
    for (size_t i = 0; i < own.size(); ++i)
        ASSERT_EQ(own[i], 1000 + static_cast<int>(i)) << "numbered in the folder's order";
    EXPECT_EQ(static_cast<int>(LinesNaming("it is not a PNG or JPEG picture")), 500 - good);
    EXPECT_EQ(Paged().PageCount(), static_cast<int>((Tiles().size() + 7) / 8));
    // 480 own tiles fill at least 60 gallery pages, far more than a row of dots can be expected to
    // show one by one.
    EXPECT_LE(Paged().PageMarks().size(), static_cast<size_t>(Paged().maxMarks)) << "the dots fit their row";
    // The game is closed while most pages are still being made.
}

// While a tile's page is being made its ring fills, and a tap does not
// open the page (it moves it to the front of the work); once made, the
// ring is gone and a tap opens it.
TEST_F(OwnPageShelfTest, ATileWhosePageIsBeingMadeShowsItsProgressAndWaits)
{
    WriteBytes(Page("first.png"), PngOf(ScannedDrawing(960, 720, 2.0f, 7).picture));
    WriteBytes(Page("second.png"), PngOf(ScannedDrawing(960, 720, 2.0f, 8).picture));
    SetAge(Page("first.png"), 2);
    auto game = Launch(LineArtStyle {});
    // Conversions wait on this promise, so the tiles can be looked at half-way without a race. It
    // is declared after `game` and so destroyed first: if an assertion ends the test early, the
    // waiting threads are let go before the game is torn down. The hold is set before the first
    // frame, ahead of the folder being read.
    std::promise<void> release;
    PictureLoader::OfCatalogue()->HoldConversionsUntil(release.get_future().share());
    OpenGallery(*game);
    // Only the listing can settle here. A full wait would run to its time limit, as the held pages
    // cannot be finished.
    Settle(*game, true);
    ASSERT_EQ(OwnTiles(), (std::vector<int> {1000, 1001}));
    ShowPageOf(*game, 1001);
    SetImage* first = Tile(1000);
    SetImage* second = Tile(1001);
    for (SetImage* tile : {first, second}) {
        EXPECT_TRUE(tile->IsConverting());
        EXPECT_TRUE(tile->ProgressSign->gameObject().activeInHierarchy());
        EXPECT_FALSE(tile->image->enabled()) << "the card, with the ring on it";
        EXPECT_EQ(tile->ProgressSign->ShownFraction(), 0.0f);
    }
    // The tap has to come while both pages are still held, because it is what puts the second one
    // ahead of the first.
    game->TapObject("Image 1001");
    game->RunFrames(5);
    EXPECT_FALSE(GameManager::instance->IsMoving()) << "a page that is not made yet does not open";
    EXPECT_FALSE(GameManager::instance->painterPanel->activeSelf());

    release.set_value();
    // The largest fraction seen is kept, since the ring is gone once the page is made and could
    // not be read afterwards.
    float shown = 0;
    // The frame in which each page was first seen finished, with -1 for not yet.
    int firstDone = -1, secondDone = -1;
    for (int frame = 0; frame < 100000 && (first->IsConverting() || second->IsConverting()); ++frame) {
        game->RunFrames(1);
        shown = std::max(shown, second->ProgressSign->ShownFraction());
        if (firstDone < 0 && !first->IsConverting())
            firstDone = frame;
        if (secondDone < 0 && !second->IsConverting())
            secondDone = frame;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(secondDone, 0);
    // The comparison is strict, so both pages being seen finished in the same frame would fail
    // too.
    EXPECT_LT(secondDone, firstDone) << "the tapped page was made first";
    EXPECT_GT(shown, 0.0f) << "the ring filled on the way";
    // A made page still needs its thumbnail, so the tile's picture is checked only after this
    // second wait.
    Settle(*game);
    EXPECT_FALSE(second->ProgressSign->gameObject().activeSelf());
    EXPECT_TRUE(second->image->enabled());
    game->TapObject("Image 1001");
    EXPECT_TRUE(GameManager::instance->IsMoving()) << "made, the page opens";
}

// A file dropped on the window (as the program hands it over) is copied
// into the pages folder and its tile comes at the gallery's end, where the
// gallery turns; the same picture again adds nothing, and a file that is no
// picture is refused with a line.
TEST_F(OwnPageShelfTest, ADroppedFileIsCopiedInAndItsTileComesLast)
{
    TempDir desktop;
    WriteBytes(desktop.File("dog.png"), PngOf(ScannedDrawing(480, 360, 2.0f, 9).picture));
    WriteBytes(desktop.File("notes.png"), {'n', 'o', 't', 'e', 's'});
    auto game = Launch();
    OpenGallery(*game);
    Settle(*game);
    ASSERT_TRUE(OwnTiles().empty());
    // PostDrop just hands over the path. The copying, the new tile and its page all come in the
    // frames that Settle runs, so the log and the folder are looked at after this returns.
    auto drop = [&](const std::string& path) {
        HostFiles::PostDrop(path);
        Settle(*game);
        game->RunFrames(30); // the gallery turns
    };

    drop(desktop.File("dog.png"));
    EXPECT_EQ(ReadBytes(Page("dog.png")), ReadBytes(desktop.File("dog.png")));
    EXPECT_EQ(OwnTiles(), (std::vector<int> {1000}));
    EXPECT_EQ(Tiles().back()->ID, 1000);
    EXPECT_EQ(Paged().CurrentPage(), Paged().PageCount() - 1) << "the gallery shows the new tile";
    ASSERT_TRUE(Tile(1000)->image->sprite);
    EXPECT_GT(CountDark(*Tile(1000)->image->sprite->texture), 50);
    EXPECT_EQ(Table(), HashOf(Page("dog.png")) + ":1000");

    drop(desktop.File("dog.png"));
    EXPECT_EQ(OwnTiles(), (std::vector<int> {1000})) << "the same picture is one page";
    // One file in the folder shows that the second drop was not copied in under another name
    // either.
    EXPECT_EQ(std::distance(fs::directory_iterator(Pages()), fs::directory_iterator()), 1);

    Debug::ClearLines();
    drop(desktop.File("notes.png"));
    EXPECT_EQ(LinesNaming("notes.png"), 1u);
    EXPECT_EQ(OwnTiles(), (std::vector<int> {1000}));
}

TEST(ImageManagerTest, PictureNumbersOfBuiltInPicturesAndOwnPages)
{
    ImageManager catalogue;
    catalogue.coloringImage.resize(3);
    ImageManager::ColoringImage own;
    own.OwnNumber = 1000;
    catalogue.coloringImage.push_back(own);
    own.OwnNumber = 1002;
    catalogue.coloringImage.push_back(own);
    // For built-in pictures the number is the position. After them the two part: position 3 holds
    // 1000 and position 4 holds 1002, with 1001 left out on purpose.
    const int numbers[] = {0, 1, 2, 1000, 1002};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(catalogue.NumberAt(i), numbers[i]);
        EXPECT_EQ(catalogue.IndexOf(numbers[i]), static_cast<int>(i));
        EXPECT_EQ(catalogue.EntryOf(numbers[i]), &catalogue.coloringImage[i]);
    }
    // 3 and 4 are positions of own pages but not picture numbers, so a lookup that mixed up the
    // two would find an entry here. 999, 1001 and 1003 lie just beside real numbers.
    for (int none : {-1, 3, 4, 999, 1001, 1003})
        EXPECT_EQ(catalogue.EntryOf(none), nullptr) << none;
}

} // namespace
