/*
 * Plays with a paged gallery as a finger would and checks which page it settles on, where the
 * content stands and what the marks and buttons show. Every test starts with Build, which wires
 * the scene, starts the engine, calls Setup and runs a frame; until then the fixture's pointers
 * are null. Pointer events are queued and handled frame by frame through the EventSystem, and page
 * turns come back through onPageChanged into a list. Frames last exactly 1/60 s, so the tests can
 * count frames to pin down when a snap ends.
 */
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/graphics/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/PagedScroll.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "support/Tap.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A 540 x 960 screen (0.8 px per canvas unit) with a 600 x 800 gallery in
// the middle, a button in the middle of its first page, previous / next
// buttons below it and a row for the page marks above it.
class PagedScrollTest : public ::testing::Test {
protected:
    // Plain marks, or marks to tap: a clear 90-unit square with a Button
    // whose target graphic is a 30-unit dot in its middle, in a row.
    enum class Marks { Plain, Tappable };

    // Stands in for SetUp because the page count and the kind of marks differ between tests. The
    // buttons, marks, sprites and listener are connected before Setup, which works from them.
    void Build(int pages, Marks marks = Marks::Plain)
    {
        Screen::Set(540, 960, 160);
        engine.SetFixedStep(1.0 / 60.0);
        engine.uiInputHook = [] { EventSystem::Current()->Process(); };
        engine.CreateObject("EventSystem").AddComponent<EventSystem>();
        GameObject& canvas = Ui("Canvas", nullptr, {}, {0, 0});
        canvas.AddComponent<Canvas>();
        GameObject& gallery = Ui("Gallery", &canvas, {}, {600, 800});
        scroll = &gallery.AddComponent<ScrollRect>();
        scroll->vertical = false;
        GameObject& viewport = Ui("Viewport", &gallery, {}, {0, 0});
        viewport.transformAs<RectTransform>()->Stretch();
        viewport.AddComponent<Image>();
        viewport.AddComponent<RectMask2D>();
        content = Ui("Content", &viewport, {}, {200, 200}).transformAs<RectTransform>();
        scroll->content = content;
        scroll->viewport = viewport.transformAs<RectTransform>();
        for (int i = 0; i < pages; ++i) {
            // Pages start as 10 x 10 squares on one spot, so the 600 x 800 pages side by side that
            // the tests look for can only come from the gallery's own layout.
            GameObject& page = Ui("Page" + std::to_string(i), &content->gameObject(), {}, {10, 10});
            page.AddComponent<Image>();
            // With no pages there is no page button either, and the pointer stays null.
            if (i == 0) {
                pageButton = &MakeButton("PageButton", &page, {0, 0});
                pageButton->onClick.AddListener("Test.PageButton", [this] { ++pageButtonClicks; });
            }
        }
        paged = &gallery.AddComponent<PagedScroll>();
        paged->previousButton = &MakeButton("Previous", &canvas, {-250, -520});
        paged->nextButton = &MakeButton("Next", &canvas, {250, -520});
        paged->pageMarksContainer = Ui("Marks", &canvas, {0, 520}, {300, 40}).transformAs<RectTransform>();
        GameObject& mark = engine.CreateTemplate("Mark", std::make_unique<RectTransform>());
        mark.AddComponent<Image>();
        if (marks == Marks::Tappable) {
            // Alpha 0 makes the square invisible, yet its Image stays in place to catch taps over
            // the whole 90 units.
            mark.GetComponent<Image>()->color = Color {1, 1, 1, 0};
            GameObject& dot = Ui("Dot", &mark, {}, {30, 30});
            Image& dotImage = dot.AddComponent<Image>();
            // Taps on the dot fall through to the square behind it, which carries the Button.
            dotImage.raycastTarget = false;
            mark.AddComponent<Button>().targetGraphic = &dotImage;
            // The row is as high as its cells; three of them take 270 of the 300 units, and the
            // centring leaves 15 on either side.
            paged->pageMarksContainer->sizeDelta = {300, 90};
            auto& row = paged->pageMarksContainer->gameObject().AddComponent<GridLayoutGroup>();
            row.cellSize = {90, 90};
            row.constraint = GridLayoutGroup::Constraint::FixedRowCount;
            row.constraintCount = 1;
            row.childAlignment = GridLayoutGroup::Alignment::MiddleCenter;
            // The sprite that changes is now the dot's, one level down, so MarkSprite has to look
            // at child 0 instead of the mark itself.
            markImageOf = [](GameObject& m) { return m.GetChild(0).GetComponent<Image>(); };
        }
        paged->pageMarkTemplate = &mark;
        // Both textures have the same size, but that does not matter: ExpectMarksShow compares the
        // sprite pointers, so the two only have to be separate objects.
        paged->markOn = Sprite::Whole(std::make_shared<Texture>(2, 2));
        paged->markOff = Sprite::Whole(std::make_shared<Texture>(2, 2));
        // Connected before Setup, so a report made during Setup would end up in the list as well.
        // The button test expects a list that begins with its own first tap.
        paged->onPageChanged.AddListener("Test.PageChanged", [this](int page) { changes.push_back(page); });
        engine.Start();
        paged->Setup();
        engine.RunFrame();
    }
    GameObject& Ui(const std::string& name, GameObject* parent, Vector2 position, Vector2 size)
    {
        GameObject& o = engine.CreateObject(name, parent, std::make_unique<RectTransform>());
        o.transformAs<RectTransform>()->anchoredPosition = position;
        o.transformAs<RectTransform>()->sizeDelta = size;
        return o;
    }
    Button& MakeButton(const std::string& name, GameObject* parent, Vector2 position)
    {
        GameObject& o = Ui(name, parent, position, {100, 100});
        o.AddComponent<Image>();
        return o.AddComponent<Button>();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            engine.RunFrame();
    }
    // Screen pixels of a canvas position relative to the centre.
    static Vector2 At(Vector2 units) { return {270 + units.x * 0.8f, 480 + units.y * 0.8f}; }
    // From the gallery's centre, `frames` moves of `step` pixels; a pause
    // before the release, or a release on the move.
    void Swipe(Vector2 step, int frames, bool pauseBeforeRelease)
    {
        // The press, every move and the release take a frame each. The finger starts in the middle
        // of the gallery, which on page 0 is also where the page button lies.
        Vector2 p = At({0, 0});
        engine.input().QueuePointerDown(p);
        engine.RunFrame();
        for (int i = 0; i < frames; ++i) {
            p = p + step;
            engine.input().QueuePointerMove(p);
            engine.RunFrame();
        }
        // Eight still frames, about 0.13 s, let the finger's speed die away, so the distance alone
        // decides the page. Without them the release counts as a flick.
        if (pauseBeforeRelease)
            Frames(8);
        engine.input().QueuePointerUp(p);
        engine.RunFrame();
    }
    // A page's left edge and size against the viewport's, in canvas units.
    Rect InViewport(int page) const
    {
        // Both values are measured from the viewport's lower-left corner, so y is 0 when a page
        // fills the full height. Page 1 of a gallery resting on page 0 gives x = 600.
        Rect v = scroll->viewport->ScreenRect();
        Rect r = content->gameObject().GetChild(static_cast<size_t>(page)).transformAs<RectTransform>()->ScreenRect();
        return {(r.x - v.x) / 0.8f, (r.y - v.y) / 0.8f, r.width / 0.8f, r.height / 0.8f};
    }
    std::shared_ptr<Sprite> MarkSprite(size_t index) const
    {
        // The index has to be below the number of marks; it is not checked here.
        return markImageOf(*paged->PageMarks()[index])->sprite;
    }
    void ExpectMarksShow(int page) const
    {
        // Asks for exactly one lit mark, the one of the given page. With no marks the loop checks
        // nothing, which suits the gallery without pages.
        auto marks = paged->PageMarks();
        for (size_t i = 0; i < marks.size(); ++i)
            EXPECT_EQ(MarkSprite(i), static_cast<int>(i) == page ? paged->markOn : paged->markOff) << "mark " << i;
    }

