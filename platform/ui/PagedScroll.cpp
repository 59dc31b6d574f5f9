/*
 * Makes the content of a ScrollRect come to rest on whole pages. Setup collects the pages, sizes
 * them to the viewport and prepares the buttons and marks; after that Update watches for the end
 * of a drag and hands it to SettleAfterSwipe, which picks a page for GoToPage. Swipes, buttons and
 * mark taps all end in GoToPage, which moves the content and updates m_state.current before it
 * reports the change. PagePosition depends on the page width that LayOutPages stores, so layout
 * has to come before positioning. LateUpdate repeats the layout when the viewport's width changes.
 */
#include "platform/ui/PagedScroll.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Tweens.h"

#include <algorithm>
#include <cmath>
#include <string>

RectTransform* PagedScroll::Content() const { return m_state.scroll ? m_state.scroll->content : nullptr; }

RectTransform* PagedScroll::Viewport() const
{
    if (m_state.scroll && m_state.scroll->viewport)
        return m_state.scroll->viewport;
    return gameObject().transformAs<RectTransform>();
}

void PagedScroll::Setup()
{
    // A snap left from an earlier Setup would keep moving the content towards a position worked
    // out for the old pages.
    m_state.snap.Kill();
    m_state.snap = {};
    m_state.pages.clear();
    m_state.scroll = gameObject().GetComponent<ScrollRect>();
    RectTransform* content = Content();
    RectTransform* view = Viewport();
    if (!m_state.scroll) {
        Debug::Log("PagedScroll '" + gameObject().Path() + "' needs a ScrollRect on the same object; it shows no pages");
    } else if (!content || !view) {
        Debug::Log("PagedScroll '" + gameObject().Path()
            + "': its ScrollRect has no content (or no viewport rectangle); it shows no pages");
    } else {
        if (content->parent() != view)
            Debug::Log("PagedScroll '" + gameObject().Path()
                + "': the content is not a direct child of the viewport, so pages may not line up with it");
        // Each page is kept with its liveness, because the child may be destroyed before the next
        // Setup and the raw pointer alone could not tell.
        content->gameObject().ForEachChild([this](GameObject& child) {
            if (child.activeSelf() && !child.IsDestroyed() && !LayoutElement::IsIgnored(child)
                && child.transformAs<RectTransform>())
                m_state.pages.push_back({&child, child.Life()});
        });
    }

    int count = PageCount();
    // With three pages a startingPage of 7 becomes 2 and -1 becomes 0; without pages current rests
    // at 0.
    m_state.current = count > 0 ? std::clamp(startingPage, 0, count - 1) : 0;
    if (count > 0 && m_state.current != startingPage)
        Debug::Log("PagedScroll '" + gameObject().Path() + "': startingPage " + std::to_string(startingPage)
            + " is not one of the " + std::to_string(count) + " pages; starting on page "
            + std::to_string(m_state.current));
    if (count > 0) {
        // LayOutPages stores the page width that PagePosition multiplies by, so it must run first.
        LayOutPages();
        content->anchoredPosition.x = PagePosition(m_state.current);
        m_state.scroll->StopMovement();
    }
    BindButtons();
    BuildMarks();
    // Runs after BuildMarks because it gives the new marks their sprites and decides which page
    // the first one stands for.
    RefreshControls();
    // Taken from the scroll view so that a Setup in mid-drag still settles on release, and a stale
    // true value cannot set off a settle by itself.
    m_state.wasDragging = m_state.scroll && m_state.scroll->IsDragging();
}

// Needs a non-null Content() and Viewport(); Setup and LateUpdate check both before calling. With
// a viewport 800 units wide and three pages, the content becomes 2400 wide and the pages sit at 0,
// 800 and 1600.
void PagedScroll::LayOutPages()
{
    RectTransform& content = *Content();
    Rect view = Viewport()->rect();
    float width = view.width;
    m_state.pageWidth = width;
    // Anchored to the viewport's left edge and stretched to its height, so
    // page i shows when the content sits i page widths to the left.
    content.anchorMin = {0, 0};
    content.anchorMax = {0, 1};
    content.pivot = {0, 0.5f};
    content.sizeDelta = {width * static_cast<float>(PageCount()), 0};
    content.anchoredPosition.y = 0;
    for (size_t i = 0; i < m_state.pages.size(); ++i) {
        const Tracked& page = m_state.pages[i];
        // A destroyed page keeps its slot, so the pages after it stay where PagePosition expects
        // them.
        if (!page.life.IsAlive())
            continue;
        RectTransform& rt = *page.object->transformAs<RectTransform>();
        rt.anchorMin = {0, 0};
        rt.anchorMax = {0, 1};
        rt.pivot = {0, 0.5f};
        rt.sizeDelta = {width, 0};
        rt.anchoredPosition = {width * static_cast<float>(i), 0};
    }
}

float PagedScroll::PagePosition(int page) const { return -static_cast<float>(page) * m_state.pageWidth; }

