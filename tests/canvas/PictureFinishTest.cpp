/*
 * Runs the game without a player to check what happens once a picture is coloured all over.
 * OpenBall brings one picture up with the bucket in hand, and FillEveryArea taps it full through
 * the ordinary pointer path. The results are then read from outside: the scene tree for confetti
 * and gallery stars, the audio device for the fanfare, the preferences for the stored mark.
 * OpenBall has to come first, as the fill relies on a ready painter and the bucket tool.
 */
#include "app/GameManager.h"
#include "app/ImageManager.h"
#include "app/SetImage.h"
#include "canvas/Painter.h"
#include "canvas/PictureRegions.h"
#include "canvas/StoredPictures.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Screen.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Sprite.h"
#include "platform/graphics/Texture.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "support/TempDir.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The catalogue number of the picture baked from `file` ("39-ball.png").
int PictureNumber(const std::string& file)
{
    const auto& entries = ImageManager::instance->coloringImage;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Entries without an image or texture are skipped. Only the last part of the texture's
        // path is compared, so the folder doesn't matter.
        if (entries[i].OriginImage && entries[i].OriginImage->texture
            && std::filesystem::path(entries[i].OriginImage->texture->name).filename() == file)
            return static_cast<int>(i);
    }
    // No match gives -1, which the tests check before using the number as an ID.
    return -1;
}

// Counts confetti objects that are active together with all their parents, so one left in the tree
// but switched off counts as gone.
int Celebrations(TestGame& game)
{
    int count = 0;
    std::vector<GameObject*> stack {&game.engine().SceneRoot()};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        for (auto& c : o->Children())
            stack.push_back(c.get());
        count += o->name == "CelebrationEffect" && o->activeInHierarchy();
    }
    return count;
}

bool FanfarePlays()
{
    for (const PlayingSource& s : AudioDevice::PlayingSources()) {
        if (s.clipName == "fanfare")
            return true;
    }
    return false;
}

// A bucket tap of the real screen at every area of the picture, through the
// pointer, one press and release each.
void FillEveryArea(TestGame& game, Painter& painter)
{
    const int w = painter.texWidth, h = painter.texHeight;
    std::vector<uint8_t> done(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    Rect area = painter.CustomSize->ScreenRect();
    // Sampling every third pixel keeps the scan short; an open area that lies wholly between the
    // samples gets no tap.
    for (int y = 1; y < h - 1; y += 3) {
        for (int x = 1; x < w - 1; x += 3) {
            size_t i = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(w);
            const Color32 c = painter.Pixels[i];
            bool open = c.r >= PictureRegions::kNearlyWhite && c.g >= PictureRegions::kNearlyWhite && c.b >= PictureRegions::kNearlyWhite;
            // Read afresh for each sample, because an earlier tap may have filled this area. Once
            // the layer differs from the outline here, the sample is skipped, which keeps it to
            // about one tap per area.
            const Color32 now = painter.FinalRendererTexture->Pixels()[i];
            bool painted = !(now.r == c.r && now.g == c.g && now.b == c.b);
            if (!open || painted || done[i])
                continue;
            done[i] = 1;
            // The quad sits over the drawing area, two screen pixels lower.
            float sx = area.x + (static_cast<float>(x) + 0.5f) / static_cast<float>(w) * area.width;
            float sy = area.y - 2 + (static_cast<float>(y) + 0.5f) / static_cast<float>(h) * area.height;
            // ScreenRect counts y from the bottom and Tap from the top, hence the flip.
            game.Tap(sx, static_cast<float>(Screen::height()) - sy);
        }
    }
}

// The gallery tile of a picture, shown or not.
SetImage* TileOf(TestGame& game, int picture)
{
    std::vector<GameObject*> stack {&game.engine().SceneRoot()};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        for (auto& c : o->Children())
            stack.push_back(c.get());
        // The ID alone isn't enough: the object's name must match too, "Image 2" for picture 2.
        if (SetImage* tile = o->GetComponent<SetImage>(); tile && tile->ID == picture && o->name == "Image " + std::to_string(picture))
            return tile;
    }
    return nullptr;
}

