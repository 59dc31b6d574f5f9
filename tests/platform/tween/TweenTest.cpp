/*
 * Drives TweenManager by hand, one Update call at a time, and watches tweens through their
 * handles, the values they write and their callbacks. The fixture supplies a manager, a live
 * target and one float whose setter also records each write, so tests can tell an unchanged value
 * from a setter that was not called. Time moves only when a test calls Update, which makes the
 * exact completing update predictable. Tests cover timing, easing, killing, dead targets, shakes,
 * changes made from inside callbacks, and bad arguments.
 */
#include "platform/tween/Tween.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr float Frame = 1.0f / 60.0f;

// One tweened float on a live target, with a record of what the setter saw.
class TweenTest : public ::testing::Test {
protected:
    // The address of value identifies the target, which is what KillTweensOf matches on. The
    // getter reads the member when called, so a change a test makes before the tween starts is
    // picked up as the start value.
    TweenHandle TweenValue(float endValue, float duration)
    {
        return manager.To(
            alive, &value, [this] { return value; },
            [this](const float& v) {
                value = v;
                written.push_back(v);
            },
            endValue, duration);
    }

    // Updates until the handle is done; returns on which update it happened.
    int UpdatesUntilDone(const TweenHandle& handle, float deltaTime = Frame, int limit = 1000)
    {
        for (int i = 1; i <= limit; ++i) {
            manager.Update(deltaTime);
            if (handle.IsDone())
                return i;
        }
        return -1;
    }

    TweenManager manager;
    Liveness alive = Liveness::Make();
    float value = 0.0f;
    std::vector<float> written;
};

// completingUpdate counts from 1, so 18 means that 17 updates leave the tween active and the 18th
// finishes it.
struct TimingCase {
    const char* name;
    float duration;
    float delay;
    int completingUpdate;
    float step = Frame;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TimingCase. It makes failure messages show the case name.
void PrintTo(const TimingCase& c, std::ostream* out) { *out << c.name; }

class TweenTimingTest : public TweenTest, public ::testing::WithParamInterface<TimingCase> {};

}

TEST_P(TweenTimingTest, CompletesOnTheExactFrameWithTheExactEndValue)
{
    const TimingCase& c = GetParam();
    int callbacks = 0;
    TweenHandle handle = TweenValue(7.5f, c.duration).SetDelay(c.delay).OnComplete([&] {
        ++callbacks;
        EXPECT_EQ(value, 7.5f) << "the setter gets the end value before the callback runs";
    });

    // Runs all updates but the last one. For ZeroDuration the expected update is 1, so the loop
    // body is skipped and the single call below must finish the tween.
    for (int i = 1; i < c.completingUpdate; ++i) {
        manager.Update(c.step);
        ASSERT_TRUE(handle.IsActive()) << "finished early, on update " << i;
    }
    manager.Update(c.step);
    EXPECT_TRUE(handle.IsComplete());
    EXPECT_TRUE(handle.IsDone());
    EXPECT_FALSE(handle.IsActive());
    EXPECT_EQ(value, 7.5f);
    EXPECT_EQ(callbacks, 1);

    // Half a second of further updates shows that a finished tween neither runs its callback again
    // nor writes another value.
    for (int i = 0; i < 30; ++i)
        manager.Update(Frame);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(written.back(), 7.5f);
}

// At 60 updates a second, 0.3 s takes 18, and a delay simply adds its share: (0.5 + 0.3) * 60 = 48
// and (0.1 + 1.0) * 60 = 66. The names become part of the test names, so they must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(FixedStep, TweenTimingTest,
                         ::testing::Values(TimingCase {"ThreeTenths", 0.3f, 0.0f, 18}, TimingCase {"OneSecond", 1.0f, 0.0f, 60},
                                           TimingCase {"HalfSecondDelayThenThreeTenths", 0.3f, 0.5f, 48},
                                           TimingCase {"TenthDelayThenOneSecond", 1.0f, 0.1f, 66},
                                           TimingCase {"ZeroDuration", 0.0f, 0.0f, 1},
                                           // Three float steps of 0.1 add up to a hair under 0.3.
                                           TimingCase {"ThreeTenthsInTenthSteps", 0.3f, 0.0f, 3, 0.1f}),
                         [](const ::testing::TestParamInfo<TimingCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEndsAndLeftoverTimeCounts)
{
    TweenHandle handle = TweenValue(10.0f, 1.0f).SetDelay(0.5f).SetEase(Ease::Linear);
    manager.Update(0.3f);
    EXPECT_TRUE(written.empty()) << "the target is untouched during the delay";

    // Changed during the delay on purpose. A start value read at creation would be 0 and give 0 +
    // 10 * 0.1 = 1 below, not 4.6.
    value = 4.0f;
    manager.Update(0.3f);
    ASSERT_EQ(written.size(), 1u);
    // The two updates add up to 0.6 s, of which the delay takes 0.5. The remaining 0.1 s already
    // counts towards the tween, so it is a tenth of the way from 4 to 10.
    EXPECT_NEAR(value, 4.0f + 6.0f * 0.1f, 1e-5f);

    manager.Update(0.5f);
    EXPECT_NEAR(value, 4.0f + 6.0f * 0.6f, 1e-5f);
    EXPECT_TRUE(handle.IsActive());
}

