/*
 * Connects a component to the engine through its owner; with no owner, SetEnabled changes the flag
 * and nothing else. The copy constructor carries over that flag alone, which leaves a clone
 * unowned, not yet awake and with a Liveness of its own.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

Component::Component(const Component& other) : m_enabled(other.m_enabled) {}

Component::~Component() { m_life.Kill(); }

Transform& Component::transform() const { return m_owner->transform(); }

void Component::SetEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    // Set before the engine is told, because AwakeAndEnable reads it.
    m_enabled = enabled;
    if (m_owner)
        m_owner->engine().NotifyComponentEnabled(*this, enabled);
}

bool Component::isActiveAndEnabled() const { return m_enabled && m_enableCalled && m_owner && m_owner->activeInHierarchy(); }

RoutineHandle Component::StartRoutine(Routine routine)
{
    assert(m_owner && "a routine needs a component that sits on an object");
    if (!m_owner->activeInHierarchy()) {
        // As in any engine of this kind, an inactive object cannot run routines.
        return {};
    }
    return m_owner->engine().routines().Start(std::move(routine), this);
}

void Component::StopAllRoutines()
{
    if (m_owner)
        m_owner->engine().routines().StopOwnedBy(this);
}
