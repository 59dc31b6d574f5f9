/*
 * Moves a content rectangle behind a viewport by drag, wheel, inertia and spring, each ending in a
 * write to the content's anchoredPosition. The pointer handlers place the content relative to
 * where the press began; LateUpdate then samples the drag's speed, coasts, or stands aside for a
 * tween, and last reports a change to listeners. CalculateOffset answers for all of them how far a
 * proposed move must be taken back at the edges. Spans are compared in units of the content's
 * parent, and m_motion carries the drag start, speed samples and last frame's state between calls.
 */
#include "platform/ui/ScrollRect.h"

#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Rectangles computed through the hierarchy carry float noise; an edge
// missed by less than this counts as met, so content resting exactly on a
// bound is never nudged.
constexpr float kBoundsTolerance = 0.001f;
// A spring this close to the bound finishes in one step.
constexpr float kSpringRest = 0.01f;
// Speeds below this (units per second) are rounding, not motion.
constexpr float kMinSpeed = 1;
// The drag speed at release is averaged over this many seconds of frames.
constexpr float kVelocityWindow = 0.1f;
// With frames shorter than about 3 ms, 32 samples span less than kVelocityWindow, so this cap then
// sets the length of the average.
constexpr size_t kMaxSamples = 32;

// Returns a reference, so the per-axis loops can write through it as well as read.
float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

// How far content pulled `over` past an edge actually moves: about half as
// far at first, never more than one viewport however hard it is pulled.
float Rubber(float over, float viewSize)
{
    // Also keeps the division below away from zero.
    if (viewSize <= 0)
        return 0;
    // The slope starts at 0.55 and flattens: in a 400 unit viewport a pull of 100 moves the
    // content about 48, and a pull of 400 about 142.
    return viewSize * (1 - 1 / (over * 0.55f / viewSize + 1));
}

// A critically damped spring step from `current` towards `target`; carries
// its speed in `speed` and never overshoots.
float SpringToward(float current, float target, float& speed, float smoothTime, float dt)
{
    // With smoothTime 0.1 and dt 0.016, omega is 20 and decay about 0.726, so content at rest 10
    // units from its target ends the step about 9.59 away, with a speed of about -46 towards it.
    float omega = 2 / smoothTime;
    float x = omega * dt;
    float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (speed + omega * change) * dt;
    speed = (speed - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    // True when the step has passed the target from either side. Landing on it and dropping the
    // speed keeps the content from swinging about the bound.
    if ((target - current > 0) == (out > target)) {
        out = target;
        speed = 0;
    }
    return out;
}

// Guards what is added to anchoredPosition: later moves build on the old position, so one NaN
// there would never wash out.
bool IsFinite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}

RectTransform& ScrollRect::ViewRect() const
{
    if (viewport)
        return *viewport;
    auto* own = gameObject().transformAs<RectTransform>();
    assert(own && "a ScrollRect needs a UI object (one with a RectTransform) or a viewport");
    return *own;
}

// The scale that turns screen pixels into anchoredPosition units. A zero scale reads as 1 on its
// axis, because callers divide by the result.
Vector2 ScrollRect::PixelsPerUnit() const
{
    Transform* parent = content ? content->parent() : nullptr;
    if (!parent || !parent->IsRectTransform())
        return {1, 1};
    Vector2 s = static_cast<RectTransform*>(parent)->ScreenScale();
    return {s.x != 0 ? s.x : 1, s.y != 0 ? s.y : 1};
}

// Dereferences content, so callers must have checked it. Both rectangles are divided by the same
// scale, which lets differences between them be added straight to anchoredPosition.
ScrollRect::Extents ScrollRect::CurrentExtents() const
{
    Rect v = ViewRect().ScreenRect();
    Rect c = content->ScreenRect();
    Vector2 s = PixelsPerUnit();
    return {{v.x / s.x, v.y / s.y}, {v.xMax() / s.x, v.yMax() / s.y}, {c.x / s.x, c.y / s.y},
        {c.xMax() / s.x, c.yMax() / s.y}};
}

