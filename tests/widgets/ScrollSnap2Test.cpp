/*
 * Checks a row of equal cells that comes to rest on a whole cell after drags, steps and jumps.
 * Each test starts with Build, then drives the row through queued pointer events and frames, or
 * through direct calls on the snap component. Results are read from the content's position, its
 * child order, the indices and two listeners that record releases and finished animations.
 * cellIndex is a place in the row as it now stands; actualIndex can run on past either end when
 * the row wraps, and CurrentIndex folds it back into the row.
 */
#include "widgets/ScrollSnap2.h"

#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// 540 x 960 pixels is 0.8 pixels per canvas unit; a cell is 200 units, so
// 160 pixels.
constexpr float kPixelsPerUnit = 0.8f;
constexpr float kCell = 200;
// 200 x 0.8 = 160. Pointer steps are in pixels, while content positions are in canvas units.
constexpr float kCellPixels = kCell * kPixelsPerUnit;
constexpr double kStep = 1.0 / 60.0;

// A slow drag: steps of 2 pixels a frame (0.12 pixels per millisecond).
std::vector<float> Slowly(float pixels)
{
    std::vector<float> steps;
    float left = std::fabs(pixels);
    // -4.8 pixels become -2, -2 and -0.8: the last step takes the remainder, and copysign restores
    // the direction that fabs removed. A distance of zero gives no steps.
    while (left > 0) {
        float s = std::min(2.0f, left);
        steps.push_back(std::copysign(s, pixels));
        left -= s;
    }
    return steps;
}

// Tests fill this with designated initialisers, which must follow the declaration order, so moving
// a field breaks them.
struct RowShape {
    int elements = 8;
    int cellsInView = 1;
    int startingIndex = 0;
    bool wrapAround = false;
};

