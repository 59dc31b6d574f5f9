#include "app/GameManager.h"
#include "app/SetDisablePanel.h"
#include "canvas/ColouringScene.h"
#include "canvas/Painter.h"
#include "canvas/StoredPictures.h"
#include "platform/audio/AudioSource.h"
#include "sound/SoundManager.h"
#include "platform/services/Services.h"
#include "platform/codec/Png.h"
#include "platform/core/Input.h"
#include "platform/core/Screen.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/RectTransform.h"
#include "support/TempDir.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace {

constexpr int kPicture = 1; // the flower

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

// The keys of the store file in the order they were first written.
std::vector<std::string> KeysInWrittenOrder(const std::string& path)
{
    std::vector<std::string> keys;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT key FROM prefs ORDER BY rowid", -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return keys;
}

// The clip of the plain effect playing now ("Sound"), if any.
std::shared_ptr<AudioClip> PlainSoundClip(TestGame& game)
{
    GameObject* sound = game.Find("Sound");
    AudioSource* source = sound ? sound->GetComponent<AudioSource>() : nullptr;
    return source ? source->clip : nullptr;
}

std::vector<Color32> ColourLayer(Painter& painter) { return painter.FinalRendererTexture->GetPixels32(); }

// Pointer input in window pixels (origin top-left).
struct Pointer {
    TestGame& game;
    void Down(Vector2 p) { Queue(p, 0); }
    void Move(Vector2 p) { Queue(p, 1); }
    void Up(Vector2 p) { Queue(p, 2); }
    void Queue(Vector2 p, int kind)
    {
        Vector2 e {p.x, static_cast<float>(Screen::height()) - p.y};
        auto& in = game.engine().input();
        if (kind == 0)
            in.QueuePointerDown(e);
        else if (kind == 1)
            in.QueuePointerMove(e);
        else
            in.QueuePointerUp(e);
        game.RunFrames(1);
    }
};

TEST(PainterSceneTest, ABucketFillSurvivesAPauseAndIsThereOnTheNextLaunch)
{
    TempDir dir;
    std::vector<Color32> coloured;
    {
        TestGame game(dir.Path());
        Painter& painter = OpenPicture(game, kPicture);
        game.TapObject("BucketButton");
        ASSERT_EQ(painter.mode, Mode::FloodFill);
        painter.PaintColor = {1, 0, 0, 1};
        // The middle of the canvas is inside the picture; find a fillable pixel near it.
        int x = painter.texWidth / 2, y = painter.texHeight / 2;
        while (!painter.CheckPixel(x + y * painter.texWidth))
            ++x;
        Vector2 p = WindowPointOf(painter, x, y);
        // The canvas maps the tap back to the pixel under it.
        auto sample = painter.PointerToCanvas({p.x, static_cast<float>(Screen::height()) - p.y});
        ASSERT_TRUE(sample);
        EXPECT_EQ(static_cast<int>(sample->x), x);
        EXPECT_EQ(static_cast<int>(sample->y), y);
        std::vector<Color32> before = ColourLayer(painter);
        game.Tap(p.x, p.y);
        coloured = ColourLayer(painter);
        ASSERT_NE(coloured, before) << "the tap filled a region";
        // Red, multiplied by the line art under it (white, or the grey of an
        // anti-aliased edge).
        size_t i = static_cast<size_t>(x + y * painter.texWidth);
        EXPECT_EQ(coloured[i], (Color32 {painter.Pixels[i].r, 0, 0, 255}));
        game.engine().SetApplicationPaused(true);
        EXPECT_TRUE(game.prefs().HasKey(ColourLayerKey(1)));
        EXPECT_TRUE(game.prefs().HasKey(StarLayerKey(1)));
        EXPECT_TRUE(game.Find("painterPanel")) << "pausing does not leave the colouring screen";
        EXPECT_EQ(painter.SavedElement, 1) << "nor touch the history";
    }
    TestGame next(dir.Path());
    Painter& painter = OpenPicture(next, kPicture);
    EXPECT_EQ(ColourLayer(painter), coloured) << "the picture reopens exactly as it was left";
}