    Engine engine;
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    PagedScroll* paged = nullptr;
    Button* pageButton = nullptr;
    int pageButtonClicks = 0;
    // The image of a mark that shows whether its page is current.
    std::function<Image*(GameObject&)> markImageOf = [](GameObject& m) { return m.GetComponent<Image>(); };
    std::vector<int> changes;
};

class PagedScrollCountTest : public PagedScrollTest, public ::testing::WithParamInterface<int> {};

// The same steps run for no page, a single page and several, so the expectations are written as
// functions of the count.
TEST_P(PagedScrollCountTest, SetupLaysOutPagesMarksAndButtonsForAnyPageCount)
{
    int pages = GetParam();
    Build(pages);
    ASSERT_EQ(paged->PageCount(), pages);
    EXPECT_EQ(paged->CurrentPage(), 0);
    for (int i = 0; i < pages; ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        Rect r = InViewport(i);
        EXPECT_NEAR(r.x, 600.0f * static_cast<float>(i), 1e-2) << "side by side, one viewport each";
        EXPECT_NEAR(r.y, 0, 1e-2);
        EXPECT_NEAR(r.width, 600, 1e-2);
        EXPECT_NEAR(r.height, 800, 1e-2);
    }
    ASSERT_EQ(paged->PageMarks().size(), static_cast<size_t>(pages));
    ExpectMarksShow(0);
    // With fewer than two pages there is nowhere to turn to and both buttons are hidden. Previous
    // is also not interactable at the start, whatever the count, because the gallery opens on page
    // 0.
    EXPECT_EQ(paged->nextButton->gameObject().activeSelf(), pages >= 2);
    EXPECT_EQ(paged->previousButton->gameObject().activeSelf(), pages >= 2);
    EXPECT_FALSE(paged->previousButton->interactable());
    EXPECT_EQ(paged->nextButton->interactable(), pages >= 2);

    // Turns forward and straight back without a frame in between, then swipes while that animation
    // may still be under way. With three pages the swipe of 250 units leads to page 1 at x -600;
    // with none or one, the content has to come to rest at 0.
    paged->NextPage();
    paged->GoToPage(0, true);
    Swipe({-20, 0}, 10, true);
    Frames(60);
    int expected = pages >= 2 ? 1 : 0;
    EXPECT_EQ(paged->CurrentPage(), expected);
    EXPECT_NEAR(content->anchoredPosition.x, -600.0f * static_cast<float>(expected), 1e-2);
}

