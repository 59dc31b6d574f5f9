/*
 * Checks a scroll list that fills itself from a template: which items enabling makes, how high the
 * content becomes and how an appended item scrolls into view. Each test calls Build first, which
 * assembles canvas, list, content, grid and view, then starts the engine and runs one frame. The
 * tests read the results back from the content's children, its rectangle and the scroll position.
 * Time moves in fixed steps of 1/60 s, so the glide can be checked frame by frame.
 */
#include "widgets/DynamicScrollView.h"

#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A list 400 x 200 units whose content hangs from its top edge, with cells
// 100 high and 10 apart, built from the template "Item".
class DynamicScrollViewTest : public ::testing::Test {
protected:
    // Has to run at the start of a test, since the pointers below are null until then. The view
    // gets its template, grid, content and scroll rect before Start, and the items are expected
    // after one frame.
    void Build(int items)
    {
        Screen::Set(540, 960, 160);
        engine.SetFixedStep(1.0 / 60.0);
        engine.uiInputHook = [] { EventSystem::Current()->Process(); };
        engine.CreateObject("EventSystem").AddComponent<EventSystem>();
        GameObject& canvas = Ui("Canvas", nullptr, {0, 0});
        canvas.AddComponent<Canvas>();
        list = &Ui("List", &canvas, {400, 200});
        scroll = &list->AddComponent<ScrollRect>();
        scroll->horizontal = false;
        GameObject& contentObject = Ui("Content", list, {400, 0});
        content = contentObject.transformAs<RectTransform>();
        // Anchors and pivot sit at the top centre, so a growing height extends the content
        // downwards and leaves its top edge in place.
        content->anchorMin = content->anchorMax = content->pivot = {0.5f, 1};
        scroll->content = content;
        auto& grid = contentObject.AddComponent<GridLayoutGroup>();
        grid.cellSize = {400, 100};
        grid.spacing = {0, 10};
        grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
        grid.constraintCount = 1;

        GameObject& item = engine.CreateTemplate("Item", std::make_unique<RectTransform>());
        item.AddComponent<Image>();
        // Differs from one, so a copy that merely inherited the template's scale fails the fill
        // test.
        item.transform().localScale = {2, 2, 1};
        view = &list->AddComponent<DynamicScrollView>();
        view->noOfItems = items;
        view->item = &item;
        view->gridLayout = &grid;
        view->content = content;
        view->scrollRect = scroll;
        engine.Start();
        engine.RunFrame();
    }
    GameObject& Ui(const std::string& name, GameObject* parent, Vector2 size)
    {
        GameObject& o = engine.CreateObject(name, parent, std::make_unique<RectTransform>());
        o.transformAs<RectTransform>()->sizeDelta = size;
        return o;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (auto& c : content->gameObject().Children())
            names.push_back(c->name);
        return names;
    }
    void ExpectContentSize(float height) const
    {
        // The width stays 400 whatever the item count. The height is n cells of 100 plus n - 1
        // gaps of 10: three items give 300 + 20 = 320.
        EXPECT_FLOAT_EQ(content->rect().width, 400);
        EXPECT_FLOAT_EQ(content->rect().height, height);
    }

    Engine engine;
    GameObject* list = nullptr;
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    DynamicScrollView* view = nullptr;
};

struct FillCase {
    int items;
    std::vector<std::string> names;
    float height;
};

class DynamicScrollViewFillTest : public DynamicScrollViewTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(DynamicScrollViewFillTest, EnablingBuildsNumberedItemsAndSizesTheContent)
{
    const FillCase& c = GetParam();
    Build(c.items);
    EXPECT_EQ(Names(), c.names);
    ExpectContentSize(c.height);
    for (auto& child : content->gameObject().Children()) {
        EXPECT_TRUE(child->activeInHierarchy());
        EXPECT_EQ(child->transform().localScale, Vector3::One()) << "the template's scale is not kept";
    }
}

// No items leave a content of minus one spacing: n cells and n - 1 gaps.
INSTANTIATE_TEST_SUITE_P(Counts, DynamicScrollViewFillTest,
    ::testing::Values(FillCase {0, {}, -10}, FillCase {1, {"1"}, 100}, FillCase {3, {"1", "2", "3"}, 320}),
    [](const testing::TestParamInfo<FillCase>& c) { return std::to_string(c.param.items) + "Items"; });

TEST_F(DynamicScrollViewTest, EnablingAgainReplacesTheItemsAndCountsOnlyTheNewOnes)
{
    Build(3);
    view->AddNewElement();
    // A Liveness can still be asked about an object that is gone, which a plain pointer could not.
    std::vector<Liveness> old;
    for (auto& child : content->gameObject().Children())
        old.push_back(child->Life());
    list->SetActive(false);
    list->SetActive(true);
    // No frame has run since the list was switched on again, so the height must already count the
    // three new items and leave out the four old ones.
    ExpectContentSize(320);
    // In the same frame, while the old items are still on their way out.
    view->AddNewElement();
    ExpectContentSize(430);
    engine.RunFrame();
    EXPECT_EQ(Names(), (std::vector<std::string> {"1", "2", "3", "4"}));
    ExpectContentSize(430);
    EXPECT_TRUE(std::none_of(old.begin(), old.end(), [](const Liveness& l) { return l.IsAlive(); }))
        << "the old items, the appended one included, are gone";
}

TEST_F(DynamicScrollViewTest, AppendingGrowsTheListAndGlidesToTheBottomInAFifthOfASecond)
{
    Build(3);
    ASSERT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1) << "starts at the top";
    view->AddNewElement();
    EXPECT_EQ(Names(), (std::vector<std::string> {"1", "2", "3", "4"}));
    ExpectContentSize(430);
    // The glide advances by the frame time, starting with the step inside the
    // call: 1/60 s of 0.2 s is a twelfth each.
    for (int step = 1; step <= 14; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // Step 3 expects 1 - 3/12 = 0.75. From step 12 on the minimum holds the value at 0, so
        // steps 13 and 14 show that the glide stops there.
        float expected = 1 - std::min(static_cast<float>(step) / 12, 1.0f);
        EXPECT_NEAR(scroll->verticalNormalizedPosition(), expected, 1e-4);
        engine.RunFrame();
    }
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-6);
    // Three rows of 100 + 10 lie above the fourth item, and y falls going down: -3 x 110 = -330.
    EXPECT_FLOAT_EQ(content->gameObject().GetChild(3).transformAs<RectTransform>()->anchoredPosition.y, -330)
        << "the grid lays the new item out below the others";
}

} // namespace