// A row "Row" in the middle of the screen, cellsInView cells wide, its
// content holding cells E0, E1, ... (E0 carries a badge with its own layout
// element, which is not a cell). The wall clock follows the game time unless
// a test sets `manualClock`.
class ScrollSnap2Test : public ::testing::Test {
protected:
    // Runs the first frame too, so on return the starting cell is shown and `released` already
    // holds the report of it.
    void Build(RowShape shape)
    {
        Screen::Set(540, 960, 160);
        engine.SetFixedStep(kStep);
        engine.uiInputHook = [] { EventSystem::Current()->Process(); };
        // manualClock is looked at on each call, so a test can take over the clock in the middle
        // of a run. The offset of 1000 keeps wall time and game time from being equal.
        engine.time().wallClock = [this] { return manualClock ? *manualClock : 1'000 + engine.time().time; };
        // Small enough that a drag of a few percent of a cell is a drag.
        engine.CreateObject("EventSystem").AddComponent<EventSystem>().dragThreshold = 2;
        GameObject& canvas = Ui("Canvas", nullptr, {0, 0});
        canvas.AddComponent<Canvas>();

        row = &Ui("Row", &canvas, {kCell * static_cast<float>(shape.cellsInView), kCell});
        snap = &row->AddComponent<ScrollSnap2>();
        snap->startingIndex = shape.startingIndex;
        snap->wrapAround = shape.wrapAround;
        // Added before Start, so the report made on creation is recorded too. Tests that care only
        // about later reports clear the vector after Build.
        snap->onRelease.AddListener("Test.Release", [this](int index) { released.push_back(index); });
        snap->onLerpComplete.AddListener("Test.LerpComplete", [this] { ++completed; });
        scroll = &row->AddComponent<ScrollRect>();
        scroll->vertical = false;
        group = &row->AddComponent<CanvasGroup>();
        row->AddComponent<Image>();

        // The width starts at zero, so the 1600 units that the creation test expects of eight
        // cells must come from the components.
        GameObject& contentObject = Ui("Content", row, {0, kCell});
        content = contentObject.transformAs<RectTransform>();
        // Anchors and pivot are at the left edge, so cell i rests at the row's left edge when x is
        // -200 times i: cell 2 at -400.
        content->anchorMin = content->anchorMax = {0, 0.5f};
        content->pivot = {0, 0.5f};
        auto& grid = contentObject.AddComponent<GridLayoutGroup>();
        grid.cellSize = {kCell, kCell};
        grid.constraint = GridLayoutGroup::Constraint::FixedRowCount;
        grid.constraintCount = 1;
        scroll->content = content;
        for (int i = 0; i < shape.elements; ++i)
            MakeCell("E" + std::to_string(i), &contentObject);
        GameObject& badge = Ui("Badge", &contentObject.GetChild(0), {20, 20});
        badge.AddComponent<LayoutElement>().ignoreLayout = true;

        engine.Start();
        engine.RunFrame();
    }
    GameObject& Ui(const std::string& name, GameObject* parent, Vector2 size)
    {
        GameObject& o = engine.CreateObject(name, parent, std::make_unique<RectTransform>());
        o.transformAs<RectTransform>()->sizeDelta = size;
        return o;
    }
    GameObject& MakeCell(const std::string& name, GameObject* parent)
    {
        // A cell has a layout element that takes part in the layout, unlike the badge, whose
        // element is set to be ignored.
        GameObject& cell = Ui(name, parent, {kCell, kCell});
        cell.AddComponent<Image>();
        cell.AddComponent<LayoutElement>();
        return cell;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            engine.RunFrame();
    }
    // Comfortably longer than the 200 ms animation.
    void Settle() { Frames(20); }
    // Where a cell's left edge is, in canvas units from the row's left edge.
    float ViewX(const std::string& cell) const
    {
        GameObject* o = content->gameObject().FindChild(cell);
        // Records a missing cell as a failure. The NAN returned below then fails float comparisons
        // as well, instead of a null pointer being followed.
        EXPECT_NE(o, nullptr) << cell;
        if (!o)
            return NAN;
        // Both rectangles are in screen pixels; dividing their distance by 0.8 turns 160 pixels
        // into 200 units.
        return (o->transformAs<RectTransform>()->ScreenRect().x - row->transformAs<RectTransform>()->ScreenRect().x)
            / kPixelsPerUnit;
    }
    std::vector<std::string> Order() const
    {
        std::vector<std::string> names;
        for (auto& c : content->gameObject().Children())
            names.push_back(c->name);
        return names;
    }
    // Presses the middle of the row, moves by each step (pixels, one frame
    // each) and releases where the pointer is.
    void Drag(const std::vector<float>& steps)
    {
        // The press gets a frame of its own, so the first move is handled apart from it. The
        // pointer may leave the row: 2.5 cells are 400 pixels, while a one-cell row is only 160
        // wide. The release gets a frame too, so the snap is under way when this returns.
        Vector2 p = row->transformAs<RectTransform>()->ScreenRect().center();
        engine.input().QueuePointerDown(p);
        engine.RunFrame();
        for (float dx : steps) {
            p.x += dx;
            engine.input().QueuePointerMove(p);
            engine.RunFrame();
        }
        engine.input().QueuePointerUp(p);
        engine.RunFrame();
    }

    // Empty means that the clock follows game time. Declared before the engine, so it outlives the
    // clock function that reads it.
    std::optional<double> manualClock;
    Engine engine;
    GameObject* row = nullptr;
    ScrollSnap2* snap = nullptr;
    ScrollRect* scroll = nullptr;
    CanvasGroup* group = nullptr;
    RectTransform* content = nullptr;
    // The indices passed to onRelease, in order. They can lie outside the row, as -1 does in the
    // wrap test.
    std::vector<int> released;
    int completed = 0;
};

TEST_F(ScrollSnap2Test, CreationShowsTheStartingCellAndSizesTheContent)
{
    Build({.elements = 8, .cellsInView = 1, .startingIndex = 2});
    EXPECT_EQ(released, (std::vector<int> {2}));
    EXPECT_FLOAT_EQ(content->anchoredPosition.x, -2 * kCell);
    EXPECT_FLOAT_EQ(content->rect().width, 8 * kCell) << "the badge is not a cell";
    EXPECT_FLOAT_EQ(ViewX("E2"), 0);
    EXPECT_EQ(snap->CurrentIndex(), 2);
}

struct ReleaseCase {
    const char* name;
    std::vector<float> steps; // pixels a frame; negative is to the left
    // Frames of zero length let the pointer cover a distance in no time, so no speed can be
    // derived and the distance alone decides.
    bool zeroLengthFrames;
    int expectedCell;
    // False where the row returns to the cell it came from.
    bool raisesRelease;
};
// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages in
// place of raw bytes.
void PrintTo(const ReleaseCase& c, std::ostream* out) { *out << c.name; }

class ScrollSnap2ReleaseTest : public ScrollSnap2Test, public ::testing::WithParamInterface<ReleaseCase> {};

// From cell 2 of 8, one cell in view. A finger moving left goes on to later
// cells.
TEST_P(ScrollSnap2ReleaseTest, ReleaseSettlesOnAWholeCell)
{
    const ReleaseCase& c = GetParam();
    Build({.elements = 8, .cellsInView = 1, .startingIndex = 2});
    released.clear();
    if (c.zeroLengthFrames)
        engine.SetFixedStep(0.0);
    Drag(c.steps);
    // The wall clock follows game time here, so with zero steps left in force the animation would
    // stand still and Settle would not finish it.
    engine.SetFixedStep(kStep);
    // Holds even where the row goes back to cell 2: the drag left it off its rest position, and
    // the way back is animated as well.
    EXPECT_TRUE(snap->isLerping);
    EXPECT_FALSE(group->blocksRaycasts) << "no pointer hits while it animates";
    Settle();

    EXPECT_EQ(snap->cellIndex, c.expectedCell);
    EXPECT_EQ(snap->actualIndex, c.expectedCell);
    EXPECT_NEAR(content->anchoredPosition.x, -kCell * static_cast<float>(c.expectedCell), 1e-3);
    // A drag that ends on the cell it began on reports nothing, yet still completes one animation.
    EXPECT_EQ(released, c.raisesRelease ? std::vector<int> {c.expectedCell} : std::vector<int> {});
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(snap->isLerping);
    EXPECT_TRUE(group->blocksRaycasts);
}

// Counted from x = -400: 1.3 cells to the left is -660, which is 60 units past cell 3 and goes on
// to cell 4; 1.04 cells is -608, only 8 units past, and settles on cell 3. Going 2.5 cells right
// would end half a cell before the first, so cell 0 is the limit. The first flick totals 32
// pixels, a fifth of 160.
INSTANTIATE_TEST_SUITE_P(Releases, ScrollSnap2ReleaseTest,
    ::testing::Values(
        ReleaseCase {"SlowThreePercentReturns", Slowly(-0.03f * kCellPixels), false, 2, false},
        ReleaseCase {"SlowOnePointThreeLeftGoesTwo", Slowly(-1.3f * kCellPixels), false, 4, true},
        ReleaseCase {"SlowOnePointOhFourLeftGoesOne", Slowly(-1.04f * kCellPixels), false, 3, true},
        ReleaseCase {"SlowHalfRightGoesBackOne", Slowly(0.5f * kCellPixels), false, 1, true},
        ReleaseCase {"FarRightStopsAtTheFirstCell", Slowly(2.5f * kCellPixels), false, 0, true},
        ReleaseCase {"FastFlickOfAFifthGoesOne", {-20, -12}, false, 3, true},
        // Out 20 pixels and back, ending 4 % of a cell to the left.
        ReleaseCase {"FastFlickBelowThePercentStillGoesOne", {-20, 13.6f}, false, 3, true},
        ReleaseCase {"ZeroLengthFramesGiveNoSpeed", {-20, 13.6f}, true, 2, false}),
    [](const testing::TestParamInfo<ReleaseCase>& c) { return std::string(c.param.name); });

struct StepCase {
    const char* name;
    int start;
    enum { Next, Previous, Move } call;
    // Read only when `call` is Move; the other cases pass 0.
    int moveTo;
    int expectedCell;
    // Decides the expected number of completions too: MoveToIndex places the content directly and
    // raises none.
    bool animates;
};
void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class ScrollSnap2StepTest : public ScrollSnap2Test, public ::testing::WithParamInterface<StepCase> {};

// Five cells, one in view, no wrap-around: the last full cell is 4.
TEST_P(ScrollSnap2StepTest, StepsStayWithinTheRowAndAlwaysReport)
{
    const StepCase& c = GetParam();
    Build({.elements = 5, .cellsInView = 1, .startingIndex = c.start});
    released.clear();
    // Off its rest position, so a step that stays put visibly animates back.
    content->anchoredPosition.x += 30;
    if (c.call == StepCase::Next)
        snap->SnapToNext();
    else if (c.call == StepCase::Previous)
        snap->SnapToPrev();
    else
        snap->MoveToIndex(c.moveTo);
    // Checked before a frame runs, so the report must come from within the call. Unlike a drag, a
    // step that stays on its cell is reported too.
    EXPECT_EQ(released, (std::vector<int> {c.expectedCell}));
    EXPECT_EQ(snap->isLerping, c.animates);
    if (!c.animates) {
        EXPECT_FLOAT_EQ(content->anchoredPosition.x, -kCell * static_cast<float>(c.expectedCell)) << "at once";
    }
    Settle();
    EXPECT_EQ(snap->cellIndex, c.expectedCell);
    EXPECT_EQ(snap->CurrentIndex(), c.expectedCell);
    EXPECT_NEAR(content->anchoredPosition.x, -kCell * static_cast<float>(c.expectedCell), 1e-3);
    EXPECT_EQ(completed, c.animates ? 1 : 0);
}

// Indices 5 and -1 lie outside 0 to 4, so the move falls back to cell 2 at x = -400 and still
// removes the offset of 30 units.
INSTANTIATE_TEST_SUITE_P(Steps, ScrollSnap2StepTest,
    ::testing::Values(StepCase {"NextOnTheLastCellStays", 4, StepCase::Next, 0, 4, true},
        StepCase {"PreviousOnTheFirstCellStays", 0, StepCase::Previous, 0, 0, true},
        StepCase {"Next", 2, StepCase::Next, 0, 3, true},
        StepCase {"Previous", 2, StepCase::Previous, 0, 1, true},
        StepCase {"MoveJumps", 2, StepCase::Move, 4, 4, false},
        StepCase {"MovePastTheEndKeepsTheCell", 2, StepCase::Move, 5, 2, false},
        StepCase {"MoveBeforeTheStartKeepsTheCell", 2, StepCase::Move, -1, 2, false}),
    [](const testing::TestParamInfo<StepCase>& c) { return std::string(c.param.name); });

TEST_F(ScrollSnap2Test, AnimationIsLinearInWallClockTimeWhateverTheFrames)
{
    Build({.elements = 8, .cellsInView = 1, .startingIndex = 2});
    // Set before the step, so the animation starts at 5000 and the samples can be given as time
    // since then.
    manualClock = 5'000.0;
    snap->SnapToNext();
    struct Sample {
        double wallSeconds;
        int frames;
        float expectedX;
    };
    // The way from -400 to -600 takes 0.2 s, so at 0.15 s three quarters are done: -400 - 150 =
    // -550.
    const Sample samples[] = {
        {0.05, 1, -450}, // a quarter of 200 ms
        {0.05, 5, -450}, // frames without wall-clock time move nothing
        {0.15, 1, -550},
        {0.199, 1, -599.0f},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.wallSeconds);
        manualClock = 5'000.0 + s.wallSeconds;
        // Game time goes on by 1/60 s a frame while the wall clock stands still, so an animation
        // driven by game time would fail the second sample.
        Frames(s.frames);
        EXPECT_NEAR(content->anchoredPosition.x, s.expectedX, 1e-2);
        EXPECT_TRUE(snap->isLerping);
        EXPECT_EQ(completed, 0);
    }
    manualClock = 5'000.0 + 0.2;
    Frames(1);
    EXPECT_FLOAT_EQ(content->anchoredPosition.x, -600);
    EXPECT_FALSE(snap->isLerping);
    EXPECT_EQ(completed, 1);
}