void PagedScroll::GoToPage(int page, bool animate)
{
    int count = PageCount();
    RectTransform* content = Content();
    if (count == 0 || !content)
        return;
    int target = std::clamp(page, 0, count - 1);
    if (target != page)
        Debug::Log("PagedScroll '" + gameObject().Path() + "': there is no page " + std::to_string(page) + " of "
            + std::to_string(count) + "; going to page " + std::to_string(target));
    // An earlier snap would go on writing the same x, and leftover scroll movement would compete
    // with the new target.
    m_state.snap.Kill();
    m_state.snap = {};
    m_state.scroll->StopMovement();
    float x = PagePosition(target);
    // A NaN or infinite duration counts as 0, which places the content at once.
    float duration = std::isfinite(snapDuration) ? snapDuration : 0;
    if (animate && duration > 0 && content->anchoredPosition.x != x) {
        m_state.snap = Tweens::MoveAnchoredX(*content, x, duration);
        m_state.scroll->FollowTween(m_state.snap);
    } else {
        content->anchoredPosition.x = x;
    }
    // A spring back ends here: the content is on its way home, but the page is the same, so no
    // event fires.
    if (target == m_state.current)
        return;
    m_state.current = target;
    RefreshControls();
    // Invoked last, so listeners find the new page in CurrentPage() and the controls already
    // refreshed.
    onPageChanged.Invoke(target);
}

void PagedScroll::NextPage()
{
    // On the last page this does nothing, which also avoids the out-of-range log line in GoToPage.
    if (m_state.current + 1 < PageCount())
        GoToPage(m_state.current + 1, true);
}

void PagedScroll::PreviousPage()
{
    if (m_state.current > 0 && PageCount() > 0)
        GoToPage(m_state.current - 1, true);
}

std::vector<GameObject*> PagedScroll::PageMarks() const
{
    std::vector<GameObject*> marks;
    // Destroyed marks are left out, so after such a loss entry i need not stand for page
    // FirstMarkedPage() + i.
    for (const Tracked& m : m_state.marks) {
        if (m.life.IsAlive())
            marks.push_back(m.object);
    }
    return marks;
}

void PagedScroll::BindButtons()
{
    // The buttons may outlive this component; the listeners check first.
    Liveness life = Life();
    // Remembering the bound button keeps a repeated Setup from adding a second listener, which
    // would turn two pages per click.
    if (nextButton && nextButton != m_state.boundNext) {
        nextButton->onClick.AddListener("PagedScroll.NextPage", [this, life] {
            if (life.IsAlive())
                NextPage();
        });
        m_state.boundNext = nextButton;
    }
    if (previousButton && previousButton != m_state.boundPrevious) {
        previousButton->onClick.AddListener("PagedScroll.PreviousPage", [this, life] {
            if (life.IsAlive())
                PreviousPage();
        });
        m_state.boundPrevious = previousButton;
    }
}

void PagedScroll::BuildMarks()
{
    for (const Tracked& m : m_state.marks) {
        if (m.life.IsAlive())
            gameObject().engine().Destroy(*m.object);
    }
    m_state.marks.clear();
    if (!pageMarksContainer || !pageMarkTemplate)
        return;
    // The marks go with this component's Setup or destruction, but their
    // listeners check first all the same, as the buttons' do.
    Liveness life = Life();
    m_state.firstMark = 0;
    // Twelve pages with maxMarks 5 give five marks; a maxMarks of zero or below gives one mark per
    // page.
    const int count = maxMarks > 0 ? std::min(PageCount(), maxMarks) : PageCount();
    for (int i = 0; i < count; ++i) {
        GameObject& mark = gameObject().engine().Instantiate(*pageMarkTemplate, &pageMarksContainer->gameObject());
        mark.name = pageMarkTemplate->name + std::to_string(i);
        m_state.marks.push_back({&mark, mark.Life()});
        if (auto* button = mark.GetComponent<Button>()) {
            // The listener keeps the mark's index, not a page, and reads firstMark at the click.
            // With the window starting at page 3, mark 2 goes to page 5, and it stays right when
            // the window slides.
            button->onClick.AddListener("PagedScroll.GoToPage", [this, life, i] {
                if (life.IsAlive())
                    GoToPage(m_state.firstMark + i, true);
            });
        }
    }
}

// Prefers the button's target graphic, so that a large clear root image is not taken for the mark.
// A target that is null or not an Image falls through to the search among the mark and its
// children.
Image* PagedScroll::MarkImage(GameObject& mark) const
{
    if (auto* button = mark.GetComponent<Button>()) {
        if (auto* target = dynamic_cast<Image*>(button->targetGraphic))
            return target;
    }
    return mark.GetComponentInChildren<Image>(true);
}

