#pragma once

#include "support/HeadlessGame.h"

#include <string>

// The real game scene, headless on a fixed 1/60 step at 540 x 960, with its
// settings and reminders in `dataDir` (so a second TestGame on the same
// folder is the next launch) and doubles for the other services. The wall
// clock starts at `wallClock` seconds since the epoch and follows the game
// time.
class TestGame : public HeadlessGame {
public:
    explicit TestGame(const std::string& dataDir, double wallClock = 1'800'000'000.0);

    // Press and release at a window pixel (origin top-left), one frame each.
    void Tap(float x, float y);
    // Taps the centre of the named active object; fails the test if absent.
    void TapObject(const std::string& name);
    GameObject* Find(const std::string& name) { return engine().Find(name); }
};
