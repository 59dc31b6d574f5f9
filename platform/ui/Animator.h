#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Named bool parameters and the looks they select. Each state names one
// parameter and a look: a scale (times the object's own scale at wake-up),
// an offset of its anchored position, and an object shown only while the
// state is the active one. The active state is the one whose parameter was
// set true most recently and is still true; callers that only ever set
// parameters true ("Normal" on every icon, then "Selected" on one) thus get
// the last one they set. With no active state the object rests: scale 1, no
// offset, every shown object hidden. Changes of look ease over
// `transitionDuration` seconds.
class Animator : public ComponentOf<Animator> {
public:
    const char* TypeName() const override { return "Animator"; }

    struct State {
        std::string parameter;
        float scale = 1;
        Vector2 offset {};
        GameObject* show = nullptr;
    };
    std::vector<State> states;
    float transitionDuration = 0.15f;

    void SetBool(std::string_view name, bool value);
    // False for a parameter never set.
    [[nodiscard]] bool GetBool(std::string_view name) const;
    // The state now shown (or eased towards); null when resting.
    [[nodiscard]] const State* ActiveState() const;

    void RemapReferences(const CloneMap& map) override;
    void Describe(DumpFields& out) const override;

protected:
    void Awake() override;
    // An object shown again takes its look at once rather than easing from
    // whatever it showed when it was hidden.
    void OnEnable() override;
    void Update() override;

private:
    struct Parameter {
        std::string name;
        bool value = false;
        uint64_t setTrueAt = 0; // order of the last SetBool(name, true)
    };
    struct Look {
        float scale = 1;
        Vector2 offset {};
    };

    int ActiveIndex() const;
    Look TargetLook() const;
    void Retarget();
    void JumpToTarget();
    void ApplyLook(Look look);
    void ShowObjects() const;

    std::vector<Parameter> m_parameters;
    uint64_t m_setCounter = 0;
    int m_targetIndex = -1; // into `states`, -1 when resting
    bool m_woken = false;
    Vector3 m_restScale = Vector3::One();
    Look m_from;
    Look m_current;
    Look m_applied; // what the transform holds now
    float m_elapsed = 0;
};
