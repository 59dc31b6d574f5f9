#pragma once

#include "platform/core/Component.h"

// A small badge for the grown-up: shown on every screen while the
// preference store cannot write (a full disk, a read-only folder, another
// program's lock), so that nobody is surprised when a colouring made now is
// only kept in the recovery file. It blocks nothing and needs no tap.
class SavingPausedSign : public ComponentOf<SavingPausedSign> {
public:
    const char* TypeName() const override { return "SavingPausedSign"; }
    GameObject* Badge = nullptr;

    void RemapReferences(const CloneMap& map) override;

protected:
    void Update() override;
};