TEST_F(TweenTest, EaseShapesTheValueAndDefaultsToOutQuad)
{
    TweenHandle eased = TweenValue(10.0f, 1.0f);
    float linearValue = 0.0f;
    manager.To(alive, &linearValue, [&] { return linearValue; }, [&](const float& v) { linearValue = v; }, 10.0f, 1.0f)
        .SetEase(Ease::Linear);

    manager.Update(0.5f);
    // Halfway through, OutQuad gives 0.75, so the tween without an explicit ease is at 7.5 while
    // the linear one is at 5.
    EXPECT_NEAR(value, 7.5f, 1e-5f);
    EXPECT_NEAR(linearValue, 5.0f, 1e-5f);
    EXPECT_TRUE(eased.IsActive());
}

TEST_F(TweenTest, KillStopsWithoutCallbackAndKillCompleteJumpsToTheEnd)
{
    int stoppedCallbacks = 0;
    TweenHandle stopped = TweenValue(10.0f, 1.0f).OnComplete([&] { ++stoppedCallbacks; });
    manager.Update(0.25f);
    float whenKilled = value;
    size_t writesWhenKilled = written.size();
    stopped.Kill();
    manager.Update(0.25f);
    EXPECT_TRUE(stopped.IsDone());
    EXPECT_FALSE(stopped.IsComplete());
    EXPECT_FALSE(stopped.IsActive());
    EXPECT_EQ(value, whenKilled);
    EXPECT_EQ(written.size(), writesWhenKilled);
    EXPECT_EQ(stoppedCallbacks, 0);

    int finishedCallbacks = 0;
    // Still in its delay when it is killed, so completing it has to write the end value and run
    // the callback for a tween that has not yet started.
    TweenHandle finished = TweenValue(-3.0f, 1.0f).SetDelay(2.0f).OnComplete([&] { ++finishedCallbacks; });
    manager.Update(0.25f);
    finished.Kill(true);
    EXPECT_EQ(value, -3.0f);
    EXPECT_TRUE(finished.IsComplete());
    EXPECT_EQ(finishedCallbacks, 1);

    // Further kills of either kind must change nothing: the handle stays complete and the callback
    // count stays at 1.
    finished.Kill(true);
    finished.Kill();
    manager.Update(5.0f);
    EXPECT_TRUE(finished.IsComplete());
    EXPECT_EQ(finishedCallbacks, 1);
    EXPECT_EQ(value, -3.0f);
}

TEST_F(TweenTest, EmptyHandleIsDoneButNotComplete)
{
    TweenHandle empty;
    EXPECT_TRUE(empty.IsDone());
    EXPECT_FALSE(empty.IsComplete());
    EXPECT_FALSE(empty.IsActive());
    // Each setter on an empty handle must return something that can be chained, and must drop its
    // argument.
    empty.SetEase(Ease::OutBack).SetDelay(1.0f).OnComplete([] { FAIL() << "an empty handle has no callback to run"; });
    empty.Kill(true);
}

TEST_F(TweenTest, DeadTargetIsDroppedWithoutTouchingTheSetter)
{
    int callbacks = 0;
    TweenHandle running = TweenValue(10.0f, 1.0f).OnComplete([&] { ++callbacks; });
    manager.Update(Frame);
    ASSERT_EQ(written.size(), 1u);

    // The tween watches this liveness flag. Once it is dead, the next update discards the tween
    // before calling its setter, so the write count stays at 1.
    alive.Kill();
    manager.Update(Frame);
    EXPECT_TRUE(running.IsDone());
    EXPECT_FALSE(running.IsComplete());
    EXPECT_EQ(written.size(), 1u);

    // Created when the target is already dead. Even Kill(true) must then end it without writing
    // the end value or running the callback.
    TweenHandle neverStarted = TweenValue(5.0f, 0.1f).OnComplete([&] { ++callbacks; });
    neverStarted.Kill(true);
    EXPECT_TRUE(neverStarted.IsDone());
    EXPECT_FALSE(neverStarted.IsComplete());
    EXPECT_EQ(written.size(), 1u);
    EXPECT_EQ(callbacks, 0);
}