TEST(PainterSceneTest, ClosingTheGameOnTheColouringScreenKeepsThePicture)
{
    TempDir dir;
    std::vector<Color32> coloured;
    {
        TestGame game(dir.Path());
        Painter& painter = OpenPicture(game, 5);
        painter.BucketButton();
        Vector2 p = WindowPointOf(painter, 5, 5);
        game.Tap(p.x, p.y);
        coloured = ColourLayer(painter);
    } // the game quits here, without a pause or a back
    TestGame next(dir.Path());
    EXPECT_EQ(ColourLayer(OpenPicture(next, 5)), coloured);
}

TEST(PainterSceneTest, PressesBeforeThePictureHasOpenedAreIgnored)
{
    TempDir dir;
    TestGame game(dir.Path());
    Painter& painter = OpenPicture(game, 2);
    painter.BucketButton();
    // Open other pictures and tap the canvas all the while they open, with the
    // fader kept from swallowing the taps: until a picture is ready the taps
    // would land on the previous picture's arrays. A tap takes two frames, so
    // the second round shifts the taps by one frame.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        painter.Back();
        game.RunFrames(90 + round);
        GameManager::instance->SelectedImageID = 3 + round;
        GameManager::instance->Play();
        for (int i = 0; i < 200 && !painter.IsReady(); ++i) {
            GameManager::instance->DisablePanel->blocksRaycasts(false);
            game.Tap(270, 500);
        }
        ASSERT_TRUE(painter.IsReady());
        EXPECT_EQ(painter.SavedElement, 0) << "no press reached the canvas before it was ready";
    }
}

// A canvas pixel whose square of `margin` pixels around it is bare white
// line art in one region, searched from the bottom-left: room for a dot.
std::optional<std::pair<int, int>> OpenSpot(Painter& painter, int margin)
{
    const int w = painter.texWidth, h = painter.texHeight;
    const Color32 white {255, 255, 255, 255};
    for (int y = margin; y < h - margin; y += 4) {
        for (int x = margin; x < w - margin; x += 4) {
            bool open = true;
            for (int j = -margin; j <= margin && open; ++j)
                for (int i = -margin; i <= margin && open; ++i)
                    open = painter.Pixels[static_cast<size_t>(x + i + (y + j) * w)] == white;
            if (open)
                return std::make_pair(x, y);
        }
    }
    return std::nullopt;
}

// Lets the plain effect of the tool's button end, so that the next one
// heard is the press's own.
void Silence(TestGame& game)
{
    if (GameObject* sound = game.Find("Sound"))
        game.engine().Destroy(*sound);
    game.RunFrames(1);
}

using SoundClip = std::shared_ptr<AudioClip> SoundManager::PaintSound::*;

// What a tap with each tool does. A tap is a press and a release without a
// move; every tool paints where it is tapped.
//   Colour  a dot of the tool's radius in the swatch colour
//   Tile    a dot of the tool's radius showing the swatch's tile
//   Stars   a colour dot, and the star layer sparkles in the same disc
//   Fill    the bucket: the whole region
struct ToolTap {
    const char* name;
    void (*choose)(Painter&);
    Mode mode;
    int radius; // canvas pixels; the bucket's region reaches further
    SoundClip pressSound; // none for the second broad tool
    enum class Paint { Colour, Tile, Stars, Fill } paint;
};

const ToolTap kToolTaps[] = {
    {"Brush", [](Painter& p) { p.BrushButton(true); }, Mode::Brush, 15, &SoundManager::PaintSound::OnBrush, ToolTap::Paint::Colour},
    {"Futre", [](Painter& p) { p.BrushButton(false); }, Mode::Futre, 15, nullptr, ToolTap::Paint::Colour},
    {"Pen", [](Painter& p) { p.PenButton(); }, Mode::Pen, 5, &SoundManager::PaintSound::OnBrush, ToolTap::Paint::Colour},
    {"Glitter", [](Painter& p) { p.GlitterButton(); }, Mode::Brush, 15, &SoundManager::PaintSound::OnBrush, ToolTap::Paint::Tile},
    {"AnimGlitter", [](Painter& p) { p.GlitterAnimButton(); }, Mode::Brush, 15, &SoundManager::PaintSound::OnBrush, ToolTap::Paint::Stars},
    {"Pattern", [](Painter& p) { p.PatternButton(); }, Mode::Brush, 15, &SoundManager::PaintSound::OnBrush, ToolTap::Paint::Tile},
    {"Bucket", [](Painter& p) { p.BucketButton(); }, Mode::FloodFill, 15, &SoundManager::PaintSound::OnFill, ToolTap::Paint::Fill},
};

