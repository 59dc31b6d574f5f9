#include "platform/core/Input.h"
#include "platform/web/PointerTracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A 100 x 200 frame shown on a canvas of 50 x 100 CSS pixels: one CSS pixel
// is two frame pixels, and frame y runs up from the bottom.
struct PointerTrackerTest : ::testing::Test {
    InputState input;
    PointerTracker pointers {input, 100, 200};

    static PointerTracker::Sample At(int id, double x, double y) { return {id, x, y, 50, 100}; }

    // What the game sees in the next frame.
    struct Frame {
        bool down, held, up;
        Vector2 position;
    };
    Frame Next()
    {
        input.BeginFrame();
        return {input.PointerWentDown(), input.PointerHeld(), input.PointerWentUp(), input.PointerPosition()};
    }
};

// The first finger is the pointer that paints; the second pinches beside it,
// and its release does not end the first finger's press; a third is ignored.
TEST_F(PointerTrackerTest, TheFirstTwoFingersAreThePrimaryAndSecondPointers)
{
    pointers.Down(At(1, 10, 20));
    pointers.Down(At(2, 40, 90));
    pointers.Down(At(4, 5, 5));         // a third finger, or a palm
    Frame press = Next();
    EXPECT_TRUE(press.down);
    EXPECT_FLOAT_EQ(press.position.x, 20);
    EXPECT_FLOAT_EQ(press.position.y, 160);
    const PointerState& second = input.Pointer(PointerId::Second);
    EXPECT_TRUE(second.wentDown);
    EXPECT_FLOAT_EQ(second.position.x, 80);
    EXPECT_FLOAT_EQ(second.position.y, 20);

    pointers.Move(At(1, 30, 50));
    pointers.Move(At(2, 45, 95));
    pointers.Up(At(2, 45, 95));
    Frame moved = Next();
    EXPECT_TRUE(moved.held);
    EXPECT_FALSE(moved.up) << "the second finger's release must not end the first finger's press";
    EXPECT_FLOAT_EQ(moved.position.x, 60);
    EXPECT_FLOAT_EQ(moved.position.y, 100);
    EXPECT_FLOAT_EQ(input.Pointer(PointerId::Second).position.x, 90) << "the second finger's own move";
    Next();
    EXPECT_FALSE(input.Pointer(PointerId::Second).held);

    pointers.Up(At(1, 30, 50));
    pointers.Up(At(4, 5, 5));
    EXPECT_TRUE(Next().up);
    EXPECT_FALSE(pointers.IsHeld());

    // Once the fingers are lifted, the next one down is the pointer.
    pointers.Down(At(3, 25, 50));
    Frame again = Next();
    EXPECT_TRUE(again.down);
    EXPECT_FLOAT_EQ(again.position.x, 50);
}

TEST_F(PointerTrackerTest, EveryWayAPressCanEndReleasesItWhereItWasLastSeen)
{
    struct Case {
        std::string name;
        void (*end)(PointerTracker&);
    };
    const std::vector<Case> cases = {
        {"cancel by the browser", [](PointerTracker& p) { p.Cancel(1); }},
        {"page hidden", [](PointerTracker& p) { p.ReleaseAll(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pointers.Down(At(1, 10, 10));
        pointers.Move(At(1, 20, 30));
        c.end(pointers);
        EXPECT_TRUE(Next().down);
        Frame release = Next();
        EXPECT_TRUE(release.up);
        EXPECT_FLOAT_EQ(release.position.x, 40);
        EXPECT_FLOAT_EQ(release.position.y, 140);
        EXPECT_FALSE(pointers.IsHeld());
    }
}

TEST_F(PointerTrackerTest, PressesOnTheBarsAreNotPressesAndHeldMovesStayOnTheEdge)
{
    pointers.Down(At(1, -3, 40));       // left of the canvas
    pointers.Down(At(2, 20, 101));      // below it
    EXPECT_FALSE(Next().down);
    EXPECT_FALSE(pointers.IsHeld());

    pointers.Down(At(3, 49, 1));
    Next();
    pointers.Move(At(3, 80, -20));
    Frame outside = Next();
    EXPECT_TRUE(outside.held);
    EXPECT_FLOAT_EQ(outside.position.x, 100);
    EXPECT_FLOAT_EQ(outside.position.y, 200);
}

TEST_F(PointerTrackerTest, ACanvasWithoutSizeGivesNoPress)
{
    pointers.Down({1, 10, 10, 0, 0});
    EXPECT_FALSE(Next().down);
    EXPECT_FALSE(pointers.IsHeld());
}

}
