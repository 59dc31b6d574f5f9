/*
 * Checks the queue that decodes pictures on one background thread: the order of jobs, waiting,
 * cancelling, a throwing job and the queue's destruction. Submit returns a shared handle that is
 * polled with IsDone, emptied with Take or finished with Wait. Most tests fix the timing by
 * holding the thread inside a job: they wait until the job has been entered, so later jobs are
 * certain to be still pending, and then release it. A held job must be released, or the thread
 * stays blocked in it.
 */
#include "app/DecodeQueue.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A job that makes a 1 x 1 texture named `name`, noting the order it ran in.
PendingDecode::Job Named(std::string name, std::vector<std::string>* ran = nullptr, std::mutex* guard = nullptr)
{
    return [name, ran, guard] {
        if (ran) {
            // A caller that passes `ran` must pass `guard` too, and both must outlive the job,
            // which keeps only pointers to them.
            std::lock_guard lock(*guard);
            ran->push_back(name);
        }
        auto texture = std::make_unique<Texture>(1, 1);
        texture->name = name;
        return texture;
    };
}

// The one thread held in a job until the test lets it go.
struct Gate {
    // `opened` is initialised from this promise, so `open` has to be declared first.
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    std::promise<void> entered;

    PendingDecode::Job Job()
    {
        // The job keeps a pointer to the gate, so it must have finished before the gate is
        // destroyed. It can run only once per gate, since setting `entered` a second time would
        // throw.
        return [this] {
            entered.set_value();
            opened.wait();
            return std::unique_ptr<Texture>();
        };
    }
};

// Gives up after 5000 sleeps of 1 ms without failing the test, so callers check IsDone themselves
// where it matters.
void WaitDone(const PendingDecode& pending)
{
    for (int i = 0; i < 5000 && !pending.IsDone(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(DecodeQueueTest, JobsRunInTheirTurnOnTheQueuesThread)
{
    DecodeQueue queue;
    Gate gate;
    std::vector<std::string> ran;
    std::mutex guard;
    auto held = queue.Submit(gate.Job());
    // Once the thread is inside the held job, the three jobs below can only line up behind it; the
    // last one then overtakes `a` and `b`.
    gate.entered.get_future().wait();
    auto a = queue.Submit(Named("a", &ran, &guard));
    auto b = queue.Submit(Named("b", &ran, &guard));
    auto first = queue.Submit(Named("first", &ran, &guard), DecodeQueue::Turn::First);
    EXPECT_FALSE(a->IsDone());
    EXPECT_EQ(a->Take(), nullptr) << "nothing before it is done";
    gate.open.set_value();
    WaitDone(*b);
    ASSERT_TRUE(b->IsDone());
    WaitDone(*a);
    WaitDone(*first);
    // The queue's thread wrote the list under this lock, so it is read under it too.
    std::lock_guard lock(guard);
    EXPECT_EQ(ran, (std::vector<std::string> {"first", "a", "b"}));
    auto result = a->Take();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->name, "a");
    EXPECT_EQ(a->Take(), nullptr) << "a result is taken once";
}

TEST(DecodeQueueTest, WaitRunsAJobNotYetStartedOnTheCallingThread)
{
    DecodeQueue queue;
    Gate gate;
    auto held = queue.Submit(gate.Job());
    gate.entered.get_future().wait();
    std::thread::id ranOn;
    auto wanted = queue.Submit([&ranOn] {
        ranOn = std::this_thread::get_id();
        return std::make_unique<Texture>(2, 3);
    });
    // The gate opens only further down, so a Wait that left this job to the queue's thread would
    // hang here.
    std::unique_ptr<Texture> result = DecodeQueue::Wait(*wanted);
    EXPECT_EQ(ranOn, std::this_thread::get_id()) << "the frame loop does not wait behind the queue";
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Height(), 3);
    gate.open.set_value();
    // Once the thread reaches it, it is not run a second time.
    auto after = queue.Submit(Named("after"));
    WaitDone(*after);
    EXPECT_TRUE(after->IsDone());
}

TEST(DecodeQueueTest, WaitWaitsForAJobThatIsRunning)
{
    DecodeQueue queue;
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto running = queue.Submit([&entered, released] {
        entered.set_value();
        released.wait();
        return std::make_unique<Texture>(4, 4);
    });
    entered.get_future().wait();
    // Wait blocks the test's own thread, so another one has to release the job. The 20 ms make it
    // likely that Wait is called while the job is still running.
    std::thread opener([&release] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release.set_value();
    });
    std::unique_ptr<Texture> result = DecodeQueue::Wait(*running);
    opener.join();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Width(), 4);
}