void PrintTo(const ToolTap& tool, std::ostream* os) { *os << tool.name; }

class PainterToolTapTest : public ::testing::TestWithParam<ToolTap> {};

TEST_P(PainterToolTapTest, ATapPaintsWithTheToolAndIsOneUndoStep)
{
    const ToolTap& tool = GetParam();
    TempDir dir;
    TestGame game(dir.Path());
    Painter& painter = OpenPicture(game, kPicture);
    tool.choose(painter);
    game.RunFrames(30); // the palette settles on its swatch and hands it to the brush
    ASSERT_EQ(painter.mode, tool.mode);
    auto spot = OpenSpot(painter, 40);
    ASSERT_TRUE(spot) << "the picture has room for a dot";
    const auto [cx, cy] = *spot;
    const int w = painter.texWidth;
    const std::vector<Color32> colours = ColourLayer(painter);
    const std::vector<Color32> stars = painter.StarTexture->GetPixels32();
    Silence(game);

    Pointer pointer {game};
    Vector2 p = WindowPointOf(painter, cx, cy);
    pointer.Down(p);
    EXPECT_EQ(PlainSoundClip(game), tool.pressSound ? SoundManager::instance->paintSound.*tool.pressSound : nullptr)
        << "the press sound";
    pointer.Up(p);

    const std::vector<Color32> painted = ColourLayer(painter);
    const std::vector<Color32> starsAfter = painter.StarTexture->GetPixels32();
    auto at = [&](const std::vector<Color32>& layer, int dx, int dy) { return layer[static_cast<size_t>(cx + dx + (cy + dy) * w)]; };
    EXPECT_NE(at(painted, 0, 0), at(colours, 0, 0)) << "the tapped pixel is painted";
    EXPECT_NE(at(painted, tool.radius - 2, 0), at(colours, tool.radius - 2, 0)) << "inside the dot's rim";
    EXPECT_NE(at(painted, 0, -(tool.radius - 2)), at(colours, 0, -(tool.radius - 2))) << "inside the dot's rim";
    if (tool.paint == ToolTap::Paint::Fill) {
        EXPECT_NE(at(painted, 0, 38), at(colours, 0, 38)) << "the bucket fills the region";
    } else {
        EXPECT_EQ(at(painted, tool.radius + 2, 0), at(colours, tool.radius + 2, 0)) << "outside the dot";
        EXPECT_EQ(at(painted, 0, tool.radius + 2), at(colours, 0, tool.radius + 2)) << "outside the dot";
    }
    if (tool.paint == ToolTap::Paint::Tile) {
        // The tiles are opaque and repeat in canvas pixels; inside the dot's
        // hard edge each pixel is the tile's own.
        const Texture* tile = painter.Mat->GetFloat("_UsePattern") >= 0.5f ? painter.Mat->GetTexture("_PatternTex") : nullptr;
        ASSERT_TRUE(tile) << "the palette handed a tile to the brush";
        std::vector<Color32> seen;
        for (int dy = -(tool.radius - 2); dy <= tool.radius - 2; ++dy) {
            for (int dx = -(tool.radius - 2); dx <= tool.radius - 2; ++dx) {
                if (dx * dx + dy * dy > (tool.radius - 2) * (tool.radius - 2))
                    continue;
                const int x = cx + dx, y = cy + dy;
                const Color32 texel = tile->GetPixel(x % tile->Width(), y % tile->Height());
                ASSERT_EQ(at(painted, dx, dy), (Color32 {texel.r, texel.g, texel.b, 255})) << "dot pixel " << dx << "," << dy;
                if (std::find(seen.begin(), seen.end(), texel) == seen.end())
                    seen.push_back(texel);
            }
        }
        EXPECT_GT(seen.size(), 1u) << "the dot shows a pattern, not one colour";
    }
    if (tool.paint == ToolTap::Paint::Stars) {
        EXPECT_EQ(at(starsAfter, 0, 0).a, 255) << "animated glitter sparkles where it was tapped";
        EXPECT_EQ(at(starsAfter, tool.radius - 1, 0).a, 255);
        EXPECT_EQ(at(starsAfter, tool.radius + 2, 0).a, 0);
    } else {
        EXPECT_EQ(starsAfter, stars);
    }
    EXPECT_EQ(painter.SavedElement, 1) << "the tap is one undo step";

    game.TapObject("Painter.Undo");
    EXPECT_EQ(ColourLayer(painter), colours) << "undo takes the tap away";
    EXPECT_EQ(painter.StarTexture->GetPixels32(), stars);
    EXPECT_EQ(painter.SavedElement, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryTool, PainterToolTapTest, ::testing::ValuesIn(kToolTaps),
    [](const ::testing::TestParamInfo<ToolTap>& param) { return std::string(param.param.name); });

TEST(PainterSceneTest, APressThatPaintsNothingTakesNoUndoStep)
{
    TempDir dir;
    TestGame game(dir.Path());
    Painter& painter = OpenPicture(game, kPicture);
    painter.BrushButton(true);
    game.RunFrames(30);
    const int w = painter.texWidth, h = painter.texHeight;
    // A line pixel with a line pixel to its left locks nothing, so nothing
    // can be painted from it.
    int lx = -1, ly = -1;
    for (int i = w + 1; i < w * h && lx < 0; ++i)
        if (!painter.CheckPixel(i) && !painter.CheckPixel(i - 1) && i % w > 0) {
            lx = i % w;
            ly = i / w;
        }
    ASSERT_GE(lx, 0) << "the picture has lines two pixels wide";
    auto spot = OpenSpot(painter, 40);
    ASSERT_TRUE(spot);
    Pointer pointer {game};
    Vector2 open = WindowPointOf(painter, spot->first, spot->second);
    pointer.Down(open);
    pointer.Move(open + Vector2 {6, 0});
    pointer.Up(open + Vector2 {6, 0});
    ASSERT_EQ(painter.SavedElement, 1) << "a stroke that painted is a step";
    const std::vector<Color32> colours = ColourLayer(painter);

    Vector2 line = WindowPointOf(painter, lx, ly);
    pointer.Down(line);
    pointer.Up(line);
    EXPECT_EQ(ColourLayer(painter), colours);
    EXPECT_EQ(painter.SavedElement, 1) << "a tap that painted nothing is no step";
    game.TapObject("Painter.Undo");
    EXPECT_NE(ColourLayer(painter), colours) << "so undo takes the stroke away";
    EXPECT_EQ(painter.SavedElement, 0);
}

TEST(PainterSceneTest, PausingMidStrokeKeepsWhatWasPaintedAndUndoSound)
{
    TempDir dir;
    TestGame game(dir.Path());
    Painter& painter = OpenPicture(game, kPicture);
    painter.GlitterAnimButton();
    game.RunFrames(30);
    auto spot = OpenSpot(painter, 40);
    ASSERT_TRUE(spot);
    const auto [cx, cy] = *spot;
    const size_t centre = static_cast<size_t>(cx + cy * painter.texWidth);
    const std::vector<Color32> bare = ColourLayer(painter);
    Pointer pointer {game};
    Vector2 p = WindowPointOf(painter, cx, cy);
    pointer.Down(p);
    pointer.Move(p + Vector2 {8, 0});
    game.engine().SetApplicationPaused(true);
    // The picture as stored while the game is away holds the stroke's glitter.
    std::unique_ptr<Texture> stored = ReadTextureFromStore(StarLayerKey(kPicture));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Pixels()[centre].a, 255) << "the glitter painted before the pause is stored";
    game.engine().SetApplicationPaused(false);
    EXPECT_EQ(painter.SavedElement, 1) << "the stroke so far is a step";
    EXPECT_EQ(painter.StarTexture->Pixels()[centre].a, 255) << "and its glitter shows";

    // The finger was lifted while the game was away: whatever the pointer
    // does until it is released belongs to no stroke.
    const std::vector<Color32> paused = ColourLayer(painter);
    pointer.Move(p + Vector2 {40, 0});
    pointer.Up(p + Vector2 {40, 0});
    EXPECT_EQ(ColourLayer(painter), paused);
    EXPECT_EQ(painter.SavedElement, 1);
    game.TapObject("Painter.Undo");
    EXPECT_EQ(ColourLayer(painter), bare) << "undo takes the whole stroke away";
    EXPECT_EQ(painter.StarTexture->Pixels()[centre].a, 0);
}

