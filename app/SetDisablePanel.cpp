#include "app/SetDisablePanel.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"

void SetDisablePanel::Awake()
{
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

void SetDisablePanel::FadeIN() { StartRoutine(FadeInRoutine()); }

void SetDisablePanel::FadeOut(std::function<void()> CallBack) { StartRoutine(FadeOutRoutine(std::move(CallBack))); }

Routine SetDisablePanel::FadeInRoutine()
{
    CanvasGroup* group = Group();
    group->alpha = 1;
    while (group->alpha > 0) {
        group->alpha -= Time::deltaTime() / Speed;
        co_await NextFrame();
    }
    group->blocksRaycasts = false;
    co_await NextFrame();
}

Routine SetDisablePanel::FadeOutRoutine(std::function<void()> callBack)
{
    CanvasGroup* group = Group();
    group->blocksRaycasts = true;
    while (group->alpha < 1) {
        group->alpha += Time::deltaTime() / Speed;
        co_await NextFrame();
    }
    if (callBack)
        callBack();
    co_await NextFrame();
}

void SetDisablePanel::RemapReferences(const CloneMap& map) { map.Remap(m_Image); }