// Covers a gallery with nothing in it, one whose only page has no neighbour, and one with a page
// in the middle.
INSTANTIATE_TEST_SUITE_P(PageCounts, PagedScrollCountTest, ::testing::Values(0, 1, 3),
    [](const testing::TestParamInfo<int>& c) { return std::to_string(c.param) + "Pages"; });

// A flickBack of zero selects the plain Swipe; otherwise the test moves the pointer itself and
// pauseBeforeRelease is not read.
struct SwipeCase {
    const char* name;
    int startPage;
    Vector2 step; // pixels a frame
    int frames;
    bool pauseBeforeRelease;
    Vector2 flickBack; // pixels a frame for three more frames, then release on the move
    int expectedPage;
};
void PrintTo(const SwipeCase& c, std::ostream* out) { *out << c.name; }

class PagedScrollSwipeTest : public PagedScrollTest, public ::testing::WithParamInterface<SwipeCase> {};

TEST_P(PagedScrollSwipeTest, ReleaseTurnsAtMostOnePageAndSettlesExactlyAfterSnapDuration)
{
    const SwipeCase& c = GetParam();
    Build(3);
    paged->GoToPage(c.startPage, false);
    // Going to the start page may itself be reported; clearing the list leaves the turns made by
    // the swipe.
    changes.clear();
    if (c.flickBack == Vector2 {}) {
        Swipe(c.step, c.frames, c.pauseBeforeRelease);
    } else {
        Vector2 p = At({0, 0});
        engine.input().QueuePointerDown(p);
        engine.RunFrame();
        // The flick case drags 10 * -40 = -400 px and then 3 * 100 = 300 px back, so at release
        // the content is still 100 px (125 units) to the left but moving right. The last movement
        // cancels the turn that the long drag would have made.
        for (int i = 0; i < c.frames + 3; ++i) {
            p = p + (i < c.frames ? c.step : c.flickBack);
            engine.input().QueuePointerMove(p);
            engine.RunFrame();
        }
        engine.input().QueuePointerUp(p);
        engine.RunFrame();
    }
    // The current page changes at the release, while the content is still on its way.
    EXPECT_EQ(paged->CurrentPage(), c.expectedPage);
    float target = paged->PagePosition(c.expectedPage);
    EXPECT_NE(content->anchoredPosition.x, target) << "eases there, does not jump";
    // The release frame is the first of the snap's 18 (0.3 s), so 16 more leave one to go. The
    // comparison is exact because the snap has to end on the page position itself, not near it.
    Frames(16);
    EXPECT_NE(content->anchoredPosition.x, target) << "still one frame to go";
    Frames(1);
    EXPECT_EQ(content->anchoredPosition.x, target) << "exactly there after snapDuration (18 frames)";
    // Half a second more would reveal leftover scroll velocity or an elastic pull acting after the
    // snap.
    Frames(30);
    EXPECT_EQ(content->anchoredPosition.x, target) << "no coasting or spring afterwards";
    // A turn is reported once; springing back to the page it started from is not a change and is
    // not reported.
    if (c.expectedPage != c.startPage)
        EXPECT_EQ(changes, (std::vector<int> {c.expectedPage}));
    else
        EXPECT_TRUE(changes.empty());
    ExpectMarksShow(c.expectedPage);
}