TEST(PainterSceneTest, ClearIsAnUndoStep)
{
    TempDir dir;
    TestGame game(dir.Path());
    Painter& painter = OpenPicture(game, kPicture);
    painter.GlitterAnimButton();
    painter.SetMode(true);
    game.RunFrames(30);
    auto spot = OpenSpot(painter, 4);
    ASSERT_TRUE(spot);
    Vector2 p = WindowPointOf(painter, spot->first, spot->second);
    game.Tap(p.x, p.y);
    const std::vector<Color32> colours = ColourLayer(painter);
    const std::vector<Color32> stars = painter.StarTexture->GetPixels32();
    ASSERT_NE(colours, painter.OriginalTexture->GetPixels32()) << "the bucket painted";
    ASSERT_EQ(painter.SavedElement, 1);

    Silence(game);
    game.TapObject("Painter.Clear");
    EXPECT_EQ(PlainSoundClip(game), SoundManager::instance->paintSound.TrashBin);
    EXPECT_EQ(ColourLayer(painter), painter.OriginalTexture->GetPixels32()) << "the line art is back";
    EXPECT_EQ(painter.StarTexture->GetPixels32(), painter.DefaultStarPixels) << "with no glitter";
    EXPECT_EQ(painter.SavedElement, 2);

    game.TapObject("Painter.Undo");
    EXPECT_EQ(ColourLayer(painter), colours) << "undo brings the picture back";
    EXPECT_EQ(painter.StarTexture->GetPixels32(), stars) << "glitter and all";
    game.TapObject("Painter.Undo");
    EXPECT_EQ(ColourLayer(painter), painter.OriginalTexture->GetPixels32());
    EXPECT_EQ(painter.SavedElement, 0);
}