// Judges the content as if it were already moved by delta from its present position, so callers
// must ask before they write anchoredPosition. With a viewport of 0..100 and content that would
// span 10..210, the offset is -10.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const
{
    if (!content || movementType == MovementType::Unrestricted)
        return {};
    Extents e = CurrentExtents();
    Vector2 offset {};
    for (int axis = 0; axis < 2; ++axis) {
        if (!(axis == 0 ? horizontal : vertical))
            continue;
        float viewMin = At(e.viewMin, axis), viewMax = At(e.viewMax, axis);
        float contentMin = At(e.contentMin, axis) + At(delta, axis);
        float contentMax = At(e.contentMax, axis) + At(delta, axis);
        // Content smaller than the viewport rests where its pivot puts it,
        // as if it were as large as the viewport.
        float excess = (viewMax - viewMin) - (contentMax - contentMin);
        if (excess > 0) {
            // Widening the span about the pivot lets the edge test below serve small content too.
            // In a viewport of 0..100, content at 0..40 with pivot 0.5 is treated as -30..70; the
            // offset of 30 then brings it to 30..70, the middle.
            float pivot = At(content->pivot, axis);
            contentMin -= excess * pivot;
            contentMax += excess * (1 - pivot);
        }
        float o = 0;
        if (contentMin > viewMin)
            o = viewMin - contentMin;
        else if (contentMax < viewMax)
            o = viewMax - contentMax;
        At(offset, axis) = std::fabs(o) < kBoundsTolerance ? 0 : o;
    }
    return offset;
}

Vector2 ScrollRect::normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }

// The axes are checked separately, so a value that is not finite on one does not stop the other
// from being set.
void ScrollRect::SetNormalizedPosition(Vector2 value)
{
    SetHorizontalNormalizedPosition(value.x);
    SetVerticalNormalizedPosition(value.y);
}

float ScrollRect::horizontalNormalizedPosition() const
{
    if (!content)
        return 0;
    Extents e = CurrentExtents();
    float scrollable = (e.contentMax.x - e.contentMin.x) - (e.viewMax.x - e.viewMin.x);
    // With a viewport of 0..100 and content at -50..250, 200 units are scrollable and 50 of them
    // lie before the viewport, giving 0.25. Content that fits would divide by zero or less, hence
    // the threshold.
    return scrollable > kBoundsTolerance ? (e.viewMin.x - e.contentMin.x) / scrollable : 0;
}

float ScrollRect::verticalNormalizedPosition() const
{
    if (!content)
        return 0;
    Extents e = CurrentExtents();
    float scrollable = (e.contentMax.y - e.contentMin.y) - (e.viewMax.y - e.viewMin.y);
    return scrollable > kBoundsTolerance ? (e.viewMin.y - e.contentMin.y) / scrollable : 0;
}

void ScrollRect::SetHorizontalNormalizedPosition(float value)
{
    if (!HasContent("SetHorizontalNormalizedPosition"))
        return;
    if (!std::isfinite(value)) {
        Debug::Log("ScrollRect '" + gameObject().Path() + "': ignoring a horizontal position that is not a number");
        return;
    }
    Extents e = CurrentExtents();
    float scrollable = (e.contentMax.x - e.contentMin.x) - (e.viewMax.x - e.viewMin.x);
    if (scrollable <= kBoundsTolerance)
        return;
    // Inverts the getter: the content's left edge belongs value * scrollable before the
    // viewport's, and the position moves by the difference. The value is not clamped, so 1.5 puts
    // the content past its end.
    content->anchoredPosition.x += (e.viewMin.x - value * scrollable) - e.contentMin.x;
}

void ScrollRect::SetVerticalNormalizedPosition(float value)
{
    if (!HasContent("SetVerticalNormalizedPosition"))
        return;
    if (!std::isfinite(value)) {
        Debug::Log("ScrollRect '" + gameObject().Path() + "': ignoring a vertical position that is not a number");
        return;
    }
    Extents e = CurrentExtents();
    float scrollable = (e.contentMax.y - e.contentMin.y) - (e.viewMax.y - e.viewMin.y);
    if (scrollable <= kBoundsTolerance)
        return;
    content->anchoredPosition.y += (e.viewMin.y - value * scrollable) - e.contentMin.y;
}