// 20 px a frame for 10 frames is 250 units, 0.42 of a page.
INSTANTIATE_TEST_SUITE_P(Swipes, PagedScrollSwipeTest,
    ::testing::Values(SwipeCase {"LongSwipeTurnsToTheNextPage", 0, {-20, 0}, 10, true, {}, 1},
        SwipeCase {"ShortSwipeSpringsBack", 0, {-8, 0}, 6, true, {}, 0},
        SwipeCase {"ShortFastFlickTurnsThePage", 0, {-30, 0}, 2, false, {}, 1},
        SwipeCase {"SwipeRightGoesBack", 1, {20, 0}, 10, true, {}, 0},
        SwipeCase {"NothingBeforeTheFirstPage", 0, {20, 0}, 10, true, {}, 0},
        SwipeCase {"NothingAfterTheLastPage", 2, {-20, 0}, 10, true, {}, 2},
        SwipeCase {"FlickBackAgainstALongDragSpringsBack", 1, {-40, 0}, 10, false, {100, 0}, 1}),
    [](const testing::TestParamInfo<SwipeCase>& c) { return std::string(c.param.name); });

TEST_F(PagedScrollTest, ButtonsTurnPagesAndStopAtTheEnds)
{
    Build(3);
    Tap(engine, *paged->nextButton);
    Frames(18);
    EXPECT_EQ(paged->CurrentPage(), 1);
    EXPECT_EQ(content->anchoredPosition.x, -600);
    EXPECT_TRUE(paged->previousButton->interactable());
    ExpectMarksShow(1);
    // The first of these taps already reaches page 2, so the second meets a button at its end. The
    // list checked below holds 2 just once.
    Tap(engine, *paged->nextButton);
    Tap(engine, *paged->nextButton);
    Frames(18);
    EXPECT_EQ(paged->CurrentPage(), 2);
    EXPECT_FALSE(paged->nextButton->interactable());
    Tap(engine, *paged->nextButton);
    EXPECT_EQ(paged->CurrentPage(), 2);
    Tap(engine, *paged->previousButton);
    Frames(18);
    EXPECT_EQ(paged->CurrentPage(), 1);
    EXPECT_EQ(content->anchoredPosition.x, -600);
    EXPECT_EQ(changes, (std::vector<int> {1, 2, 1}));

    // No frame runs between the call and the check, so the content has to be in place on return.
    paged->GoToPage(0, false);
    EXPECT_EQ(content->anchoredPosition.x, 0) << "without animation: at once";
    // Page 7 of three is out of range; the echo of log messages to stderr is off for this one call
    // and back on right after it.
    Debug::SetEchoToStderr(false);
    paged->GoToPage(7, false);
    Debug::SetEchoToStderr(true);
    EXPECT_EQ(paged->CurrentPage(), 2) << "clamped to the last page";
}

