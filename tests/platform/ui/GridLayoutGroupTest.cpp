/*
 * Checks where GridLayoutGroup puts its children. The fixture makes an empty grid under a canvas;
 * tests set its fields, add cells and then lay them out, either at once with LayoutNow or by
 * running an engine frame. Cell rectangles are read back from the screen, turned into units from
 * the group's top-left corner and compared with places worked out by hand. The parameterised test
 * reuses the same fixture for combinations of start corner, axis, alignment and constraint.
 */
#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// A grid object in the middle of a 540 x 960 screen (0.8 px per unit).
class GridLayoutGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Screen::Set(540, 960, 160);
        engine.SetFixedStep(1.0 / 60.0);
        GameObject& canvas = Ui("Canvas", nullptr);
        canvas.AddComponent<Canvas>();
        group = &Ui("Grid", &canvas);
        grid = &group->AddComponent<GridLayoutGroup>();
        engine.Start();
    }
    GameObject& Ui(const std::string& name, GameObject* parent)
    {
        return engine.CreateObject(name, parent, std::make_unique<RectTransform>());
    }
    void SetGroupSize(Vector2 size) { group->transformAs<RectTransform>()->sizeDelta = size; }
    RectTransform& AddCell(const std::string& name) { return *Ui(name, group).transformAs<RectTransform>(); }
    // The cell's rectangle in canvas units from the group's top-left corner, y down.
    Rect InGroup(const RectTransform& cell) const
    {
        // Screen y grows upwards, so the distance down from the group's top is the difference of
        // the two upper edges. A cell whose top is 56 px below the group's is at y = 56 / 0.8 =
        // 70.
        Rect g = group->transformAs<RectTransform>()->ScreenRect();
        Rect c = cell.ScreenRect();
        return {(c.x - g.x) / 0.8f, (g.yMax() - c.yMax()) / 0.8f, c.width / 0.8f, c.height / 0.8f};
    }
    void ExpectAt(const RectTransform& cell, Rect expected) const
    {
        SCOPED_TRACE(cell.gameObject().name);
        Rect r = InGroup(cell);
        // Going through pixels and back costs some float precision, hence a tolerance of a
        // hundredth of a unit.
        EXPECT_NEAR(r.x, expected.x, 1e-2);
        EXPECT_NEAR(r.y, expected.y, 1e-2);
        EXPECT_NEAR(r.width, expected.width, 1e-2);
        EXPECT_NEAR(r.height, expected.height, 1e-2);
    }

    Engine engine;
    GameObject* group = nullptr;
    GridLayoutGroup* grid = nullptr;
};

TEST_F(GridLayoutGroupTest, TwoColumnsWithSpacingAndPaddingSkippingIgnoredAndInactiveChildren)
{
    SetGroupSize({300, 400});
    grid->cellSize = {100, 50};
    grid->spacing = {10, 20};
    // The order is left, right, top, bottom: cells start at x 5 and y 11, and PreferredSize adds 5
    // + 7 across and 11 + 13 down.
    grid->padding = {5, 7, 11, 13};
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 2;
    std::vector<RectTransform*> cells;
    RectTransform* hidden = nullptr;
    RectTransform* badge = nullptr;
    // The hidden child sits between Cell1 and Cell2 and the badge between Cell4 and Cell5, so
    // giving either of them a slot would push the later cells out of place.
    for (int i = 0; i < 8; ++i) {
        cells.push_back(&AddCell("Cell" + std::to_string(i)));
        if (i == 1) {
            hidden = &AddCell("Hidden");
            hidden->gameObject().SetActive(false);
        }
        if (i == 4) {
            badge = &AddCell("Badge");
            badge->gameObject().AddComponent<LayoutElement>().ignoreLayout = true;
            badge->anchoredPosition = {3, 4};
        }
    }
    grid->LayoutNow();
    // Columns are 100 + 10 = 110 apart and rows 50 + 20 = 70. Cell5, for example, is in column 1
    // of row 2, at (115, 151).
    for (int i = 0; i < 8; ++i)
        ExpectAt(*cells[static_cast<size_t>(i)], {5.0f + static_cast<float>(i % 2) * 110, 11.0f + static_cast<float>(i / 2) * 70, 100, 50});
    EXPECT_EQ(badge->anchoredPosition, (Vector2 {3, 4})) << "ignoreLayout keeps its own place";
    // The size the badge was created with, not the 100 x 50 of a cell.
    EXPECT_EQ(badge->sizeDelta, (Vector2 {100, 100}));
    // Eight counted cells in two columns make four rows: 222 wide and 284 high.
    EXPECT_EQ(grid->PreferredSize(), (Vector2 {5 + 7 + 210, 11 + 13 + 4 * 50 + 3 * 20}));

    // Now the third cell in line, it takes column 0 of row 1 and moves the later ones on by one
    // slot: Cell7 becomes the ninth, in column 0 of row 4, at y = 11 + 4 * 70 = 291.
    hidden->gameObject().SetActive(true);
    engine.RunFrame();
    SCOPED_TRACE("an activated child joins in its place by the next LateUpdate");
    ExpectAt(*cells[1], {115, 11, 100, 50});
    ExpectAt(*hidden, {5, 81, 100, 50});
    ExpectAt(*cells[7], {5, 291, 100, 50});
}

