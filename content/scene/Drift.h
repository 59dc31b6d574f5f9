#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

// Decoration: sways a UI object gently around where it was placed.
class Drift : public ComponentOf<Drift> {
public:
    const char* TypeName() const override { return "Drift"; }
    Vector2 amplitude {24, 8};
    float period = 9; // seconds per sway
    float phase = 0;

protected:
    void Start() override;
    void Update() override;

private:
    Vector2 m_origin {};
};