TEST_F(TweenTest, KillTweensOfStopsOnlyThatTargetAndRunsNoCallbacks)
{
    float other = 0.0f;
    int callbacks = 0;
    TweenHandle mine = TweenValue(10.0f, 1.0f).OnComplete([&] { ++callbacks; });
    TweenHandle mineToo = TweenValue(20.0f, 2.0f).OnComplete([&] { ++callbacks; });
    // Shares the liveness flag with the other two but has a different address, which shows that
    // the address alone selects what is killed.
    TweenHandle theirs = manager.To(alive, &other, [&] { return other; }, [&](const float& v) { other = v; }, 1.0f, 0.5f)
                             .OnComplete([&] { ++callbacks; });
    manager.Update(Frame);

    manager.KillTweensOf(&value);
    EXPECT_TRUE(mine.IsDone());
    EXPECT_TRUE(mineToo.IsDone());
    EXPECT_TRUE(theirs.IsActive());

    // 0.5 s is 30 updates and one has already run, which leaves 29. The single callback counted
    // below is the one from this tween.
    EXPECT_EQ(UpdatesUntilDone(theirs), 29);
    EXPECT_EQ(other, 1.0f);
    EXPECT_EQ(callbacks, 1);
}

TEST_F(TweenTest, OtherValueTypesReachTheirEndsExactly)
{
    Vector2 position {1, 2};
    Vector3 scale {1, 1, 1};
    Color tint = Color::White();
    TweenHandle move = manager.To(alive, &position, [&] { return position; }, [&](const Vector2& v) { position = v; },
                                  Vector2 {-4, 8}, 0.5f)
                           .SetEase(Ease::Linear);
    manager.To(alive, &scale, [&] { return scale; }, [&](const Vector3& v) { scale = v; }, Vector3 {2, 3, 4}, 0.5f)
        .SetEase(Ease::OutBack);
    manager.To(alive, &tint, [&] { return tint; }, [&](const Color& v) { tint = v; }, Color::Clear(), 0.5f)
        .SetEase(Ease::Flash);

    manager.Update(0.25f);
    // Half of the linear way: 1 + (-5) * 0.5 = -1.5 and 2 + 6 * 0.5 = 5.
    EXPECT_NEAR(position.x, -1.5f, 1e-5f);
    EXPECT_NEAR(position.y, 5.0f, 1e-5f);

    // The remaining 0.25 s takes five steps of 0.05. All three tweens last 0.5 s, so waiting for
    // one finishes the others too, and their ends must be exact although OutBack overshoots and
    // Flash dips on the way.
    EXPECT_EQ(UpdatesUntilDone(move, 0.05f), 5);
    EXPECT_EQ(position, (Vector2 {-4, 8}));
    EXPECT_EQ(scale, (Vector3 {2, 3, 4}));
    EXPECT_EQ(tint, Color::Clear());
}

TEST_F(TweenTest, ShakeEndsExactlyAtItsStartAndRepeatsWithTheSameSeed)
{
    const Vector3 start {100, 50, 0};
    const Vector3 strength {10, 4, 0};
    auto runShake = [&](uint64_t seed) {
        // Shake takes no generator argument, so the global one is seeded before each run to make
        // the path repeatable. Each run also starts from the same position, so the recorded lists
        // can be compared directly.
        Random::Global().Seed(seed);
        Vector3 position = start;
        std::vector<Vector3> seen;
        TweenHandle shake = manager.Shake(
            alive, &position, [&] { return position; },
            [&](const Vector3& v) {
                position = v;
                seen.push_back(v);
            },
            0.5f, strength, 10, 90, true);
        // 0.5 s at 60 updates a second is 30, with one write in each. Waiting for the end also
        // keeps position and seen in scope for as long as the setter uses them.
        EXPECT_EQ(UpdatesUntilDone(shake), 30);
        EXPECT_TRUE(shake.IsComplete());
        EXPECT_EQ(position, start);
        return seen;
    };

    std::vector<Vector3> first = runShake(21);
    ASSERT_EQ(first.size(), 30u);
    EXPECT_EQ(first.back(), start);
    bool moved = false;
    for (const Vector3& p : first) {
        // The tolerance allows for rounding when a small offset is added to a coordinate near 100.
        // The z strength is 0, so z must match exactly.
        EXPECT_LE(std::fabs(p.x - start.x), strength.x + 1e-3f);
        EXPECT_LE(std::fabs(p.y - start.y), strength.y + 1e-3f);
        EXPECT_EQ(p.z, start.z);
        moved |= Vector3::Distance(p, start) > 2.0f;
    }
    EXPECT_TRUE(moved);

    EXPECT_EQ(runShake(21), first);
    EXPECT_NE(runShake(22), first);
}