// A tap on a mark goes to its page, also on the clear edge of its hit area
// well outside the small dot; the dot, not the hit area, shows the page.
TEST_F(PagedScrollTest, ATapOnAPageMarkGoesToItsPage)
{
    Build(3, Marks::Tappable);
    auto marks = paged->PageMarks();
    ASSERT_EQ(marks.size(), 3u);
    // Taps a raw screen position, since the points of interest are places on the hit area, not the
    // middle of a control.
    auto tapAt = [&](Vector2 p) {
        engine.input().QueuePointerDown(p);
        engine.RunFrame();
        engine.input().QueuePointerUp(p);
        engine.RunFrame();
    };
    Rect last = marks[2]->transformAs<RectTransform>()->ScreenRect();
    ASSERT_NEAR(last.width, 72, 0.5) << "90 units";
    tapAt(last.center());
    EXPECT_EQ(paged->CurrentPage(), 2);
    EXPECT_NE(content->anchoredPosition.x, paged->PagePosition(2)) << "eases there";
    Frames(18);
    EXPECT_EQ(content->anchoredPosition.x, paged->PagePosition(2));
    ExpectMarksShow(2);
    EXPECT_EQ(marks[2]->GetComponent<Image>()->sprite, nullptr) << "the hit area keeps its look";

    Rect first = marks[0]->transformAs<RectTransform>()->ScreenRect();
    tapAt({first.x + 4, first.y + 4}); // a corner, 20 units outside the dot
    Frames(18);
    EXPECT_EQ(paged->CurrentPage(), 0);
    EXPECT_EQ(content->anchoredPosition.x, 0);
    ExpectMarksShow(0);
    EXPECT_EQ(changes, (std::vector<int> {2, 0}));
}

TEST_F(PagedScrollTest, ADragThatStartsOnAButtonTurnsThePageWithoutClickingIt)
{
    Build(3);
    // This first click proves the button can be reached, so the unchanged count after the swipe
    // really comes from the drag. The swipe presses on the same spot.
    Tap(engine, *pageButton);
    ASSERT_EQ(pageButtonClicks, 1) << "the button works inside the gallery";
    Swipe({-20, 0}, 10, true);
    Frames(18);
    EXPECT_EQ(paged->CurrentPage(), 1);
    EXPECT_EQ(pageButtonClicks, 1);
}

// Leaves the first page and adds a child before the second Setup, so both a stale page number and
// a stale page list would show.
TEST_F(PagedScrollTest, SetupAgainTakesTheContentsChildrenAfresh)
{
    Build(2);
    paged->GoToPage(1, false);
    Ui("Page2", &content->gameObject(), {}, {10, 10}).AddComponent<Image>();
    paged->Setup();
    EXPECT_EQ(paged->PageCount(), 3);
    EXPECT_EQ(paged->CurrentPage(), 0) << "back on startingPage";
    EXPECT_EQ(content->anchoredPosition.x, 0);
    // Checked before any frame has run: Setup itself places the new page, at 2 * 600 = 1200.
    EXPECT_NEAR(InViewport(2).x, 1200, 1e-2);
    // The marks are counted after a frame, which leaves room for the old ones to go during it.
    engine.RunFrame();
    EXPECT_EQ(paged->pageMarksContainer->gameObject().ChildCount(), 3u) << "the old marks are gone";
    ExpectMarksShow(0);
    EXPECT_TRUE(paged->nextButton->gameObject().activeSelf());
}

} // namespace
