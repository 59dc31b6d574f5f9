#pragma once

#include "platform/core/Component.h"

// Shrinks its object evenly, never grows it, so that its rectangle fits the
// canvas with `margin` units to spare on every side: a panel laid out for a
// 9:16 phone still fits a narrower one or a short wide window. The object is
// scaled about its pivot; taps follow the scale.
class FitToCanvas : public ComponentOf<FitToCanvas> {
public:
    const char* TypeName() const override { return "FitToCanvas"; }
    float margin = 20; // canvas units

protected:
    void OnEnable() override { Fit(); }
    void Update() override { Fit(); }

private:
    void Fit();
};
