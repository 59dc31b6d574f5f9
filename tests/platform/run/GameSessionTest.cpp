#include "platform/run/GameSession.h"

#include "support/TempDir.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

int64_t PixelsChanged(const GameSession& session)
{
    int64_t pixels = 0;
    for (const IntRect& a : session.ChangedAreas())
        pixels += static_cast<int64_t>(a.x1 - a.x0) * (a.y1 - a.y0);
    return pixels;
}

bool SamePixels(const Texture& a, const Texture& b)
{
    return std::equal(a.Pixels().begin(), a.Pixels().end(), b.Pixels().begin(), b.Pixels().end());
}

// The real game on its fixed step: what each screen at rest costs to show.
class GameSessionTest : public ::testing::Test {
protected:
    // The share of the frame the last `frames` frames changed, at most.
    double MostChangedShare(int frames)
    {
        int64_t most = 0;
        for (int i = 0; i < frames; ++i) {
            game.RunFrames(1);
            most = std::max(most, PixelsChanged(game.session()));
        }
        const Texture& frame = game.session().Frame();
        return static_cast<double>(most) / (static_cast<double>(frame.Width()) * frame.Height());
    }
    // Whether the frame as composed shows what drawing everything shows; the
    // scene must be at rest, since that takes one more frame.
    bool ShowsWhatDrawingEverythingShows()
    {
        Texture composed = game.session().Frame();
        game.session().SetComposeEveryFrame(true);
        game.RunFrames(1);
        game.session().SetComposeEveryFrame(false);
        return SamePixels(composed, game.session().Frame());
    }

    TempDir dir;
    TestGame game {dir.Path()};
};

TEST_F(GameSessionTest, HomeRedrawsOnlyAroundItsDriftingClouds)
{
    game.RunFrames(120);
    EXPECT_LT(MostChangedShare(60), 0.25);
}

TEST_F(GameSessionTest, AColouringPictureAtRestIsNotDrawnAgain)
{
    game.RunFrames(60);
    game.TapObject("DrawButton");
    game.RunFrames(240);
    game.TapObject("Image 0");
    game.RunFrames(240);
    ASSERT_TRUE(game.Find("painterPanel")) << "the colouring screen is open";
    EXPECT_EQ(MostChangedShare(30), 0) << "nothing moves on the colouring screen";
    EXPECT_TRUE(ShowsWhatDrawingEverythingShows()) << "after the frames that were not drawn";

    // Animated glitter shimmers wherever it lies, so it is drawn every frame
    // once the palette has settled on its glitter swatches.
    game.TapObject("Painter.GlitterAnimButton");
    game.RunFrames(20);
    game.Tap(200, 500);
    game.RunFrames(240);
    for (int i = 0; i < 10; ++i) {
        game.RunFrames(1);
        EXPECT_GT(PixelsChanged(game.session()), 0) << "frame " << i;
    }
}

}