// The samples go along with the velocity; otherwise the next average would bring the old speed
// back.
void ScrollRect::StopMovement()
{
    velocity = {};
    m_motion.samples.clear();
}

// Shifts the drag origin and the remembered position by the same amount as the content, so DragTo,
// the speed samples and ReportIfMoved all see no difference.
void ScrollRect::ShiftContent(Vector2 offset)
{
    if (!HasContent("ShiftContent") || !IsFinite(offset))
        return;
    content->anchoredPosition = content->anchoredPosition + offset;
    m_motion.contentStart = m_motion.contentStart + offset;
    m_motion.previousPosition = m_motion.previousPosition + offset;
}

void ScrollRect::Scroll(Vector2 wheelTicks)
{
    if (!HasContent("Scroll") || !IsFinite(wheelTicks))
        return;
    Vector2 d = wheelTicks;
    // Turning the wheel down or right both mean "further along".
    if (vertical && !horizontal) {
        // The sign flips because right is positive x but down is negative y: one tick right
        // becomes d.y = -1, the same as one tick down.
        if (std::fabs(d.x) > std::fabs(d.y))
            d.y = -d.x;
        d.x = 0;
    } else if (horizontal && !vertical) {
        if (std::fabs(d.y) > std::fabs(d.x))
            d.x = -d.y;
        d.y = 0;
    }
    Vector2 current = content->anchoredPosition;
    // Wheel up shows what lies above, so the content moves down.
    Vector2 pos = current - d * scrollSensitivity;
    // Only Clamped is corrected here. Elastic content may be wheeled past an edge, and the spring
    // in Coast returns it.
    if (movementType == MovementType::Clamped)
        pos = pos + CalculateOffset(pos - current);
    content->anchoredPosition = pos;
}

// StopMovement drops any leftover speed, so none is waiting when the tween ends and LateUpdate
// goes back to coasting.
void ScrollRect::FollowTween(TweenHandle tween)
{
    m_motion.following = std::move(tween);
    StopMovement();
}

void ScrollRect::OnBeginDrag(const PointerEventData& data)
{
    if (!HasContent("OnBeginDrag"))
        return;
    // The tween has to end before contentStart is read, or both it and the finger would go on
    // writing the position.
    m_motion.following.Kill();
    m_motion.following = {};
    m_motion.dragging = true;
    StopMovement();
    // Measured from the press, not from where the drag threshold was
    // crossed, so the content stays under the finger.
    m_motion.pointerStart = data.pressPosition;
    m_motion.contentStart = content->anchoredPosition;
    // Applies at once the distance travelled before the drag was recognised.
    DragTo(data.position);
}

void ScrollRect::OnDrag(const PointerEventData& data)
{
    if (!m_motion.dragging || !content)
        return;
    DragTo(data.position);
}

void ScrollRect::OnEndDrag(const PointerEventData& data)
{
    if (!m_motion.dragging)
        return;
    // Cleared before the content check, so a drag whose content was taken away still ends.
    m_motion.dragging = false;
    if (!content)
        return;
    DragTo(data.position);
    // The release frame counts only if the finger moved in it: lifting a
    // finger is not a pause.
    Vector2 moved = m_motion.hasPrevious ? content->anchoredPosition - m_motion.previousPosition : Vector2 {};
    if (moved.x != 0 || moved.y != 0)
        AddSample(Time::deltaTime(), moved);
    velocity = SampledVelocity();
}