TEST(PainterSceneTest, LeavingAndReenteringTheCanvasJoinsNothingAcrossTheGap)
{
    TempDir dir;
    TestGame game(dir.Path());
    Painter& painter = OpenPicture(game, kPicture);
    game.TapObject("BrushButton");
    painter.BrushSize = 4;
    // Along the bottom of the canvas (the picture's background region), then
    // out over the tool strip and back in further right.
    const int row = 8;
    Pointer pointer {game};
    pointer.Down(WindowPointOf(painter, 30, row));
    pointer.Move(WindowPointOf(painter, 40, row));
    Vector2 outside = WindowPointOf(painter, 40, row);
    outside.y += 60; // below the canvas, over the banner space
    pointer.Move(outside);
    pointer.Move(WindowPointOf(painter, 150, row));
    pointer.Move(WindowPointOf(painter, 160, row));
    pointer.Up(WindowPointOf(painter, 160, row));
    auto colours = ColourLayer(painter);
    auto at = [&](int x) { return colours[static_cast<size_t>(x + row * painter.texWidth)]; };
    const Color32 white {255, 255, 255, 255};
    EXPECT_NE(at(35), white) << "the first segment is painted";
    EXPECT_NE(at(155), white) << "the segment after re-entering is painted";
    for (int x = 50; x < 140; ++x)
        EXPECT_EQ(at(x), white) << "nothing joins the exit and the entry, column " << x;
}