TEST_F(ScrollSnap2Test, PointerIsIgnoredWhileItAnimates)
{
    Build({.elements = 8, .cellsInView = 1, .startingIndex = 2});
    released.clear();
    snap->SnapToNext();
    Vector2 p = row->transformAs<RectTransform>()->ScreenRect().center();
    engine.input().QueuePointerDown(p);
    Frames(1);
    // 30 frames of 6 pixels make 180 pixels, more than a cell, and last 0.5 s, well beyond the 0.2
    // s animation. A press made while it runs must therefore not turn into a drag once it has
    // ended.
    for (int i = 0; i < 30; ++i) {
        p.x -= 6;
        engine.input().QueuePointerMove(p);
        Frames(1);
        EXPECT_FALSE(scroll->IsDragging());
    }
    engine.input().QueuePointerUp(p);
    Frames(2);
    EXPECT_FLOAT_EQ(content->anchoredPosition.x, -600);
    EXPECT_EQ(released, (std::vector<int> {3}));
    EXPECT_EQ(completed, 1);

    Drag(Slowly(-0.5f * kCellPixels));
    Settle();
    EXPECT_EQ(snap->cellIndex, 4) << "takes drags again once it rests";
}

class ScrollSnap2WrapTest : public ScrollSnap2Test, public ::testing::WithParamInterface<bool> {};