// Works out the position afresh from the press each time instead of adding steps. The edge
// resistance is thus applied once to the whole pull and does not build up from event to event.
// Callers must have checked content.
void ScrollRect::DragTo(Vector2 pointer)
{
    Vector2 s = PixelsPerUnit();
    Vector2 current = content->anchoredPosition;
    Vector2 target = m_motion.contentStart
        + Vector2 {(pointer.x - m_motion.pointerStart.x) / s.x, (pointer.y - m_motion.pointerStart.y) / s.y};
    if (!horizontal)
        target.x = current.x;
    if (!vertical)
        target.y = current.y;
    if (movementType != MovementType::Unrestricted) {
        // Measured from the present rectangle, so anchoredPosition must stay unwritten until the
        // end.
        Vector2 offset = CalculateOffset(target - current);
        Extents e = CurrentExtents();
        for (int axis = 0; axis < 2; ++axis) {
            float o = At(offset, axis);
            if (o == 0)
                continue;
            float& t = At(target, axis);
            t += o; // onto the bound
            if (movementType == MovementType::Elastic) {
                float viewSize = At(e.viewMax, axis) - At(e.viewMin, axis);
                // Gives back part of the pull on the far side of the bound. If the target is 100
                // past the edge of a 400 unit viewport, o is -100: the target first goes onto the
                // bound, then about 48 units past it again.
                t -= std::copysign(Rubber(std::fabs(o), viewSize), o);
            }
        }
    }
    content->anchoredPosition = target;
}

// Advances released content by one frame. Each axis is on its own: one can spring back from an
// edge while the other still coasts.
void ScrollRect::Coast(float dt)
{
    // velocity is public and may hold anything; a NaN would pass from here into the position.
    if (!IsFinite(velocity)) {
        Debug::Log("ScrollRect '" + gameObject().Path() + "': velocity is not a number; stopping");
        velocity = {};
    }
    float rate = std::isfinite(decelerationRate) ? std::clamp(decelerationRate, 0.0f, 1.0f) : 0.0f;
    // The floor keeps SpringToward from dividing by zero when elasticity is 0 or negative.
    float smoothTime = std::isfinite(elasticity) ? std::max(elasticity, 0.001f) : 0.1f;
    Vector2 offset = CalculateOffset({});
    Vector2 pos = content->anchoredPosition;
    for (int axis = 0; axis < 2; ++axis) {
        float& v = At(velocity, axis);
        float& p = At(pos, axis);
        float o = At(offset, axis);
        if (!(axis == 0 ? horizontal : vertical)) {
            // A locked axis also loses any speed given to it from code.
            v = 0;
        } else if (movementType == MovementType::Elastic && o != 0) {
            // The spring comes before the inertia test, so content past an edge returns even with
            // inertia off.
            if (std::fabs(o) < kSpringRest) {
                p += o;
                v = 0;
            } else {
                // The spring's own speed dies out with the distance; cutting it
                // off early would leave the content crawling the last bit.
                p = SpringToward(p, p + o, v, smoothTime, dt);
            }
        } else if (inertia) {
            // Raising the rate to dt makes the slowdown independent of frame rate. At 0.135, a
            // speed of 1000 falls to about 968 after 0.016 s and to 135 after a full second,
            // however the second is divided.
            v *= std::pow(rate, dt);
            if (std::fabs(v) < kMinSpeed)
                v = 0;
            p += v * dt;
        } else {
            v = 0;
        }
    }
    if (movementType == MovementType::Clamped) {
        // anchoredPosition still holds the old place here, so the difference is this frame's whole
        // move. Speed is dropped only on the axis that met an edge, leaving the other to coast on.
        Vector2 back = CalculateOffset(pos - content->anchoredPosition);
        pos = pos + back;
        if (back.x != 0)
            velocity.x = 0;
        if (back.y != 0)
            velocity.y = 0;
    }
    content->anchoredPosition = pos;
}

void ScrollRect::AddSample(float seconds, Vector2 moved)
{
    m_motion.samples.push_back({seconds, moved});
    // The oldest sample sits at the front.
    if (m_motion.samples.size() > kMaxSamples)
        m_motion.samples.erase(m_motion.samples.begin());
}

// Walks back from the newest sample until the window is filled; the sample that crosses the limit
// counts in full. Frames of 0.04 s that each moved 8 units give three samples, 24 units in 0.12 s,
// or 200 units per second.
Vector2 ScrollRect::SampledVelocity() const
{
    float seconds = 0;
    Vector2 moved {};
    for (auto it = m_motion.samples.rbegin(); it != m_motion.samples.rend() && seconds < kVelocityWindow; ++it) {
        seconds += it->seconds;
        moved = moved + it->moved;
    }
    // Without samples, or when time stands still, the sum is zero and must not be divided by.
    return seconds > 0 ? moved / seconds : Vector2 {};
}

