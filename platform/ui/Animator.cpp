/*
 * Chooses a look from named flags and eases the object's scale and position towards it. SetBool
 * records a flag; if that changes the winning state, Retarget starts a transition that Update
 * advances and ApplyLook writes out. Neither scale nor position is written before Awake has stored
 * the resting scale, so flags set earlier take effect there at once.
 */
#include "platform/ui/Animator.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/tween/Ease.h"
#include "platform/ui/RectTransform.h"

#include <cmath>

void Animator::SetBool(std::string_view name, bool value)
{
    Parameter* parameter = nullptr;
    for (auto& p : m_parameters) {
        if (p.name == name)
            parameter = &p;
    }
    if (!parameter)
        parameter = &m_parameters.emplace_back(Parameter {std::string(name), false, 0});
    parameter->value = value;
    // Setting a flag that is already true makes it the newest again. Set A, then B, then A: the
    // numbers are 3 and 2, so A wins, and clearing A brings B back.
    if (value)
        parameter->setTrueAt = ++m_setCounter;
    Retarget();
}

bool Animator::GetBool(std::string_view name) const
{
    for (auto& p : m_parameters) {
        if (p.name == name)
            return p.value;
    }
    return false;
}

const Animator::State* Animator::ActiveState() const
{
    int index = ActiveIndex();
    return index >= 0 ? &states[static_cast<size_t>(index)] : nullptr;
}

int Animator::ActiveIndex() const
{
    // The newest parameter that is true and has a state; one without a
    // state (a parameter the look ignores) does not hide an older one.
    int best = -1;
    uint64_t newest = 0;
    for (size_t i = 0; i < states.size(); ++i) {
        for (auto& p : m_parameters) {
            // The strict comparison lets the first of two states that share a parameter win.
            // Stamps start at 1, so a flag that is true always beats the initial 0.
            if (p.value && p.name == states[i].parameter && p.setTrueAt > newest) {
                newest = p.setTrueAt;
                best = static_cast<int>(i);
            }
        }
    }
    return best;
}

Animator::Look Animator::TargetLook() const
{
    const State* state = ActiveState();
    if (!state)
        return {};
    return {state->scale, state->offset};
}

void Animator::Retarget()
{
    int index = ActiveIndex();
    if (index == m_targetIndex)
        return;
    m_targetIndex = index;
    // Starting from the look reached so far keeps an interrupted transition from snapping back.
    m_from = m_current;
    m_elapsed = 0;
    ShowObjects();
    if (m_woken && !isActiveAndEnabled())
        JumpToTarget();
}

void Animator::JumpToTarget()
{
    m_current = TargetLook();
    m_from = m_current;
    m_elapsed = transitionDuration;
    ApplyLook(m_current);
}

void Animator::ShowObjects() const
{
    // Hide first, then show, so a shared object follows the active state.
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].show && static_cast<int>(i) != m_targetIndex)
            states[i].show->SetActive(false);
    }
    if (const State* state = ActiveState(); state && state->show)
        state->show->SetActive(true);
}

void Animator::ApplyLook(Look look)
{
    if (!m_woken)
        return;
    Transform& t = transform();
    t.localScale = m_restScale * look.scale;
    // Only the change since the last write is added, so movement by other code is kept: going from
    // offset 4 to 10 adds 6 wherever the object now is. The scale above is overwritten instead.
    if (auto* rt = gameObject().transformAs<RectTransform>())
        rt->anchoredPosition = rt->anchoredPosition + (look.offset - m_applied.offset);
    m_applied = look;
}

void Animator::Awake()
{
    m_woken = true;
    m_restScale = transform().localScale;
    m_targetIndex = ActiveIndex();
    ShowObjects();
    JumpToTarget();
}

void Animator::OnEnable() { JumpToTarget(); }

void Animator::Update()
{
    if (m_elapsed >= transitionDuration)
        return;
    m_elapsed += Time::deltaTime();
    // Halfway through, at 0.075 of 0.15 seconds, OutQuad gives 0.75, so a scale going from 1 to
    // 1.2 is at 1.15.
    float t = transitionDuration > 0 ? EvaluateEase(Ease::OutQuad, m_elapsed / transitionDuration) : 1.0f;
    Look target = TargetLook();
    m_current.scale = Mathf::Lerp(m_from.scale, target.scale, t);
    m_current.offset = m_from.offset + (target.offset - m_from.offset) * t;
    ApplyLook(m_current);
}

void Animator::RemapReferences(const CloneMap& map)
{
    for (auto& s : states)
        map.Remap(s.show);
}

void Animator::Describe(DumpFields& out) const
{
    const State* state = ActiveState();
    out.Set("state", state ? "\"" + state->parameter + "\"" : std::string("null"));
}
