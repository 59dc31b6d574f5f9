#include "app/GameManager.h"
#include "app/ImageManager.h"
#include "canvas/Painter.h"
#include "platform/core/Engine.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Sprite.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "support/LineArt.h"
#include "support/TempDir.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Every colouring picture, drawn the way the colouring screen draws it, must
// keep apart the areas its artist drew apart. An area is what a strict
// reading of the outline finds (every pixel that is not nearly white is a
// wall); the bucket reads the same outline at its own, looser tolerance, so
// where two lines touch, the lighter anti-aliased pixels of the contact let
// one tap fill both areas.
namespace {

struct AreaRules {
    // A pixel is open at the strict reading only when red, green and blue are
    // all at least this (0..255).
    int nearlyWhite = 250;
    // Strict areas smaller than this many pixels are anti-aliasing specks
    // between touching lines, which the bucket may swallow.
    int speck = 40;
};

// Phone sizes below the game's own: the picture is fitted into a drawing
// area of each of these widths in pixels, of the same shape as the game's.
constexpr int kPhoneWidths[] = {360, 300, 250};

// One picture's outline as the canvas tests it.
struct Outline {
    std::string picture;
    int width = 0, height = 0;
    std::vector<Color32> pixels;
    // The bucket's own fillable test (Painter::CheckPixel) of every pixel.
    std::vector<uint8_t> fillable;
    // Where the picture lies on the canvas, in canvas pixels (y up), and its
    // size in its own pixels, to name a spot as the artist drew it.
    Rect fitted;
    Vector2 pictureSize;
};

struct Leak {
    int areaA = 0, areaB = 0;
    int x = 0, y = 0; // canvas pixel where the two areas meet
};

struct AreaReport {
    std::vector<int> areaSizes; // strict areas larger than a speck
    std::vector<Leak> leaks;
};

// Strict areas (4-connected, as the bucket's flood spreads), then one
// breadth-first growth of every area at once through the bucket's fillable
// pixels: where two growths meet, one tap reaches both areas. Each pair of
// areas is reported once, at the first place they meet.
AreaReport FindLeaks(const Outline& outline, const AreaRules& rules = {})
{
    const int w = outline.width, h = outline.height;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    auto strictOpen = [&](size_t i) {
        const Color32& c = outline.pixels[i];
        return c.r >= rules.nearlyWhite && c.g >= rules.nearlyWhite && c.b >= rules.nearlyWhite;
    };
    auto forNeighbours = [&](size_t i, auto&& visit) {
        int x = static_cast<int>(i % static_cast<size_t>(w)), y = static_cast<int>(i / static_cast<size_t>(w));
        if (x > 0)
            visit(i - 1);
        if (x + 1 < w)
            visit(i + 1);
        if (y > 0)
            visit(i - static_cast<size_t>(w));
        if (y + 1 < h)
            visit(i + static_cast<size_t>(w));
    };

    std::vector<int> label(n, -1);
    std::vector<int> sizes;
    std::deque<size_t> queue;
    for (size_t seed = 0; seed < n; ++seed) {
        if (label[seed] >= 0 || !strictOpen(seed))
            continue;
        int id = static_cast<int>(sizes.size());
        sizes.push_back(0);
        label[seed] = id;
        queue.push_back(seed);
        while (!queue.empty()) {
            size_t i = queue.front();
            queue.pop_front();
            ++sizes.back();
            forNeighbours(i, [&](size_t j) {
                if (label[j] < 0 && strictOpen(j)) {
                    label[j] = id;
                    queue.push_back(j);
                }
            });
        }
    }

    AreaReport report;
    std::vector<int> area(sizes.size(), -1); // strict label -> index in areaSizes
    for (size_t id = 0; id < sizes.size(); ++id) {
        if (sizes[id] >= rules.speck) {
            area[id] = static_cast<int>(report.areaSizes.size());
            report.areaSizes.push_back(sizes[id]);
        }
    }
    std::vector<int> owner(n, -1);
    for (size_t i = 0; i < n; ++i) {
        if (label[i] >= 0 && area[static_cast<size_t>(label[i])] >= 0 && outline.fillable[i]) {
            owner[i] = area[static_cast<size_t>(label[i])];
            queue.push_back(i);
        }
    }
    std::map<std::pair<int, int>, Leak> met;
    while (!queue.empty()) {
        size_t i = queue.front();
        queue.pop_front();
        forNeighbours(i, [&](size_t j) {
            if (!outline.fillable[j])
                return;
            if (owner[j] < 0) {
                owner[j] = owner[i];
                queue.push_back(j);
                return;
            }
            if (owner[j] == owner[i])
                return;
            auto key = std::minmax(owner[i], owner[j]);
            if (met.count(key))
                return;
            // Name the pixel of the contact that the strict reading calls line.
            size_t at = strictOpen(j) ? i : j;
            met[key] = Leak {key.first, key.second, static_cast<int>(at % static_cast<size_t>(w)),
                static_cast<int>(at / static_cast<size_t>(w))};
        });
    }
    for (auto& [key, leak] : met)
        report.leaks.push_back(leak);
    return report;
}

std::string Describe(const Outline& outline, const AreaReport& report, const Leak& leak)
{
    float px = (static_cast<float>(leak.x) + 0.5f - outline.fitted.x) / outline.fitted.width * outline.pictureSize.x;
    float py = (1 - (static_cast<float>(leak.y) + 0.5f - outline.fitted.y) / outline.fitted.height) * outline.pictureSize.y;
    std::ostringstream s;
    s << outline.picture << " at " << outline.width << " x " << outline.height << ": areas of "
      << report.areaSizes[static_cast<size_t>(leak.areaA)] << " px and " << report.areaSizes[static_cast<size_t>(leak.areaB)]
      << " px join at canvas pixel (" << leak.x << ", " << leak.y << "), picture point (" << std::lround(px) << ", "
      << std::lround(py) << ")";
    return s.str();
}

// The outline the canvas holds now, with its fillable test.
Outline TakeOutline(Painter& painter, const std::string& picture, Vector2 pictureSize)
{
    Outline o;
    o.picture = picture;
    o.width = painter.texWidth;
    o.height = painter.texHeight;
    o.pixels = painter.Pixels;
    o.fillable.resize(o.pixels.size());
    for (size_t i = 0; i < o.pixels.size(); ++i)
        o.fillable[i] = painter.CheckPixel(static_cast<int>(i));
    o.pictureSize = pictureSize;
    o.fitted = Image::FitInside({0, 0, static_cast<float>(o.width), static_cast<float>(o.height)}, pictureSize.x / pictureSize.y);
    return o;
}

// An outline and what the leak finder found in it. The pixels are let go
// once measured: sixteen pictures at four sizes are a lot to keep.
struct Measured {
    Outline outline;
    AreaReport areas;
};

Measured Measure(Outline outline)
{
    AreaReport areas = FindLeaks(outline);
    outline.pixels = {};
    outline.fillable = {};
    return {std::move(outline), std::move(areas)};
}

// A bucket fill of a picture's largest area on the real canvas: how many of
// the area's pixels it left unpainted, and how many pixels of the picture's
// other areas it painted.
struct FillCheck {
    size_t areaPixels = 0;
    size_t unpainted = 0;
    size_t outside = 0;
};

FillCheck FillLargestArea(Painter& painter, const AreaRules& rules = {})
{
    const int w = painter.texWidth, h = painter.texHeight;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    auto strictOpen = [&](size_t i) {
        const Color32& c = painter.Pixels[i];
        return c.r >= rules.nearlyWhite && c.g >= rules.nearlyWhite && c.b >= rules.nearlyWhite;
    };
    // The largest strict area, by a flood from each unlabelled open pixel.
    std::vector<int> label(n, -1);
    std::vector<size_t> sizes;
    int best = -1;
    size_t bestSize = 0, bestSeed = 0;
    std::vector<size_t> stack;
    for (size_t seed = 0, id = 0; seed < n; ++seed) {
        if (label[seed] >= 0 || !strictOpen(seed))
            continue;
        size_t size = 0;
        label[seed] = static_cast<int>(id);
        stack.push_back(seed);
        while (!stack.empty()) {
            size_t i = stack.back();
            stack.pop_back();
            ++size;
            int x = static_cast<int>(i % static_cast<size_t>(w)), y = static_cast<int>(i / static_cast<size_t>(w));
            for (auto [nx, ny] : {std::pair {x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
                if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                    continue;
                size_t j = static_cast<size_t>(nx) + static_cast<size_t>(ny) * static_cast<size_t>(w);
                if (label[j] < 0 && strictOpen(j)) {
                    label[j] = static_cast<int>(id);
                    stack.push_back(j);
                }
            }
        }
        sizes.push_back(size);
        if (size > bestSize) {
            bestSize = size;
            best = static_cast<int>(id);
            bestSeed = seed;
        }
        ++id;
    }
    FillCheck check;
    check.areaPixels = bestSize;
    if (best < 0)
        return check;
    std::vector<Color32> before = painter.FinalRendererTexture->GetPixels32();
    painter.BucketButton();
    painter.PaintColor = Color {0.9f, 0.1f, 0.2f, 1};
    Vector2 at {static_cast<float>(bestSeed % static_cast<size_t>(w)) + 0.5f, static_cast<float>(bestSeed / static_cast<size_t>(w)) + 0.5f};
    painter.CreateAreaLock(static_cast<int>(at.x), static_cast<int>(at.y));
    painter.PaintLine(at, at, static_cast<float>(w) * static_cast<float>(h));
    std::vector<Color32> after = painter.FinalRendererTexture->GetPixels32();
    // Paint may darken the lines around the area and the specks inside them;
    // it must not reach another area the artist drew.
    for (size_t i = 0; i < n; ++i) {
        bool changed = !(after[i] == before[i]);
        if (label[i] == best && !changed)
            ++check.unpainted;
        if (changed && label[i] >= 0 && label[i] != best && sizes[static_cast<size_t>(label[i])] >= static_cast<size_t>(rules.speck))
            ++check.outside;
    }
    return check;
}

// One picture at the game's size and at each phone size, and a fill of its
// largest area.
struct PictureOutlines {
    Measured game;
    std::vector<Measured> phones;
    FillCheck fill;
};

std::string SizeOf(const Outline& o) { return o.picture + " at " + std::to_string(o.width) + " x " + std::to_string(o.height); }

class PicturesTest : public ::testing::Test {
protected:
    // Every picture of the catalogue, opened on the real colouring screen at
    // the default window: the outline its opening routine read back, and the
    // same outline display drawn into phone-sized targets.
    static void SetUpTestSuite()
    {
        TempDir dir;
        TestGame game(dir.Path());
        game.RunFrames(40); // the home screen fades in
        ASSERT_TRUE(GameManager::instance && ImageManager::instance);
        const auto& entries = ImageManager::instance->coloringImage;
        bool onCanvas = false;
        for (size_t id = 0; id < entries.size(); ++id) {
            if (entries[id].Ads || !entries[id].OriginImage || !entries[id].OriginImage->texture)
                continue;
            const Sprite& sprite = *entries[id].OriginImage;
            std::string picture = std::filesystem::path(sprite.texture->name).filename().string();
            GameManager::instance->SelectedImageID = static_cast<int>(id);
            if (!onCanvas) {
                GameManager::instance->Play();
                onCanvas = true;
            } else {
                // Opening again from the open screen runs the same routine
                // without the transition in between.
                GameObject& canvas = Painter::instance->gameObject();
                canvas.SetActive(false);
                canvas.SetActive(true);
            }
            for (int i = 0; i < 300 && !(Painter::instance && Painter::instance->IsReady()); ++i)
                game.RunFrames(1);
            ASSERT_TRUE(Painter::instance && Painter::instance->IsReady()) << picture << " opened";
            Painter& painter = *Painter::instance;
            Vector2 size {sprite.rect.width, sprite.rect.height};
            PictureOutlines outlines;
            outlines.game = Measure(TakeOutline(painter, picture, size));
            outlines.fill = FillLargestArea(painter);
            for (int width : kPhoneWidths)
                outlines.phones.push_back(Measure(DrawAtWidth(game, painter, width, picture, size)));
            s_pictures.push_back(std::move(outlines));
        }
    }
    static void TearDownTestSuite() { s_pictures.clear(); }

    // The outline display drawn into a target `width` pixels wide, of the
    // drawing area's shape, and read as the canvas reads its outline.
    static Outline DrawAtWidth(TestGame& game, Painter& painter, int width, const std::string& picture, Vector2 pictureSize)
    {
        Canvas* display = painter.TargetTex ? painter.TargetTex->gameObject().GetComponentInParent<Canvas>() : nullptr;
        EXPECT_TRUE(display && display->targetTexture) << "the outline display draws into a target";
        if (!display || !display->targetTexture)
            return {};
        int height = static_cast<int>(std::lround(static_cast<double>(width) * painter.texHeight / painter.texWidth));
        auto target = std::make_shared<RenderTexture>(width, height);
        std::shared_ptr<RenderTexture> own = display->targetTexture;
        display->targetTexture = target;
        display->gameObject().SetActive(true);
        game.RunFrames(1);
        display->gameObject().SetActive(false);
        display->targetTexture = own;
        Painter reader;
        reader.SetTolerance(painter.Tolerance());
        reader.LoadOutline(target->GetPixels32(), target->Width(), target->Height());
        return TakeOutline(reader, picture, pictureSize);
    }

    // Every outline: the game's size first, then the phone sizes.
    static std::vector<const Measured*> AllOutlines()
    {
        std::vector<const Measured*> all;
        for (const PictureOutlines& p : s_pictures) {
            all.push_back(&p.game);
            for (const Measured& m : p.phones)
                all.push_back(&m);
        }
        return all;
    }

    static std::vector<PictureOutlines> s_pictures;
};

std::vector<PictureOutlines> PicturesTest::s_pictures;

TEST_F(PicturesTest, EveryBakedPictureIsInTheGallery)
{
    size_t baked = 0;
    for (auto& entry : std::filesystem::directory_iterator(std::string(CONTENT_BUILD_DIR) + "/pictures"))
        baked += entry.path().extension() == ".png";
    EXPECT_GT(baked, 0u);
    EXPECT_EQ(s_pictures.size(), baked);
}

TEST_F(PicturesTest, NoTapFillsTwoDrawnAreas)
{
    for (const Measured* m : AllOutlines()) {
        SCOPED_TRACE(SizeOf(m->outline));
        ASSERT_GT(m->outline.width, 0) << "the outline was read";
        for (const Leak& leak : m->areas.leaks)
            ADD_FAILURE() << Describe(m->outline, m->areas, leak);
    }
}

// The areas each picture was drawn with, from the table of the pictures'
// README ("| 03-cat.svg | pets | ... | 13 |"), by baked file name.
std::map<std::string, size_t> DesignedAreas()
{
    std::map<std::string, size_t> designed;
    std::ifstream in(std::string(TEST_DATA_DIR) + "/../../content/pictures/README.md");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("| ", 0) != 0 || line.find(".svg |") == std::string::npos)
            continue;
        std::string file = line.substr(2, line.find(" |") - 2);
        size_t last = line.find_last_of('|', line.size() - 2);
        size_t count = std::stoul(line.substr(last + 1));
        designed[file.substr(0, file.size() - 4) + ".png"] = count;
    }
    return designed;
}

TEST_F(PicturesTest, EveryPictureHasTheAreasItWasDrawnWith)
{
    const std::map<std::string, size_t> designed = DesignedAreas();
    ASSERT_FALSE(designed.empty()) << "the pictures' README table was read";
    for (const Measured* m : AllOutlines()) {
        SCOPED_TRACE(SizeOf(m->outline));
        // The background and at least one shape on it.
        EXPECT_GE(m->areas.areaSizes.size(), 2u) << "one tap would fill the whole picture";
        auto found = designed.find(m->outline.picture);
        if (found == designed.end()) {
            ADD_FAILURE() << m->outline.picture << " is missing from the pictures' README table";
            continue;
        }
        EXPECT_GE(m->areas.areaSizes.size(), found->second) << "areas the artist drew have merged or vanished";
    }
}

// One tap of the bucket in each picture's largest area paints all of it and
// nothing beyond its lines.
TEST_F(PicturesTest, TheBucketFillsTheLargestAreaAndStaysInside)
{
    for (const PictureOutlines& p : s_pictures) {
        SCOPED_TRACE(SizeOf(p.game.outline));
        EXPECT_GT(p.fill.areaPixels, 1000u);
        EXPECT_EQ(p.fill.unpainted, 0u) << "of " << p.fill.areaPixels << " pixels of the area";
        EXPECT_EQ(p.fill.outside, 0u) << "pixels of other areas painted";
    }
}

// An area too small to survive on a small phone is too small for a finger.
TEST_F(PicturesTest, EveryAreaIsStillThereOnASmallPhone)
{
    for (const PictureOutlines& p : s_pictures) {
        for (const Measured& phone : p.phones)
            EXPECT_EQ(phone.areas.areaSizes.size(), p.game.areas.areaSizes.size())
                << SizeOf(phone.outline) << " beside " << SizeOf(p.game.outline);
    }
}

// The leak finder itself, on cells whose walls are of one grey each: walls
// the bucket stops at keep the cells apart, lighter ones join them all.
TEST(PictureLeakFinderTest, FindsWallsTheBucketSeesThrough)
{
    struct Case {
        uint8_t grey;
        size_t leaks;
    };
    // A 3 x 2 grid: seven neighbouring pairs of cells, and the rim of the
    // grid leaves no background.
    const Case cases[] = {{0, 0}, {199, 0}, {200, 7}, {240, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE("walls of grey " + std::to_string(c.grey));
        Texture art = MakeGridArt(3 * 20 + 2, 2 * 20 + 2, 20, 2, Color32 {c.grey, c.grey, c.grey, 255});
        Painter reader;
        reader.LoadOutline(art.GetPixels32(), art.Width(), art.Height());
        Outline outline = TakeOutline(reader, "grid", {static_cast<float>(art.Width()), static_cast<float>(art.Height())});
        AreaReport report = FindLeaks(outline);
        EXPECT_EQ(report.areaSizes.size(), 6u);
        EXPECT_EQ(report.leaks.size(), c.leaks);
        for (const Leak& leak : report.leaks) {
            Color32 at = art.GetPixel(leak.x, leak.y);
            EXPECT_EQ(at.r, c.grey) << "the meeting point lies on a wall";
        }
    }
}

TEST(PictureLeakFinderTest, SpecksBetweenTouchingLinesDoNotCount)
{
    // Two cells, and a 3 x 3 speck in their wall that a light contact opens
    // to both of them.
    Texture art = MakeGridArt(2 * 20 + 2, 20 + 2, 20, 2, Color32 {0, 0, 0, 255});
    for (int y = 8; y < 13; ++y)
        for (int x = 16; x < 26; ++x)
            art.SetPixel(x, y, Color32 {0, 0, 0, 255});
    for (int y = 9; y < 12; ++y)
        for (int x = 19; x < 22; ++x)
            art.SetPixel(x, y, Color32 {255, 255, 255, 255});
    Painter reader;
    reader.LoadOutline(art.GetPixels32(), art.Width(), art.Height());
    Outline closed = TakeOutline(reader, "speck", {42, 22});
    EXPECT_TRUE(FindLeaks(closed).leaks.empty());

    // The black on either side of the speck turns light grey along one row:
    // both cells reach the speck, and through it each other.
    for (int x : {16, 17, 18, 22, 23, 24, 25})
        art.SetPixel(x, 10, Color32 {220, 220, 220, 255});
    reader.LoadOutline(art.GetPixels32(), art.Width(), art.Height());
    Outline open = TakeOutline(reader, "speck", {42, 22});
    AreaRules rules;
    EXPECT_EQ(FindLeaks(open, rules).leaks.size(), 1u) << "the speck is no area of its own, so the cells join";
    rules.speck = 9;
    EXPECT_EQ(FindLeaks(open, rules).leaks.size(), 2u) << "counted as an area, the speck joins each cell";
}

}