TEST(DecodeQueueTest, ACancelledJobNeverRunsAndARunningOnesResultIsDropped)
{
    DecodeQueue queue;
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto running = queue.Submit([&entered, released] {
        entered.set_value();
        released.wait();
        return std::make_unique<Texture>(1, 1);
    });
    entered.get_future().wait();
    std::atomic<bool> ranCancelled {false};
    auto cancelled = queue.Submit([&ranCancelled] {
        ranCancelled = true;
        return std::make_unique<Texture>(1, 1);
    });
    cancelled->Cancel();
    running->Cancel();
    release.set_value();
    // Jobs of the same turn run in order, so once this one is done the thread has got past both
    // cancelled ones.
    auto last = queue.Submit(Named("last"));
    WaitDone(*last);
    ASSERT_TRUE(last->IsDone());
    EXPECT_FALSE(ranCancelled);
    // A cancelled job never counts as done, even after its function has returned, so IsDone cannot
    // tell when it ended.
    EXPECT_FALSE(running->IsDone());
    EXPECT_EQ(running->Take(), nullptr);
    EXPECT_EQ(DecodeQueue::Wait(*cancelled), nullptr);
}

TEST(DecodeQueueTest, AJobThatThrowsGivesNoPictureAndTheThreadGoesOn)
{
    Debug::SetEchoToStderr(false);
    // The log is shared by the whole process; clearing it makes the count of exactly one line
    // below meaningful.
    Debug::ClearLines();
    DecodeQueue queue;
    auto failing = queue.Submit([]() -> std::unique_ptr<Texture> { throw std::runtime_error("no memory left"); });
    auto next = queue.Submit(Named("next"));
    WaitDone(*next);
    // Unlike a cancelled job, a failed one is done and simply has no texture, so a caller polling
    // it stops.
    EXPECT_TRUE(failing->IsDone());
    EXPECT_EQ(failing->Take(), nullptr);
    EXPECT_TRUE(next->IsDone());
    ASSERT_EQ(Debug::Lines().size(), 1u);
    EXPECT_NE(Debug::Lines()[0].find("no memory left"), std::string::npos);
    Debug::SetEchoToStderr(true);
}

// Leaving the scene never waits for pictures nobody will see, and what is
// still pending outlives its queue.
TEST(DecodeQueueTest, DestroyingTheQueueDropsWhatHasNotStarted)
{
    std::shared_ptr<PendingDecode> left;
    std::atomic<bool> ranLeft {false};
    // Declared outside the queue's scope because the held job and the opener thread use it while
    // the queue is being destroyed.
    Gate gate;
    std::thread opener;
    {
        DecodeQueue queue;
        auto held = queue.Submit(gate.Job());
        gate.entered.get_future().wait();
        left = queue.Submit([&ranLeft] {
            ranLeft = true;
            return std::make_unique<Texture>(1, 1);
        });
        // The running job ends while the queue is going away.
        opener = std::thread([&gate] {
            // Gives the scope time to end first. If the held job were released too early, the
            // thread could start the next job before the queue began to close.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            gate.open.set_value();
        });
    }
    opener.join();
    EXPECT_FALSE(ranLeft);
    // The handle stays valid without its queue but will never be done, so nobody should wait for
    // IsDone on it.
    EXPECT_FALSE(left->IsDone());
    EXPECT_EQ(left->Take(), nullptr);
}

} // namespace