void PagedScroll::RefreshControls()
{
    const int shown = static_cast<int>(m_state.marks.size());
    const int pages = PageCount();
    int& first = m_state.firstMark;
    if (shown > 0 && pages > shown) {
        // The window moves as little as it can while the current page stays
        // off an end dot that has more pages beyond it, so the dots either
        // side always lead on.
        const int margin = shown >= 3 ? 1 : 0;
        // With 10 pages, 5 marks, current page 6 and first at 0, the allowed range is 3 to 5, so
        // first becomes 3 and the marks cover pages 3 to 7. The margin is dropped below three
        // marks because the lower bound would then exceed the upper one, which std::clamp does not
        // allow. The next clamp keeps the window within the book, so at either end of it the
        // current page may sit on an end mark.
        first = std::clamp(first, m_state.current - shown + 1 + margin, m_state.current - margin);
        first = std::clamp(first, 0, pages - shown);
    } else {
        first = 0;
    }
    for (size_t i = 0; i < m_state.marks.size(); ++i) {
        const Tracked& m = m_state.marks[i];
        if (!m.life.IsAlive())
            continue;
        Image* image = MarkImage(*m.object);
        if (!image) {
            if (!m_state.warnedMarkImage)
                Debug::Log("PagedScroll '" + gameObject().Path()
                    + "': the page mark template has no Image, so the marks cannot show the current page");
            m_state.warnedMarkImage = true;
            continue;
        }
        const int page = first + static_cast<int>(i);
        image->sprite = page == m_state.current ? markOn : markOff;
        // With 12 pages and 5 marks starting at page 3, both ends are half size, since pages 0 to
        // 2 and 8 to 11 lie beyond them.
        const bool moreBeyond = (i == 0 && first > 0) || (static_cast<int>(i) == shown - 1 && first + shown < pages);
        const float scale = moreBeyond ? 0.5f : 1.0f;
        image->transform().localScale = {scale, scale, 1};
    }
    int count = PageCount();
    auto show = [](Button* button, bool visible, bool usable) {
        if (!button)
            return;
        if (button->gameObject().activeSelf() != visible)
            button->gameObject().SetActive(visible);
        button->SetInteractable(usable);
    };
    // Without pages count - 1 is -1, so the button is both hidden and not interactable.
    show(nextButton, count >= 2, m_state.current < count - 1);
    show(previousButton, count >= 2, m_state.current > 0);
}

void PagedScroll::SettleAfterSwipe()
{
    int count = PageCount();
    RectTransform* content = Content();
    if (count == 0 || !content || m_state.pageWidth <= 0)
        return;
    // Positive towards the next page.
    float travelled = (PagePosition(m_state.current) - content->anchoredPosition.x) / m_state.pageWidth;
    float flick = -m_state.scroll->velocity.x;
    float threshold = std::isfinite(swipeThreshold) ? swipeThreshold : 0.15f;
    // On page 1 of 800 unit pages the home position is -800; a content x of -1000 gives travelled
    // 0.25, which beats a threshold of 0.15 and counts as one page forward.
    int byDistance = travelled > threshold ? 1 : (travelled < -threshold ? -1 : 0);
    int byFlick = 0;
    // The test against 0 matters when fastSwipeVelocity is 0 or negative: a release at rest would
    // otherwise count as a flick backwards.
    if (flick != 0 && std::isfinite(flick) && std::fabs(flick) >= fastSwipeVelocity)
        byFlick = flick > 0 ? 1 : -1;
    // A drag of 0.25 forward released with a fast flick backwards gives byDistance 1 and byFlick
    // -1, which cancel to 0. When byDistance is 0 the flick decides alone.
    int direction = byFlick != 0 ? (byFlick == -byDistance ? 0 : byFlick) : byDistance;
    // Clamped here so that a swipe past the first or last page springs back without GoToPage
    // logging a missing page.
    GoToPage(std::clamp(m_state.current + direction, 0, count - 1), true);
}

void PagedScroll::Update()
{
    // The scroll view takes the drag (only one handler gets it); a release
    // shows here as the end of its dragging, before the tweens of this frame.
    if (!m_state.scroll)
        return;
    bool dragging = m_state.scroll->IsDragging();
    if (m_state.wasDragging && !dragging)
        SettleAfterSwipe();
    m_state.wasDragging = dragging;
}

void PagedScroll::LateUpdate()
{
    // A resized viewport (another screen shape) resizes the pages.
    if (!m_state.scroll || PageCount() == 0 || !Content() || !Viewport())
        return;
    if (Viewport()->rect().width == m_state.pageWidth)
        return;
    LayOutPages();
    // During a drag the content's x is left alone, and the release settles it with the new page
    // width. Otherwise a running snap still aims at the old width's position, so it is dropped and
    // the content jumps to the current page, with no onPageChanged.
    if (!m_state.scroll->IsDragging()) {
        m_state.snap.Kill();
        m_state.snap = {};
        Content()->anchoredPosition.x = PagePosition(m_state.current);
        m_state.scroll->StopMovement();
    }
}

// Covers just the references set from outside; m_state needs no remapping because its copy
// operations leave it blank.
void PagedScroll::RemapReferences(const CloneMap& map)
{
    map.Remap(nextButton);
    map.Remap(previousButton);
    map.Remap(pageMarksContainer);
    map.Remap(pageMarkTemplate);
}

void PagedScroll::Describe(DumpFields& out) const
{
    out.Set("currentPage", std::to_string(m_state.current));
    out.Set("pageCount", std::to_string(PageCount()));
    out.bound = onPageChanged.Operations();
}
