/*
 * Runs the screen fades as routines that step a CanvasGroup's alpha once a frame, and works out
 * when pointer input may come free. Two counters in m_state carry that decision: holds, kept by
 * the InputHold objects, and fadesIn, kept by a guard inside each running fade-in. A fade-in that
 * ends checks for holds, and the last hold released checks for fade-ins, so the later of the two
 * frees input. A fade-out blocks input and leaves it blocked.
 */
#include "app/SetDisablePanel.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"

#include <utility>

namespace {
// Counts a running fade-in for as long as its frame holds this, so a fade
// stopped half-way is not counted for ever.
class Counted {
public:
    explicit Counted(int& count) : m_count(count) { ++m_count; }
    ~Counted() { --m_count; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

private:
    int& m_count;
};
}

SetDisablePanel::InputHold::InputHold(SetDisablePanel& fader) : m_fader(&fader), m_life(fader.Life())
{
    ++fader.m_state.holds;
}

// The hold moves without touching the count: the source is left with a null fader, so its
// destructor releases nothing.
SetDisablePanel::InputHold::InputHold(InputHold&& other) noexcept
    : m_fader(std::exchange(other.m_fader, nullptr))
    , m_life(std::move(other.m_life))
{
}

SetDisablePanel::InputHold& SetDisablePanel::InputHold::operator=(InputHold&& other) noexcept
{
    if (this != &other) {
        // The hold already owned is given back before the other is taken over. With two holds on
        // one fader, the assignment brings the count from 2 to 1.
        Release();
        m_fader = std::exchange(other.m_fader, nullptr);
        m_life = std::move(other.m_life);
    }
    return *this;
}

void SetDisablePanel::InputHold::Release()
{
    // Clearing the pointer first makes a second Release, such as the destructor's after an
    // explicit call, do nothing. The liveness check covers a fader destroyed before its hold.
    SetDisablePanel* fader = std::exchange(m_fader, nullptr);
    if (fader && m_life.IsAlive())
        fader->ReleaseHold();
    m_life = {};
}

void SetDisablePanel::Awake()
{
    // Written as a negated comparison so that NaN is caught along with zero and negative values;
    // both fades divide by Speed.
    if (!(Speed > 0)) {
        Debug::Log("The fader's Speed must be above 0; using 0.5 s");
        Speed = 0.5f;
    }
}

CanvasGroup* SetDisablePanel::Group() const
{
    auto* group = gameObject().GetComponent<CanvasGroup>();
    assert(group && "the fader needs a CanvasGroup on its object for opacity and input blocking");
    return group;
}

float SetDisablePanel::Opacity() const { return Group()->alpha; }

void SetDisablePanel::blocksRaycasts(bool State) { Group()->blocksRaycasts = State; }

bool SetDisablePanel::isBlockRaycast() const { return Group()->blocksRaycasts; }

RoutineHandle SetDisablePanel::FadeIN() { return StartRoutine(FadeInRoutine()); }

RoutineHandle SetDisablePanel::FadeOut(std::function<void()> CallBack)
{
    return StartRoutine(FadeOutRoutine(std::move(CallBack)));
}

SetDisablePanel::InputHold SetDisablePanel::HoldInput() { return InputHold(*this); }

// The last hold frees input, unless a fade-in is still under way: that
// frees it when the screen is clear.
void SetDisablePanel::ReleaseHold()
{
    if (m_state.holds > 0)
        --m_state.holds;
    if (m_state.holds == 0 && m_state.fadesIn == 0)
        blocksRaycasts(false);
}

Routine SetDisablePanel::FadeInRoutine()
{
    CanvasGroup* group = Group();
    {
        // The inner block ends the count before the closing wait. A hold released during that last
        // frame then finds no fade-in running and frees input itself.
        Counted running(m_state.fadesIn);
        group->alpha = 1;
        while (group->alpha > 0) {
            group->alpha -= Time::deltaTime() / Speed;
            co_await NextFrame();
        }
    }
    if (!IsInputHeld())
        group->blocksRaycasts = false;
    co_await NextFrame();
}

// The callback is taken by value so that it lives in the routine's frame across the waits.
Routine SetDisablePanel::FadeOutRoutine(std::function<void()> callBack)
{
    CanvasGroup* group = Group();
    group->blocksRaycasts = true;
    // Starts from the current opacity, unlike the fade-in, which first jumps to 1. From 0.5 with a
    // Speed of 0.5 it takes about 0.25 seconds; when already opaque, the callback runs without a
    // wait.
    while (group->alpha < 1) {
        group->alpha += Time::deltaTime() / Speed;
        co_await NextFrame();
    }
    if (callBack)
        callBack();
    co_await NextFrame();
}

void SetDisablePanel::RemapReferences(const CloneMap& map) { map.Remap(m_Image); }