// Five cells, two in view (the last full cell is 3). Stepping past either end
// carries the far element round, and no element ever jumps on screen.
TEST_P(ScrollSnap2WrapTest, WrappingKeepsEveryVisibleElementInPlace)
{
    bool forward = GetParam();
    // With two cells in view the last full cell is 5 - 2 = 3, so a step forward from 3 or back
    // from 0 has to wrap.
    Build({.elements = 5, .cellsInView = 2, .startingIndex = forward ? 3 : 0, .wrapAround = true});
    released.clear();
    // In view both before and after the step: E4 goes from 200 to 0, E0 from 0 to 200. Carrying a
    // child to the other end shifts its siblings by a cell, which the content position must make
    // up for, or the largest move would show a jump.
    const char* watched = forward ? "E4" : "E0";
    float previous = ViewX(watched);
    float largestMove = 0;
    if (forward)
        snap->SnapToNext();
    else
        snap->SnapToPrev();
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        float now = ViewX(watched);
        largestMove = std::max(largestMove, std::fabs(now - previous));
        previous = now;
    }
    // One frame of a 200 ms move of one cell.
    EXPECT_LE(largestMove, kCell * 1000.0f / 60.0f / 200.0f + 0.01f);
    EXPECT_EQ(completed, 1);
    // E0 went from the front to the back, so the other cells moved down one place: the cell index
    // is 3 again, while the logical index goes on to 4.
    if (forward) {
        EXPECT_EQ(released, (std::vector<int> {4}));
        EXPECT_EQ(Order(), (std::vector<std::string> {"E1", "E2", "E3", "E4", "E0"}));
        EXPECT_EQ(snap->cellIndex, 3);
        EXPECT_EQ(snap->actualIndex, 4);
        EXPECT_FLOAT_EQ(ViewX("E4"), 0);
        EXPECT_FLOAT_EQ(ViewX("E0"), kCell);
    } else {
        // E4 came to the front and E0 moved up a place. The logical index -1 folds to -1 + 5 = 4,
        // the number of the element now at the left edge.
        EXPECT_EQ(released, (std::vector<int> {-1}));
        EXPECT_EQ(Order(), (std::vector<std::string> {"E4", "E0", "E1", "E2", "E3"}));
        EXPECT_EQ(snap->cellIndex, 0);
        EXPECT_EQ(snap->actualIndex, -1);
        EXPECT_EQ(snap->CurrentIndex(), 4);
        EXPECT_FLOAT_EQ(ViewX("E4"), 0);
        EXPECT_FLOAT_EQ(ViewX("E0"), kCell);
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, ScrollSnap2WrapTest, ::testing::Values(true, false),
    [](const testing::TestParamInfo<bool>& c) { return c.param ? "Next" : "Previous"; });

