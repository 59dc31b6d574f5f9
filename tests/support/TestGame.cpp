/*
 * Runs the game headless at a fixed size and turns taps given in window pixels, or by object name,
 * into pointer input followed by frames.
 */
#include "support/TestGame.h"

#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/ui/SceneDump.h"
#include "support/Tap.h"

#include <gtest/gtest.h>

namespace {
constexpr int kWidth = 540;
constexpr int kHeight = 960;
}

TestGame::TestGame(const std::string& dataDir, double wallClock)
    : HeadlessGame(Setup {
          .Width = kWidth,
          .Height = kHeight,
          .PrefsFile = dataDir + "/prefs.sqlite3",
          .NotificationsFile = dataDir + "/notifications.json",
          .WallClock = wallClock,
          .Online = true,
          .ContentDir = CONTENT_BUILD_DIR,
      })
{
}

void TestGame::Tap(float x, float y)
{
    ::Tap(engine().input(), Vector2 {x, static_cast<float>(kHeight) - y}, [this] { RunFrames(1); });
}

void TestGame::TapObject(const std::string& name)
{
    auto centre = FindTapTarget(name, kWidth, kHeight);
    ASSERT_TRUE(centre) << "no active object or control named " << name;
    // Tap flips y again, so the centre's own y reaches the input: 200 becomes 760, then 200. A
    // failed ASSERT_TRUE has already returned, so centre holds a value here.
    Tap(centre->x, static_cast<float>(kHeight) - centre->y);
}
