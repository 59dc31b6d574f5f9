/*
 * Checks the painter's undo history by comparing whole layers before and after presses, clears and
 * undos. Press goes through a bucket press in order: lock, snapshot, fill, commit, upload of the
 * star layer. SavedElement counts the steps that can be undone, and the tests hold it to four at
 * most. Glitter lives twice, in the StarTexutrePixels array and in the StarTexture made from it,
 * and an undo has to bring back both.
 */
#include "canvas/PainterFixture.h"
#include "support/LineArt.h"

namespace {

class PainterHistoryTest : public PainterFixture {
protected:
    // Ten-pixel cells put presses at x = 5, 15, 25 and 35 in four separate regions.
    void SetUp() override { Load(MakeGridArt(41, 41, 10, 1, {0, 0, 0, 255})); }
    std::vector<Color32> Colours() const { return painter->FinalRendererTexture->GetPixels32(); }
    std::vector<Color32> Stars() const { return painter->StarTexture->GetPixels32(); }
    // A press with the bucket: snapshot first, then the fill, then what its
    // release does: keep the step if it painted, upload the star layer.
    void Press(int x, int y, Color colour)
    {
        painter->mode = Mode::FloodFill;
        painter->PaintColor = colour;
        painter->CreateAreaLock(x, y);
        painter->SaveHistory();
        Vector2 p {static_cast<float>(x), static_cast<float>(y)};
        // The radius, 41 * 41 = 1681 here, exceeds any distance on the canvas, so only the lock
        // limits the fill.
        painter->PaintLine(p, p, static_cast<float>(painter->texWidth * painter->texHeight));
        painter->CommitHistory();
        painter->StarTexture->SetPixels32(painter->StarTexutrePixels);
        painter->StarTexture->Apply();
    }
};

TEST_F(PainterHistoryTest, FiveUndosRestoreTheStatesBeforePressesFiveToTwoAndTheFifthDoesNothing)
{
    std::vector<std::vector<Color32>> before;
    const Color colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}};
    for (int i = 0; i < 5; ++i) {
        before.push_back(Colours());
        // The remainder applies to 10 * i, so the fifth press is at 5 + 40 % 40 = 5, back in the
        // first cell over its red.
        Press(5 + 10 * i % 40, 5, colours[i]);
    }
    EXPECT_EQ(painter->SavedElement, 4);
    ASSERT_EQ(painter->DrawHistory.size(), 4u);
    EXPECT_EQ(painter->DrawHistory.back()->name, "ImageHistory4") << "named after the count when taken";
    for (int undo = 1; undo <= 4; ++undo) {
        painter->Undo();
        // Undo 1 gives before[4] and undo 4 gives before[1]. The fifth press pushed out before[0],
        // so no undo reaches it.
        EXPECT_EQ(Colours(), before[static_cast<size_t>(5 - undo)]) << "undo " << undo;
    }
    std::vector<Color32> last = Colours();
    painter->Undo();
    EXPECT_EQ(Colours(), last) << "the state before the first press is gone";
    EXPECT_EQ(painter->SavedElement, 0);
}

TEST_F(PainterHistoryTest, ClearIsAnUndoStepThatBringsBackBothLayers)
{
    painter->AnimationGlitter = true;
    Press(5, 5, {1, 0, 0, 1});
    const std::vector<Color32> colours = Colours(), stars = Stars();
    // Makes sure there is glitter for the clear to remove.
    ASSERT_EQ(stars[static_cast<size_t>(5 + 5 * 41)].a, 255);
    painter->Clear();
    EXPECT_EQ(Colours(), painter->OriginalTexture->GetPixels32());
    EXPECT_EQ(painter->StarTexutrePixels, painter->DefaultStarPixels);
    EXPECT_EQ(Stars(), painter->DefaultStarPixels);
    // One step for the press and one for the clear.
    EXPECT_EQ(painter->SavedElement, 2);
    painter->Undo();
    EXPECT_EQ(Colours(), colours) << "undo after clear brings the picture back";
    EXPECT_EQ(Stars(), stars);
    EXPECT_EQ(painter->StarTexutrePixels, stars);

    // Clear, glitter, clear again: no glitter anywhere, and the blank
    // default is untouched by the painting in between.
    painter->Clear();
    Press(15, 5, {0, 1, 0, 1});
    painter->Clear();
    // Glitter was still on for the press before this, so a default layer that shared its pixels
    // with the painted one would show it here.
    EXPECT_EQ(painter->StarTexutrePixels, painter->DefaultStarPixels);
    EXPECT_EQ(painter->DefaultStarPixels[static_cast<size_t>(15 + 5 * 41)], (Color32 {255, 255, 255, 0}));
}

TEST_F(PainterHistoryTest, APressOrClearThatChangesNothingTakesNoStepAndKeepsTheOldest)
{
    painter->Clear();
    EXPECT_EQ(painter->SavedElement, 0) << "a bare picture cleared takes no step";

    // A full history: four steps, the oldest the state before the first.
    std::vector<std::vector<Color32>> before;
    const Color colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        before.push_back(Colours());
        Press(5 + 10 * i, 5, colours[i]);
    }
    ASSERT_EQ(painter->SavedElement, 4);
    // Yellow went to (35, 5) with the fourth press, so filling it again alters nothing. The wall
    // at (0, 0) has no pixel to its left, so its lock is empty and the fill has nowhere to go.
    const struct {
        const char* name;
        int x, y;
        Color colour;
    } nothing[] = {
        {"the same colour again", 35, 5, {1, 1, 0, 1}},
        {"a wall with a wall to its left", 0, 0, {0, 1, 1, 1}},
    };
    for (const auto& c : nothing) {
        SCOPED_TRACE(c.name);
        Press(c.x, c.y, c.colour);
        EXPECT_EQ(painter->SavedElement, 4);
    }
    // A count of 4 does not prove enough: a needless step that pushed out the oldest would leave 4
    // as well. Undoing all the way to before[0] shows the oldest is still there.
    for (int undo = 1; undo <= 4; ++undo) {
        painter->Undo();
        EXPECT_EQ(Colours(), before[static_cast<size_t>(4 - undo)]) << "undo " << undo;
    }
    EXPECT_EQ(painter->SavedElement, 0);
}

TEST_F(PainterHistoryTest, APressThatChangesOnlyTheStarLayerIsAStep)
{
    Press(5, 5, {1, 0, 0, 1});
    const std::vector<Color32> stars = Stars();
    painter->AnimationGlitter = true;
    Press(5, 5, {1, 0, 0, 1}); // the same colour, now sparkling
    // The colour layer is the same before and after this press, so the step can only come from the
    // star layer.
    EXPECT_EQ(painter->SavedElement, 2);
    painter->Undo();
    EXPECT_EQ(Stars(), stars);
}

TEST_F(PainterHistoryTest, UndoBringsBackTheStarLayerToo)
{
    painter->AnimationGlitter = true;
    Press(5, 5, {1, 0, 0, 1});
    painter->StarTexture->SetPixels32(painter->StarTexutrePixels);
    painter->StarTexture->Apply();
    std::vector<Color32> glitter = painter->StarTexutrePixels;
    EXPECT_EQ(glitter[static_cast<size_t>(5 + 5 * 41)].a, 255);
    painter->AnimationGlitter = false;
    Press(5, 5, {0, 0, 1, 1});
    // Paint without glitter wipes the mark, which gives the undo something to restore.
    EXPECT_EQ(painter->StarTexutrePixels[static_cast<size_t>(5 + 5 * 41)].a, 0);
    painter->Undo();
    EXPECT_EQ(painter->StarTexutrePixels, glitter);
}

} // namespace
