#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Liveness.h"
#include "platform/tween/Tween.h"

#include <memory>
#include <vector>

class Button;
class Image;
class RectTransform;
class ScrollRect;
struct Sprite;

// Turns a horizontal ScrollRect on the same object into a book of pages,
// one viewport wide each: a swipe turns one page, a short one springs back.
//
// Setup() takes the content's children as they are at that moment (active
// ones without an ignoring LayoutElement) as the pages, left to right. The
// content must be a direct child of the viewport; Setup gives it and its
// pages their anchors and sizes. Call Setup again after adding or removing
// pages: it takes the children afresh, rebuilds the page marks and shows
// startingPage. Until the first Setup the component does nothing.
//
// On release of a drag:
//   1. a flick faster than fastSwipeVelocity turns a page its way, unless
//      the content was dragged past swipeThreshold the other way (then it
//      springs back);
//   2. otherwise a drag further than swipeThreshold page widths turns a page;
//   3. otherwise it springs back.
// Either way the content eases to the page's position over snapDuration;
// the scroll view's inertia and spring stay out of it meanwhile.
class PagedScroll : public ComponentOf<PagedScroll> {
public:
    const char* TypeName() const override { return "PagedScroll"; }

    int startingPage = 0;
    // Fraction of a page width.
    float swipeThreshold = 0.15f;
    // Canvas units per second.
    float fastSwipeVelocity = 1000;
    // Seconds.
    float snapDuration = 0.3f;
    // Optional. Hidden while there are fewer than two pages; not
    // interactable on the last (first) page.
    Button* nextButton = nullptr;
    Button* previousButton = nullptr;
    // Optional: one copy of pageMarkTemplate per page goes into the
    // container (which may arrange them with a layout group). The copy's
    // mark image shows markOn for the current page and markOff for the
    // others: its Button's target graphic when that is an Image, else its
    // first Image. A copy with a Button is a page mark to tap: its click
    // goes to its page, animated. A hit area larger than the mark is a
    // template whose root (with the Button) is large and clear and whose
    // target graphic is a smaller child.
    // With more pages than maxMarks (0: no limit), only maxMarks marks are
    // made: they show a window of pages that slides to keep the current page
    // one mark in from the window's ends, and a mark at an end with more pages
    // beyond it is drawn at half size, so the row fits however many pages
    // there are.
    RectTransform* pageMarksContainer = nullptr;
    GameObject* pageMarkTemplate = nullptr;
    int maxMarks = 0;
    std::shared_ptr<Sprite> markOn;
    std::shared_ptr<Sprite> markOff;
    // The new page, as soon as a move towards it starts. Setup does not call it.
    Event<int> onPageChanged;

    void Setup();
    int CurrentPage() const { return m_state.current; }
    int PageCount() const { return static_cast<int>(m_state.pages.size()); }
    // Out-of-range pages are clamped, with a log line.
    void GoToPage(int page, bool animate);
    void NextPage();
    void PreviousPage();
    // The content's anchored x that shows `page`.
    float PagePosition(int page) const;
    // The page marks made by the last Setup, in row order, and the page the
    // first of them stands for.
    std::vector<GameObject*> PageMarks() const;
    int FirstMarkedPage() const { return m_state.firstMark; }

    void RemapReferences(const CloneMap& map) override;
    void Describe(DumpFields& out) const override;

protected:
    void Update() override;
    void LateUpdate() override;

private:
    struct Tracked {
        GameObject* object;
        Liveness life;
    };
    // What Setup built. A copy made by Instantiate starts without pages;
    // its own Setup takes its own.
    struct State {
        State() = default;
        State(const State&) {}
        State& operator=(const State&) { return *this; }

        ScrollRect* scroll = nullptr;
        std::vector<Tracked> pages;
        std::vector<Tracked> marks;
        int current = 0;
        int firstMark = 0;
        float pageWidth = 0;
        bool wasDragging = false;
        const Button* boundNext = nullptr;
        const Button* boundPrevious = nullptr;
        TweenHandle snap;
        bool warnedMarkImage = false;
    };

    RectTransform* Content() const;
    RectTransform* Viewport() const;
    void LayOutPages();
    void BindButtons();
    void BuildMarks();
    Image* MarkImage(GameObject& mark) const;
    void RefreshControls();
    void SettleAfterSwipe();

    State m_state;
};