TEST_F(ScrollSnap2Test, WrappedRowIsEndlessInBothDirections)
{
    Build({.elements = 5, .cellsInView = 1, .startingIndex = 1, .wrapAround = true});
    // Twelve steps pass the end of a five-cell row more than once. From 1 the logical index
    // reaches 13, which shows E3.
    for (int k = 1; k <= 12; ++k) {
        snap->SnapToNext();
        Settle();
        int expected = (1 + k) % 5;
        SCOPED_TRACE("step " + std::to_string(k));
        EXPECT_EQ(snap->CurrentIndex(), expected);
        EXPECT_FLOAT_EQ(ViewX("E" + std::to_string(expected)), 0) << "the element of the current index is shown";
        // The place in the row stays within 0 to 4 however far the logical index runs.
        EXPECT_GE(snap->cellIndex, 0);
        EXPECT_LE(snap->cellIndex, 4);
    }
    for (int k = 1; k <= 12; ++k) {
        snap->SnapToPrev();
        Settle();
        // Going back from 13, the first step expects 12 % 5 = 2 and the last 1 % 5 = 1, the cell
        // the row started on.
        int expected = ((13 - k) % 5 + 5) % 5;
        SCOPED_TRACE("back " + std::to_string(k));
        EXPECT_EQ(snap->CurrentIndex(), expected);
        EXPECT_FLOAT_EQ(ViewX("E" + std::to_string(expected)), 0);
    }
}