TEST_F(GridLayoutGroupTest, AChildAddedLaterIsPlacedByTheNextFrameAndMovedCellsAreLeftAlone)
{
    SetGroupSize({300, 300});
    RectTransform& first = AddCell("First");
    engine.RunFrame();
    // The test sets no cell size or spacing, so these places rest on the defaults of 100 x 100 and
    // no gap.
    ExpectAt(first, {0, 0, 100, 100});
    // Anchored y grows upwards while InGroup counts downwards, so taking 7 away here reads as +7
    // below.
    first.anchoredPosition.y -= 7; // an animation nudging it
    engine.RunFrame();
    EXPECT_NEAR(InGroup(first).y, 7, 1e-2) << "nothing changed that needs a new layout";
    RectTransform& second = AddCell("Second");
    engine.RunFrame();
    // A new child lays out the whole group again, which also undoes the nudge.
    ExpectAt(first, {0, 0, 100, 100});
    ExpectAt(second, {100, 0, 100, 100});
    // Changing the group's size is enough to cause a new layout; 150 units hold one 100-unit cell,
    // so the second cell drops to the next row.
    SetGroupSize({150, 300});
    engine.RunFrame();
    SCOPED_TRACE("a narrower group fits one column");
    ExpectAt(second, {0, 100, 100, 100});
}

struct ArrangementCase {
    const char* name;
    GridLayoutGroup::Corner corner;
    GridLayoutGroup::Axis axis;
    GridLayoutGroup::Alignment alignment;
    GridLayoutGroup::Constraint constraint;
    Vector2 expected[4]; // top-left corners of cells 0..3
};
// GoogleTest finds this overload by argument type and prints the case's name in messages instead
// of the raw bytes of the struct.
void PrintTo(const ArrangementCase& c, std::ostream* out) { *out << c.name; }

// The fixture supplies the scene and helpers, WithParamInterface supplies GetParam(), which TEST_P
// needs because the fixture itself has no parameter.
class GridArrangementTest : public GridLayoutGroupTest, public ::testing::WithParamInterface<ArrangementCase> {};

// Four 100 x 100 cells in a 250 x 200 group: two fit across, two down.
TEST_P(GridArrangementTest, CellsFillFromTheStartCornerAlongTheStartAxis)
{
    const ArrangementCase& c = GetParam();
    SetGroupSize({250, 200});
    grid->startCorner = c.corner;
    grid->startAxis = c.axis;
    grid->childAlignment = c.alignment;
    grid->constraint = c.constraint;
    // Matters for the fixed row case; the Flexible cases still expect two cells per line.
    grid->constraintCount = 1;
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 4; ++i)
        cells.push_back(&AddCell("Cell" + std::to_string(i)));
    grid->LayoutNow();
    for (size_t i = 0; i < 4; ++i)
        ExpectAt(*cells[i], {c.expected[i].x, c.expected[i].y, 100, 100});
}

using G = GridLayoutGroup;
// RowsFromUpperRight starts at x 100, not 150: the corner picks the first cell within the block,
// while the alignment keeps the block at the left. CentredBlock halves the spare 250 - 200 = 50
// units, giving x 25, and has no spare height. In OneFixedRowOverflows the last cell starts at
// 300, beyond the group's 250. The case names become part of the test names, so they must be
// unique and contain only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Arrangements, GridArrangementTest,
    ::testing::Values(
        ArrangementCase {"RowsFromUpperLeft", G::Corner::UpperLeft, G::Axis::Horizontal, G::Alignment::UpperLeft,
            G::Constraint::Flexible, {{0, 0}, {100, 0}, {0, 100}, {100, 100}}},
        ArrangementCase {"RowsFromUpperRight", G::Corner::UpperRight, G::Axis::Horizontal, G::Alignment::UpperLeft,
            G::Constraint::Flexible, {{100, 0}, {0, 0}, {100, 100}, {0, 100}}},
        ArrangementCase {"ColumnsFromLowerLeft", G::Corner::LowerLeft, G::Axis::Vertical, G::Alignment::UpperLeft,
            G::Constraint::Flexible, {{0, 100}, {0, 0}, {100, 100}, {100, 0}}},
        ArrangementCase {"CentredBlock", G::Corner::UpperLeft, G::Axis::Horizontal, G::Alignment::MiddleCenter,
            G::Constraint::Flexible, {{25, 0}, {125, 0}, {25, 100}, {125, 100}}},
        ArrangementCase {"OneFixedRowOverflows", G::Corner::UpperLeft, G::Axis::Horizontal, G::Alignment::UpperLeft,
            G::Constraint::FixedRowCount, {{0, 0}, {100, 0}, {200, 0}, {300, 0}}}),
    [](const testing::TestParamInfo<ArrangementCase>& c) { return std::string(c.param.name); });

} // namespace