TEST(PainterSceneTest, ADragFromOutsideTheCanvasPressesWhereItEnters)
{
    TempDir dir;
    TestGame game(dir.Path());
    Painter& painter = OpenPicture(game, kPicture);
    game.TapObject("BrushButton");
    painter.BrushSize = 4;
    const int row = 8;
    Vector2 below = WindowPointOf(painter, 30, row);
    below.y += 60;
    Pointer pointer {game};
    pointer.Down(below);
    EXPECT_EQ(painter.SavedElement, 0) << "a press off the canvas takes no snapshot";
    pointer.Move(WindowPointOf(painter, 30, row));
    EXPECT_EQ(painter.LockPixelState[static_cast<size_t>(30 + row * painter.texWidth)], 1) << "entering the canvas presses there";
    pointer.Move(WindowPointOf(painter, 60, row));
    pointer.Up(WindowPointOf(painter, 60, row));
    EXPECT_EQ(painter.SavedElement, 1) << "and the stroke from there is a step";
    EXPECT_NE(ColourLayer(painter)[static_cast<size_t>(45 + row * painter.texWidth)], (Color32 {255, 255, 255, 255}));
}

TEST(PainterSceneTest, BackStoresBothLayersOfThePictureAndReopeningRestoresThem)
{
    TempDir dir;
    TestGame game(dir.Path());
    Painter& painter = OpenPicture(game, 12);
    painter.GlitterAnimButton();
    painter.SetMode(true);
    Vector2 p = WindowPointOf(painter, 5, 5);
    game.Tap(p.x, p.y);
    std::vector<Color32> colours = ColourLayer(painter);
    std::vector<Color32> stars = painter.StarTexture->GetPixels32();
    ASSERT_EQ(stars[static_cast<size_t>(5 + 5 * painter.texWidth)].a, 255) << "the fill laid glitter";
    game.TapObject("Painter.Back");
    std::unique_ptr<Texture> stored = ReadTextureFromStore(ColourLayerKey(12));
    ASSERT_TRUE(stored) << "the store reads the picture at once";
    EXPECT_EQ(stored->GetPixels32(), colours);
    // The encode and the write run off the frame loop, and land within a
    // second while the frames go on.
    std::vector<std::string> keys;
    for (int frame = 0; frame < 60 && std::count(keys.begin(), keys.end(), StarLayerKey(12)) == 0; ++frame) {
        game.RunFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000 / 60));
        keys = KeysInWrittenOrder(dir.File("prefs.sqlite3"));
    }
    auto colour = std::find(keys.begin(), keys.end(), ColourLayerKey(12));
    auto star = std::find(keys.begin(), keys.end(), StarLayerKey(12));
    ASSERT_NE(colour, keys.end());
    ASSERT_NE(star, keys.end());
    EXPECT_LT(colour, star) << "the colour layer is written first";
    game.RunFrames(90);
    EXPECT_FALSE(game.Find("painterPanel")) << "back left the colouring screen";
    EXPECT_TRUE(game.Find("ScrollViewImage")) << "for the gallery";
    EXPECT_EQ(painter.SavedElement, 0);

    GameManager::instance->Play();
    for (int i = 0; i < 200 && !painter.IsReady(); ++i)
        game.RunFrames(1);
    game.RunFrames(5);
    ASSERT_TRUE(painter.IsReady());
    EXPECT_EQ(ColourLayer(painter), colours);
    EXPECT_EQ(painter.StarTexture->GetPixels32(), stars);
}

TEST(PainterSceneTest, AStarLayerSavedOnAnotherScreenIsStretchedToTheCanvas)
{
    TempDir dir;
    TestGame game(dir.Path());
    // A 2 x 1 star layer: glitter on the left half only.
    Texture small(2, 1);
    small.SetPixel(0, 0, {255, 255, 255, 255});
    small.SetPixel(1, 0, {255, 255, 255, 0});
    Services().prefs = &game.prefs();
    WriteTextureToStore(StarLayerKey(4), small);
    Painter& painter = OpenPicture(game, 4);
    ASSERT_EQ(painter.StarTexture->Width(), painter.texWidth);
    ASSERT_EQ(painter.StarTexture->Height(), painter.texHeight);
    EXPECT_EQ(painter.StarTexture->GetPixel(2, 3).a, 255);
    EXPECT_EQ(painter.StarTexture->GetPixel(painter.texWidth - 3, 3).a, 0) << "nearest: no blend in between";
    EXPECT_EQ(painter.StarTexture->GetPixel(painter.texWidth / 2 - 1, 3).a, 255);
}

} // namespace
