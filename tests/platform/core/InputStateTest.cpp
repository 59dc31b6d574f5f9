#include "platform/core/Input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What each pointer did in one frame, as "P+ 1,2" (went down at 1,2),
// "S~ 3,4" (held, now at 3,4), "Z- 5,6" (went up) for the primary, second
// and pan pointers, plus "wheel N at X,Y"; pointers not down are left out.
std::string FrameOf(const InputState& in)
{
    std::string out;
    const struct {
        PointerId id;
        char letter;
    } pointers[] = {{PointerId::Primary, 'P'}, {PointerId::Second, 'S'}, {PointerId::Pan, 'Z'}};
    for (auto [id, letter] : pointers) {
        const PointerState& p = in.Pointer(id);
        if (!p.wentDown && !p.held && !p.wentUp)
            continue;
        char phase = p.wentDown ? '+' : p.wentUp ? '-' : '~';
        out += (out.empty() ? "" : " ") + std::string {letter, phase} + " " + std::to_string(static_cast<int>(p.position.x)) + ","
            + std::to_string(static_cast<int>(p.position.y));
    }
    if (in.WheelNotches() != 0) {
        out += (out.empty() ? "" : " ") + std::string("wheel ") + std::to_string(static_cast<int>(in.WheelNotches())) + " at "
            + std::to_string(static_cast<int>(in.WheelPosition().x)) + "," + std::to_string(static_cast<int>(in.WheelPosition().y));
    }
    return out;
}

// `count` frames of what the pointers did.
std::vector<std::string> Frames(InputState& in, int count)
{
    std::vector<std::string> frames;
    for (int i = 0; i < count; ++i) {
        in.BeginFrame();
        frames.push_back(FrameOf(in));
    }
    return frames;
}

TEST(InputStateTest, FingersBecomeThePrimaryAndSecondPointersInTheOrderTheyTouch)
{
    InputState in;
    in.QueueFingerDown(7, {10, 10});
    in.QueueFingerDown(3, {50, 50});
    in.QueueFingerDown(9, {90, 90}); // a third finger: ignored
    in.QueueFingerMove(7, {11, 12});
    in.QueueFingerMove(3, {52, 54});
    in.QueueFingerMove(9, {99, 99});
    in.QueueFingerUp(7, {11, 12});
    // The first finger is gone: the next to touch is primary again, while
    // the second stays second.
    in.QueueFingerDown(9, {20, 20});
    in.QueueFingerUp(3, {52, 54});
    in.QueueFingerUp(9, {20, 20});
    std::vector<std::string> expected {
        "P+ 11,12 S+ 52,54", // the moves join the presses' frame
        "P- 11,12 S~ 52,54", // the release waits for the frame after the press
        "P+ 20,20 S- 52,54",
        "P- 20,20",
        "",
    };
    EXPECT_EQ(Frames(in, 5), expected);
}

// A touch screen also reports the first finger as the mouse; while a finger
// holds the primary pointer the mouse's copies of it must not move or
// release it.
TEST(InputStateTest, TheMouseCannotTakeAPointerAFingerHolds)
{
    InputState in;
    in.QueueFingerDown(1, {10, 10});
    in.QueueFingerMove(1, {15, 15});
    in.QueuePointerDown({10, 10});
    in.QueuePointerMove({400, 400});
    in.QueuePointerUp({400, 400});
    in.QueueFingerUp(1, {16, 16});
    std::vector<std::string> expected {"P+ 15,15", "P- 16,16", ""};
    EXPECT_EQ(Frames(in, 3), expected);

    // A press of a pointer already down, from any source, is dropped rather
    // than left waiting in the queue for ever.
    in.QueuePointerDown({1, 1});
    in.QueuePointerDown({2, 2});
    in.QueueFingerDown(5, {3, 3});
    in.QueuePointerUp({4, 4});
    in.QueueFingerUp(5, {6, 6});
    expected = {"P+ 1,1 S+ 3,3", "P- 4,4 S- 6,6", ""};
    EXPECT_EQ(Frames(in, 3), expected);
}

// Events apply in the order they came: when one pointer must wait for the
// next frame, the events of the others after it wait too.
TEST(InputStateTest, APointerThatWaitsHoldsBackTheEventsAfterIt)
{
    InputState in;
    in.QueuePointerDown({1, 1});
    in.QueuePointerUp({1, 1});
    in.QueuePointerDown({5, 5}, PointerId::Second);
    in.QueuePointerDown({9, 9}, PointerId::Pan);
    in.QueuePointerMove({8, 7}, PointerId::Pan);
    in.QueuePointerUp({8, 7}, PointerId::Pan);
    in.QueuePointerUp({5, 5}, PointerId::Second);
    std::vector<std::string> expected {"P+ 1,1", "P- 1,1 S+ 5,5 Z+ 8,7", "S- 5,5 Z- 8,7", ""};
    EXPECT_EQ(Frames(in, 4), expected);
    EXPECT_EQ(in.Pointer(PointerId::Pan).delta, (Vector2 {0, 0}));
}

// A fast stroke's last moves and its release can arrive in one frame; the
// release waits, so that frame still sees the pointer held where it moved.
TEST(InputStateTest, AReleaseRightAfterAMoveWaitsForTheNextFrame)
{
    InputState in;
    in.QueuePointerDown({1, 1});
    EXPECT_EQ(Frames(in, 1), std::vector<std::string> {"P+ 1,1"});
    in.QueuePointerMove({4, 1});
    in.QueuePointerMove({9, 2});
    in.QueuePointerUp({9, 2});
    std::vector<std::string> expected {"P~ 9,2", "P- 9,2", ""};
    EXPECT_EQ(Frames(in, 3), expected);
}

TEST(InputStateTest, WheelNotchesAddUpWithinAFrameAndLastOnlyThatFrame)
{
    InputState in;
    in.QueueWheel({100, 200}, 1);
    in.QueueWheel({110, 210}, 2);
    in.QueueWheel({120, 220}, 0); // nothing turned: no event
    std::vector<std::string> expected {"wheel 3 at 110,210", ""};
    EXPECT_EQ(Frames(in, 2), expected);

    in.QueuePointerDown({1, 1});
    in.QueuePointerUp({1, 1});
    in.QueueWheel({30, 40}, -1);
    expected = {"P+ 1,1", "P- 1,1 wheel -1 at 30,40", ""};
    EXPECT_EQ(Frames(in, 3), expected);
}

TEST(InputStateTest, EachPointerReportsItsOwnMovement)
{
    InputState in;
    in.QueueFingerDown(1, {10, 10});
    in.QueueFingerDown(2, {100, 10});
    in.BeginFrame();
    in.QueueFingerMove(1, {4, 10});
    in.QueueFingerMove(2, {110, 13});
    in.BeginFrame();
    EXPECT_EQ(in.Pointer(PointerId::Primary).delta, (Vector2 {-6, 0}));
    EXPECT_EQ(in.Pointer(PointerId::Second).delta, (Vector2 {10, 3}));
    in.BeginFrame();
    EXPECT_EQ(in.Pointer(PointerId::Second).delta, (Vector2 {0, 0}));
}

}