TEST_F(TweenTest, CallbacksMayCreateAndKillTweensDuringUpdate)
{
    // A chain that stores each new tween in the handle that is completing.
    TweenHandle chain;
    int links = 0;
    // Each link lasts one update. The first completion starts a tween to 10, the second one to 20,
    // and the third raises links to 3 and starts nothing. The callback assigns to chain while the
    // tween that chain referred to is still completing, so the manager must not depend on that
    // handle.
    std::function<void()> next = [&] {
        if (++links < 3)
            chain = TweenValue(static_cast<float>(links * 10), Frame).OnComplete(next);
    };
    chain = TweenValue(0.0f, Frame).OnComplete(next);

    manager.Update(Frame);
    EXPECT_EQ(links, 1);
    EXPECT_EQ(value, 0.0f) << "a tween created in a callback waits for the next update";
    manager.Update(Frame);
    EXPECT_EQ(links, 2);
    EXPECT_EQ(value, 10.0f);
    manager.Update(Frame);
    EXPECT_EQ(links, 3);
    EXPECT_EQ(value, 20.0f);
    EXPECT_TRUE(chain.IsComplete());

    // A setter killing its own tween, and one killing a tween not yet ticked.
    float a = 0.0f;
    float b = 0.0f;
    int bWrites = 0;
    // Both handles are declared ahead of the setter that captures them by reference, and both are
    // assigned before the first Update can call it.
    TweenHandle selfKilling;
    TweenHandle victim;
    selfKilling = manager.To(
        alive, &a, [&] { return a; },
        [&](const float& v) {
            a = v;
            // Killed from inside its own write, the tween must end as done but not complete.
            // Completing victim in the same call also runs a second setter while the update is
            // still going on.
            selfKilling.Kill();
            victim.Kill(true);
        },
        1.0f, 1.0f);
    victim = manager.To(
        alive, &b, [&] { return b; },
        [&](const float& v) {
            b = v;
            ++bWrites;
        },
        5.0f, 1.0f);
    int selfCallbacks = 0;
    selfKilling.OnComplete([&] { ++selfCallbacks; });

    manager.Update(Frame);
    EXPECT_TRUE(selfKilling.IsDone());
    EXPECT_FALSE(selfKilling.IsComplete());
    EXPECT_EQ(selfCallbacks, 0);
    EXPECT_TRUE(victim.IsComplete());
    EXPECT_EQ(b, 5.0f);
    EXPECT_EQ(bWrites, 1) << "a tween finished earlier in the update is not ticked again";

    float before = a;
    manager.Update(Frame);
    EXPECT_EQ(a, before);
    // Every tween made in this test has finished or been killed by now, and the manager must have
    // let go of all of them.
    EXPECT_EQ(manager.Count(), 0u);
}

TEST_F(TweenTest, BadArgumentsLogAndFallBackSafely)
{
    Debug::SetEchoToStderr(false);
    Debug::ClearLines();
    TweenHandle noSetter = manager.To<float>(alive, &value, [this] { return value; }, nullptr, 1.0f, 1.0f);
    EXPECT_TRUE(noSetter.IsDone());
    EXPECT_FALSE(noSetter.IsComplete());
    EXPECT_EQ(Debug::Lines().size(), 1u);

    // The negative duration and the NaN delay both act as zero, so the first update finishes the
    // tween on its exact end value.
    TweenHandle negative = TweenValue(3.0f, -2.0f).SetDelay(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(UpdatesUntilDone(negative), 1);
    EXPECT_EQ(value, 3.0f);

    TweenHandle normal = TweenValue(9.0f, 0.5f);
    // An infinite or negative step must be ignored as a whole. If infinity counted as elapsed
    // time, the tween would jump to 9 and be done.
    manager.Update(std::numeric_limits<float>::infinity());
    manager.Update(-1.0f);
    EXPECT_TRUE(normal.IsActive());
    EXPECT_EQ(value, 3.0f);
    // One line for the missing setter, one each for the bad duration and delay, and one for each
    // bad step make at least 5.
    EXPECT_GE(Debug::Lines().size(), 5u);
    Debug::SetEchoToStderr(true);
}