void ScrollRect::Update()
{
    // Tested first so that the raycast is made only when there is motion to stop.
    if (m_motion.dragging || (velocity.x == 0 && velocity.y == 0) || !Input::GetMouseButtonDown(0))
        return;
    EventSystem* events = EventSystem::Current();
    if (!events)
        return;
    auto hits = events->RaycastAll(Engine::Current().input().PointerPosition());
    if (hits.empty())
        return;
    // Only the frontmost hit counts, so a press on something that covers the view from outside its
    // hierarchy leaves it coasting.
    for (const GameObject* o = hits.front().gameObject; o; o = o->parent()) {
        if (o == &gameObject()) {
            StopMovement();
            return;
        }
    }
}

// Sampling has to come before ReportIfMoved, which overwrites the previous position that the
// movement is measured from.
void ScrollRect::LateUpdate()
{
    if (!HasContent("LateUpdate"))
        return;
    float dt = Time::deltaTime();
    if (m_motion.following.IsActive()) {
        velocity = {};
    } else {
        m_motion.following = {};
        if (m_motion.dragging) {
            Vector2 moved = m_motion.hasPrevious ? content->anchoredPosition - m_motion.previousPosition : Vector2 {};
            // A finger held still adds samples without movement, so a pause longer than the window
            // brings the speed to zero and the release throws nothing.
            AddSample(dt, moved);
            velocity = SampledVelocity();
        } else {
            Coast(dt);
        }
    }
    ReportIfMoved();
}

void ScrollRect::ReportIfMoved()
{
    Vector2 pos = content->anchoredPosition;
    Rect c = content->rect();
    Rect v = ViewRect().rect();
    Vector2 contentSize {c.width, c.height};
    Vector2 viewSize {v.width, v.height};
    Motion& m = m_motion;
    // The first frame, or one with a different content object, has nothing valid to compare with
    // and is only recorded. The old content pointer is compared but never dereferenced.
    bool known = m.hasPrevious && m.previousContent == content;
    bool changed = known
        && (pos != m.previousPosition || contentSize != m.previousContentSize || viewSize != m.previousViewSize);
    // Taken before the call, so a listener that moves the content is
    // reported on the next frame like any other move.
    m.hasPrevious = true;
    m.previousContent = content;
    m.previousPosition = pos;
    m.previousContentSize = contentSize;
    m.previousViewSize = viewSize;
    if (changed)
        onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::OnDisable()
{
    // Any OnDrag or OnEndDrag that still arrives for this drag is then ignored.
    m_motion.dragging = false;
    StopMovement();
}

// Logs once per component, naming the operation that first found content null; later failures are
// silent.
bool ScrollRect::HasContent(const char* operation) const
{
    if (content)
        return true;
    if (!m_warnedNoContent) {
        m_warnedNoContent = true;
        Debug::Log("ScrollRect '" + gameObject().Path() + "': " + operation
            + " without a content rectangle; set ScrollRect::content to the object it scrolls");
    }
    return false;
}

void ScrollRect::RemapReferences(const CloneMap& map)
{
    map.Remap(content);
    map.Remap(viewport);
}

void ScrollRect::Describe(DumpFields& out) const
{
    char buf[96];
    // Works without content too, since both axes then read 0.
    Vector2 n = normalizedPosition();
    std::snprintf(buf, sizeof buf, "[%.4g, %.4g]", static_cast<double>(n.x), static_cast<double>(n.y));
    out.Set("normalizedPosition", buf);
    std::snprintf(buf, sizeof buf, "[%.4g, %.4g]", static_cast<double>(velocity.x), static_cast<double>(velocity.y));
    out.Set("velocity", buf);
    out.Set("dragging", m_motion.dragging ? "true" : "false");
    out.bound = onValueChanged.Operations();
}
