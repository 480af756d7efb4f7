/*
 * Drives a run loop's timers with a fake clock: time moves when a test advances it, and due timers
 * fire inside Pump, which returns how many it fired. AddTimer takes a delay, a period and a
 * callback, and the returned handle controls the timer, which goes away when the handle is
 * destroyed, overwritten or invalidated. Many cases change timers from within a callback, where
 * the loop is still working through its due timers. The last tests cover threads and the choice of
 * the current loop.
 */
#include "RunLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace qeb::os {
namespace {

class RunLoopTest : public ::testing::Test
{
protected:
    // Declared before the loop, which is built from it. Starting at 100 rather than 0 exposes a
    // delay mistaken for an absolute time.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(100.0);
    RunLoop loop{clock};
};

TEST_F(RunLoopTest, RepeatingTimerFiresOncePerPeriod)
{
    int ticks = 0;
    Timer timer = loop.AddTimer(0.1, 0.1, [&] { ++ticks; });
    ASSERT_TRUE(timer.IsValid());

    // The clock passes 0, 0.05, 0.10, 0.15, 0.20 and 0.30, so the due times 0.1, 0.2 and 0.3 each
    // give one tick.
    const struct { double advance; int ticksAfter; } steps[] = {
        {0.0, 0}, {0.05, 0}, {0.05, 1}, {0.05, 1}, {0.05, 2}, {0.1, 3},
    };
    for (const auto& step : steps) {
        clock->Advance(step.advance);
        loop.Pump();
        EXPECT_EQ(ticks, step.ticksAfter) << "at " << clock->Now();
    }
}

TEST_F(RunLoopTest, LatePumpFiresOnceAndSkipsMissedFires)
{
    int ticks = 0;
    Timer timer = loop.AddTimer(1.0, 1.0, [&] { ++ticks; });
    clock->Advance(5.5);
    EXPECT_EQ(loop.Pump(), 1u);
    EXPECT_EQ(ticks, 1);
    // The next fire stays on the original grid, at 6.0 and not 6.5, so half a second remains.
    EXPECT_DOUBLE_EQ(*loop.SecondsUntilNextTimer(), 0.5);
    clock->Advance(0.5);
    loop.Pump();
    EXPECT_EQ(ticks, 2);
}

TEST_F(RunLoopTest, EditorRateTimerKeepsItsPhase)
{
    // The editor's refresh: 1/30 s in single precision, first fire after one period.
    const double interval = static_cast<float>(1.0 / 30.0);
    int ticks = 0;
    Timer timer = loop.AddTimer(interval, interval, [&] { ++ticks; });
    // Each period is a hair over 10 steps. Counting the next period from the late fire would
    // stretch it to 11 steps and give 27 ticks.
    for (int i = 0; i < 300; ++i) {
        clock->Advance(1.0 / 300.0);
        loop.Pump();
    }
    EXPECT_EQ(ticks, 29); // 1 s is a hair short of 30 single-precision periods
}

TEST_F(RunLoopTest, OneShotTimerFiresOnceAndBecomesInvalid)
{
    int ticks = 0;
    // A period of 0 makes the timer fire a single time.
    Timer timer = loop.AddTimer(0.2, 0.0, [&] { ++ticks; });
    clock->Advance(1.0);
    loop.Pump();
    loop.Pump();
    clock->Advance(1.0);
    loop.Pump();
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(timer.IsValid());
    EXPECT_EQ(loop.TimerCount(), 0u);
}

TEST_F(RunLoopTest, TimerDestroyedInsideItsOwnTickNeverFiresAgain)
{
    int ticks = 0;
    auto owned = std::make_unique<Timer>();
    // The callback's captures must stay alive through the call that destroys it.
    auto witness = std::make_shared<int>(7);
    *owned = loop.AddTimer(0.1, 0.1, [&, witness] {
        ++ticks;
        owned.reset();
        EXPECT_EQ(*witness, 7);
    });
    // Leaves the callback's copy as the sole owner, so the check inside would notice captures
    // destroyed too early.
    witness.reset();
    for (int i = 0; i < 5; ++i) {
        clock->Advance(0.1);
        loop.Pump();
    }
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(loop.TimerCount(), 0u);
}

TEST_F(RunLoopTest, TimerInvalidatedInsideItsOwnTickNeverFiresAgain)
{
    int ticks = 0;
    // Declared first so that the callback can refer to the handle it is stored in.
    Timer timer;
    timer = loop.AddTimer(0.1, 0.1, [&] {
        ++ticks;
        timer.Invalidate();
    });
    for (int i = 0; i < 5; ++i) {
        clock->Advance(0.1);
        loop.Pump();
    }
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(timer.IsValid());
}

TEST_F(RunLoopTest, SeveralTimersFireEarliestFirst)
{
    // Added as a, b, c but due at 0.3, 0.1 and 0.2, so due time decides the order. The fourth
    // timer, due at 0.5, is not reached.
    std::vector<char> order;
    Timer a = loop.AddTimer(0.3, 1.0, [&] { order.push_back('a'); });
    Timer b = loop.AddTimer(0.1, 1.0, [&] { order.push_back('b'); });
    Timer c = loop.AddTimer(0.2, 1.0, [&] { order.push_back('c'); });
    Timer later = loop.AddTimer(0.5, 1.0, [&] { order.push_back('x'); });
    clock->Advance(0.3);
    EXPECT_EQ(loop.Pump(), 3u);
    EXPECT_EQ(order, (std::vector<char>{'b', 'c', 'a'}));
}

TEST_F(RunLoopTest, TimerRemovedByAnEarlierCallbackOfTheSamePumpDoesNotFire)
{
    int victimTicks = 0;
    Timer victim;
    Timer killer = loop.AddTimer(0.1, 1.0, [&] { victim.Invalidate(); });
    victim = loop.AddTimer(0.2, 1.0, [&] { ++victimTicks; });
    clock->Advance(0.5);
    // Both timers are due at 0.5, so the pump must check that the victim still exists before
    // firing it.
    EXPECT_EQ(loop.Pump(), 1u);
    EXPECT_EQ(victimTicks, 0);
    EXPECT_EQ(loop.TimerCount(), 1u);
}

TEST_F(RunLoopTest, TimerAddedInsideATickWaitsForTheNextPump)
{
    int innerTicks = 0;
    Timer inner;
    Timer outer = loop.AddTimer(0.1, 0.0, [&] {
        // Due at once, yet held back; otherwise a callback that keeps adding such timers could
        // stop a pump from ever returning.
        inner = loop.AddTimer(0.0, 0.0, [&] { ++innerTicks; });
    });
    clock->Advance(0.1);
    EXPECT_EQ(loop.Pump(), 1u);
    EXPECT_EQ(innerTicks, 0);
    EXPECT_EQ(loop.Pump(), 1u);
    EXPECT_EQ(innerTicks, 1);
}

TEST_F(RunLoopTest, NestedPumpInsideATickFiresNothingTwice)
{
    std::vector<char> order;
    Timer a = loop.AddTimer(0.1, 1.0, [&] {
        order.push_back('a');
        loop.Pump(); // as a modal loop inside a tick would
    });
    Timer b = loop.AddTimer(0.2, 1.0, [&] { order.push_back('b'); });
    clock->Advance(0.5);
    // The nested pump fires b, so the outer one counts just a.
    EXPECT_EQ(loop.Pump(), 1u);
    EXPECT_EQ(order, (std::vector<char>{'a', 'b'}));
}

TEST_F(RunLoopTest, HandleOutlivingItsLoopIsInvalid)
{
    Timer timer;
    {
        RunLoop shortLived(clock);
        timer = shortLived.AddTimer(0.1, 0.1, [] {});
        EXPECT_TRUE(timer.IsValid());
    }
    EXPECT_FALSE(timer.IsValid());
    // Must do nothing, as the loop behind the handle is gone.
    timer.Invalidate();
}

TEST_F(RunLoopTest, MovedHandleKeepsTheTimer)
{
    int ticks = 0;
    Timer first = loop.AddTimer(0.1, 0.1, [&] { ++ticks; });
    Timer second = std::move(first);
    // The emptied handle must let go, or its destruction would remove a timer now held by second.
    EXPECT_FALSE(first.IsValid());
    clock->Advance(0.1);
    loop.Pump();
    EXPECT_EQ(ticks, 1);
    second = Timer();
    EXPECT_EQ(loop.TimerCount(), 0u);
}

TEST_F(RunLoopTest, SecondsUntilNextTimer)
{
    EXPECT_FALSE(loop.SecondsUntilNextTimer().has_value());
    Timer a = loop.AddTimer(0.25, 1.0, [] {});
    Timer b = loop.AddTimer(0.75, 1.0, [] {});
    EXPECT_DOUBLE_EQ(*loop.SecondsUntilNextTimer(), 0.25);
    clock->Advance(1.0);
    // The first timer is 0.75 s overdue; the answer stops at zero instead of going negative.
    EXPECT_DOUBLE_EQ(*loop.SecondsUntilNextTimer(), 0.0);
}

TEST_F(RunLoopTest, OtherThreadsCannotScheduleOrPump)
{
    int ticks = 0;
    Timer own = loop.AddTimer(0.0, 1.0, [&] { ++ticks; });
    // Both results start at values the checks reject, so they must really be set by the thread.
    // The join makes them readable here.
    bool added = true;
    std::size_t pumped = 99;
    std::thread([&] {
        added = loop.AddTimer(0.0, 1.0, [] {}).IsValid();
        pumped = loop.Pump();
    }).join();
    EXPECT_FALSE(added);
    EXPECT_EQ(pumped, 0u);
    EXPECT_EQ(ticks, 0);
}

TEST(CurrentRunLoop, IsPerThreadAndFollowsMakeCurrent)
{
    RunLoop& initial = RunLoop::Current();
    EXPECT_EQ(&initial, &RunLoop::Current());
    RunLoop* otherThreads = nullptr;
    std::thread([&] { otherThreads = &RunLoop::Current(); }).join();
    // Only the address is compared; the pointer must not be followed once its thread has ended.
    EXPECT_NE(otherThreads, &initial);

    {
        RunLoop mine(std::make_shared<FakeClock>());
        mine.MakeCurrent();
        EXPECT_EQ(&RunLoop::Current(), &mine);
    }
    // The destroyed loop is no longer handed out.
    EXPECT_EQ(&RunLoop::Current(), &initial);
}

} // namespace
} // namespace qeb::os