// The target is a logical index and may lie outside the row; the expected index is the target
// folded into five cells: 6 gives 1 and -2 gives 3.
struct FarWrapCase {
    int start;
    int target;
    int expectedCurrent;
};
void PrintTo(const FarWrapCase& c, std::ostream* out) { *out << c.start << " to " << c.target; }

class ScrollSnap2FarWrapTest : public ScrollSnap2Test, public ::testing::WithParamInterface<FarWrapCase> {};

// Five cells, one in view: a snap two cells past either end comes to rest on
// the element of its logical index, not on the empty space beyond the row.
TEST_P(ScrollSnap2FarWrapTest, SnapOfSeveralCellsPastAnEndRestsOnAnElement)
{
    const FarWrapCase& c = GetParam();
    Build({.elements = 5, .cellsInView = 1, .startingIndex = c.start, .wrapAround = true});
    snap->SnapToIndex(c.target);
    Settle();
    EXPECT_EQ(snap->actualIndex, c.target);
    EXPECT_EQ(snap->CurrentIndex(), c.expectedCurrent);
    EXPECT_FLOAT_EQ(ViewX("E" + std::to_string(c.expectedCurrent)), 0);
    EXPECT_GE(snap->cellIndex, 0);
    EXPECT_LE(snap->cellIndex, 4);
}

INSTANTIATE_TEST_SUITE_P(Ends, ScrollSnap2FarWrapTest, ::testing::Values(FarWrapCase {4, 6, 1}, FarWrapCase {0, -2, 3}),
    [](const testing::TestParamInfo<FarWrapCase>& c) { return c.param.target > c.param.start ? "PastTheLast" : "BeforeTheFirst"; });