// Looks at the star's own switch, not its parents', so the answer doesn't depend on whether the
// gallery is showing. A missing tile or icon reads as no star.
bool TileHasStar(TestGame& game, int picture)
{
    SetImage* tile = TileOf(game, picture);
    return tile && tile->StarIcon && tile->StarIcon->gameObject().activeSelf();
}

// Returns the painter and passes the picture's number out through `ball`. The checks here are
// EXPECTs because ASSERT needs a function returning void, so callers assert `ball` themselves.
Painter& OpenBall(TestGame& game, int& ball)
{
    game.RunFrames(40);
    ball = PictureNumber("39-ball.png");
    EXPECT_GE(ball, 0);
    // As a tap on the ball's tile does.
    if (SetImage* tile = TileOf(game, ball))
        GameManager::instance->SelectedImage = tile->image;
    // The selection must be in place before Play, which is called without arguments.
    GameManager::instance->SelectedImageID = ball;
    GameManager::instance->Play();
    // Waits for the painter one frame at a time, 200 at most, so a failed load ends in a failed
    // check and not a hang.
    for (int i = 0; i < 200 && !(Painter::instance && Painter::instance->IsReady()); ++i)
        game.RunFrames(1);
    EXPECT_TRUE(Painter::instance && Painter::instance->IsReady());
    game.RunFrames(40);
    Painter::instance->BucketButton();
    game.RunFrames(2);
    return *Painter::instance;
}


// A picture coloured all over is celebrated once, with confetti and a
// fanfare; colouring on does not repeat it; its tile shows a star after Back
// and after a relaunch.
TEST(PictureFinishTest, ColouringEveryAreaIsCelebratedOnceAndStarsItsTile)
{
    TempDir dir;
    int ball = -1;
    {
        // This inner scope ends the first game before the second one starts on the same directory,
        // so the star seen later can only come from what was stored.
        TestGame game(dir.Path());
        Painter& painter = OpenBall(game, ball);
        ASSERT_GE(ball, 0);
        EXPECT_FALSE(TileHasStar(game, ball));
        FillEveryArea(game, painter);
        EXPECT_EQ(Celebrations(game), 1) << "the last area coloured";
        EXPECT_TRUE(FanfarePlays());
        EXPECT_EQ(game.prefs().GetInt(FinishedKey(ball)), 1);
        // The first confetti must be gone before colouring on, or the later count of 0 couldn't
        // show that no new one started.
        game.RunFrames(60 * 4);
        EXPECT_EQ(Celebrations(game), 0) << "the confetti goes";

        // Colouring on: an area again, in another colour.
        painter.PaintColor = Color {0.2f, 0.4f, 1, 1};
        Rect area = painter.CustomSize->ScreenRect();
        // Halfway across and four pixels above the bottom edge of the drawing area.
        game.Tap(area.x + area.width * 0.5f, static_cast<float>(Screen::height()) - (area.y + 4));
        game.RunFrames(2);
        EXPECT_EQ(Celebrations(game), 0) << "once per picture";

        painter.Back();
        game.RunFrames(60 * 3);
        EXPECT_TRUE(TileHasStar(game, ball)) << "the tile after Back";
        // Another picture's tile stays bare, so the star belongs to the finished picture alone.
        EXPECT_FALSE(TileHasStar(game, 0));
    }
    TestGame again(dir.Path());
    again.RunFrames(40);
    EXPECT_TRUE(TileHasStar(again, ball)) << "the tile after a relaunch";
}

// Cleared, a finished picture is new again: coloured all over once more, it
// is celebrated again.
TEST(PictureFinishTest, AClearMakesTheCelebrationNewAgain)
{
    // Declared before the game so that it is destroyed after it.
    TempDir dir;
    TestGame game(dir.Path());
    int ball = -1;
    Painter& painter = OpenBall(game, ball);
    ASSERT_GE(ball, 0);
    FillEveryArea(game, painter);
    ASSERT_EQ(Celebrations(game), 1);
    // Lets the first confetti end, so the count of 1 below must be a new celebration.
    game.RunFrames(60 * 4);
    painter.Clear();
    EXPECT_FALSE(game.prefs().HasKey(FinishedKey(ball)));
    // This taps again only if the clear restored the outline, since painted samples are skipped.
    FillEveryArea(game, painter);
    EXPECT_EQ(Celebrations(game), 1) << "cleared and coloured again, it is celebrated again";
}

}