TEST_F(ScrollSnap2Test, DisablingMidAnimationFinishesItAtOnce)
{
    Build({.elements = 8, .cellsInView = 1, .startingIndex = 2});
    snap->SnapToNext();
    // Two frames are about 33 ms of the 200, so the row is still on its way when it is disabled.
    Frames(2);
    ASSERT_TRUE(snap->isLerping);
    // No frame runs after this, so the final position, the raycast setting and the completion must
    // come from the disabling itself.
    row->SetActive(false);
    EXPECT_FALSE(snap->isLerping);
    EXPECT_TRUE(group->blocksRaycasts);
    EXPECT_EQ(completed, 1);
    EXPECT_FLOAT_EQ(content->anchoredPosition.x, -3 * kCell);
}

// A row placed by a surrounding layout carries a layout element itself; it
// is not a cell and is not what a shift removes.
TEST_F(ScrollSnap2Test, ShiftRemovesTheFirstCellEvenWhenTheRowHasALayoutElement)
{
    Build({.elements = 5, .cellsInView = 1, .startingIndex = 2});
    // A search for layout elements that began at the row itself would meet this one first and
    // remove the row instead of E0.
    row->AddComponent<LayoutElement>();
    snap->ShiftElement();
    ASSERT_FALSE(row->IsDestroyed());
    Frames(1);
    EXPECT_EQ(Order(), (std::vector<std::string> {"E1", "E2", "E3", "E4"}));
    // E2 has moved from place 2 to place 1, and the content shifts by one cell with it, so it
    // stays in view.
    EXPECT_EQ(snap->cellIndex, 1);
    EXPECT_FLOAT_EQ(ViewX("E2"), 0);
}

TEST_F(ScrollSnap2Test, ElementsComeAndGoWithoutMovingTheShownOne)
{
    Build({.elements = 5, .cellsInView = 1, .startingIndex = 2});

    // The new cell starts as a child of the canvas; the call moves it into the content.
    snap->PushElement(MakeCell("Pushed", engine.Find("Canvas")));
    EXPECT_FLOAT_EQ(content->rect().width, 6 * kCell) << "sized at once";
    snap->UnshiftElement(MakeCell("Unshifted", engine.Find("Canvas")));
    EXPECT_FLOAT_EQ(content->rect().width, 7 * kCell);
    Frames(1);
    EXPECT_EQ(Order(), (std::vector<std::string> {"Unshifted", "E0", "E1", "E2", "E3", "E4", "Pushed"}));
    // The cell put in front pushes E2 from place 2 to 3, while the one added at the back changes
    // no place.
    EXPECT_EQ(snap->cellIndex, 3);
    EXPECT_FLOAT_EQ(ViewX("E2"), 0);

    snap->ShiftElement();
    EXPECT_FLOAT_EQ(content->rect().width, 6 * kCell) << "sized in the frame of the removal";
    Frames(1);
    EXPECT_EQ(Order(), (std::vector<std::string> {"E0", "E1", "E2", "E3", "E4", "Pushed"}));
    EXPECT_EQ(snap->cellIndex, 2);
    EXPECT_FLOAT_EQ(ViewX("E2"), 0);

    snap->PopElement();
    EXPECT_FLOAT_EQ(content->rect().width, 5 * kCell);
    EXPECT_EQ(snap->cellIndex, 2) << "not on the last cell, so it stays";
    Frames(1);
    EXPECT_EQ(Order(), (std::vector<std::string> {"E0", "E1", "E2", "E3", "E4"}));

    // Cell 4 is the last of five now, so the next pop removes the very cell in view. This call
    // also sets actualIndex to 4, which then stays although only places 0 to 3 remain.
    snap->MoveToIndex(4);
    snap->PopElement();
    EXPECT_FLOAT_EQ(content->rect().width, 4 * kCell);
    EXPECT_EQ(snap->cellIndex, 3) << "the last cell went, so it steps back";
    EXPECT_EQ(snap->actualIndex, 4) << "adding and removing leave the logical index alone";
    Frames(1);
    EXPECT_EQ(Order(), (std::vector<std::string> {"E0", "E1", "E2", "E3"}));
}

} // namespace
