/*
 * Checks the run loop's timers mostly against a fake clock, so that ticks can be counted exactly
 * without waiting. A timer is created with a counter as its context, added to the current thread's
 * loop, and fired either by advancing the clock and pumping due timers by hand or by letting the
 * loop run for a span. The callback reports back only through that counter. Timers are invalidated
 * and released before a test ends, because tests on one thread share its loop. The last test uses
 * the system clock, since it needs a loop that is really running when another thread stops it.
 */
#include "corefoundation/CFRunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Shared by the callback and the test body, which may be on different threads, hence the atomics.
struct TickCounter {
  std::atomic<int> ticks{0};
  std::atomic<int> wrongThread{0};
  // Defaults to the constructing thread; a test that pumps from a worker must reassign it before
  // the timer can fire.
  std::thread::id owner = std::this_thread::get_id();
};

void countTick(CFRunLoopTimerRef, void* info) {
  auto* c = static_cast<TickCounter*>(info);
  if (std::this_thread::get_id() != c->owner) c->wrongThread++;
  c->ticks++;
}

// Installs a fake clock for one test and puts the system clock back afterwards.
class RunLoopTest : public ::testing::Test {
protected:
  void SetUp() override { CFRunLoopSetClock(&clock); }
  void TearDown() override { CFRunLoopSetClock(nullptr); }

  // Shaped like the widget library's millisecond timer: period computed in single precision.
  static CFRunLoopTimerRef makeTimer(int ms, TickCounter* counter) {
    // In float, 25 * 0.001f lands slightly above 0.025, so a clock moved in steps of 0.025 can
    // stop a hair short of the fire date. Expecting exactly 40 ticks means such a step must still
    // fire.
    const CFTimeInterval period = static_cast<float>(ms) * 0.001f;
    CFRunLoopTimerContext ctx{0, counter, nullptr, nullptr, nullptr};
    return CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + period, period, 0, 0,
                                countTick, &ctx);
  }

  // Outlives TearDown, so the installed pointer stays valid until the system clock is back.
  FakeRunLoopClock clock;
};

TEST_F(RunLoopTest, TwentyFiveMsTimerTicksFortyTimesInOneSecond) {
  TickCounter counter;
  CFRunLoopTimerRef t = makeTimer(25, &counter);
  CFRunLoopAddTimer(CFRunLoopGetCurrent(), t, kCFRunLoopCommonModes);
  for (int i = 0; i < 40; ++i) {
    clock.advance(0.025);
    CFRunLoopFireDueTimers(CFRunLoopGetCurrent());
  }
  EXPECT_EQ(counter.ticks, 40);

  // The same second run by the loop itself, which steps the fake clock from fire to fire.
  counter.ticks = 0;
  // The repeating timer is still in the loop, so the run ends by its time limit, not for want of
  // timers.
  EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0, false), kCFRunLoopRunTimedOut);
  EXPECT_EQ(counter.ticks, 40);

  CFRunLoopRemoveTimer(CFRunLoopGetCurrent(), t, kCFRunLoopCommonModes);
  CFRunLoopTimerInvalidate(t);
  CFRelease(t);
  EXPECT_EQ(CFRunLoopTimerCount(CFRunLoopGetCurrent()), 0);
}

TEST_F(RunLoopTest, MissedPeriodsFireOnceAndKeepTheGrid) {
  TickCounter counter;
  CFRunLoopTimerRef t = makeTimer(100, &counter);
  const CFAbsoluteTime first = CFRunLoopTimerGetNextFireDate(t);
  CFRunLoopAddTimer(CFRunLoopGetCurrent(), t, kCFRunLoopCommonModes);
  // With fire dates at 0.1, 0.2 and 0.3 passed, one call is made and the next date is 0.4, which
  // is first + 0.3.
  clock.advance(0.35);
  EXPECT_EQ(CFRunLoopFireDueTimers(CFRunLoopGetCurrent()), 1);
  EXPECT_NEAR(CFRunLoopTimerGetNextFireDate(t), first + 0.3, 1e-6);
  CFRunLoopTimerInvalidate(t);
  CFRelease(t);
}

TEST_F(RunLoopTest, TicksOnlyOnTheStartingThreadAndStopWhenRemovedElsewhere) {
  TickCounter counter;
  CFRunLoopTimerRef timer = nullptr;
  CFRunLoopRef workerLoop = nullptr;
  // Handshake: 1 timer added, 2 clock advanced, 3 worker pumped, 4 timer removed, 5 worker pumped
  // again. The atomic store also publishes the plain timer and workerLoop variables to the main
  // thread.
  std::atomic<int> phase{0};

  std::thread worker([&] {
    counter.owner = std::this_thread::get_id();
    workerLoop = CFRunLoopGetCurrent();
    timer = makeTimer(25, &counter);
    CFRunLoopAddTimer(workerLoop, timer, kCFRunLoopCommonModes);
    phase = 1;
    while (phase.load() != 2) std::this_thread::yield();
    // The main thread moved the clock on; only this thread's pump fires the timer.
    CFRunLoopFireDueTimers(CFRunLoopGetCurrent());
    phase = 3;
    while (phase.load() != 4) std::this_thread::yield();
    CFRunLoopFireDueTimers(CFRunLoopGetCurrent());
    phase = 5;
  });

  while (phase.load() != 1) std::this_thread::yield();
  clock.advance(0.025);
  // Pumping another thread's loop, or one's own, never runs the worker's timer here.
  EXPECT_EQ(CFRunLoopFireDueTimers(workerLoop), 0);
  EXPECT_EQ(CFRunLoopFireDueTimers(CFRunLoopGetCurrent()), 0);
  EXPECT_EQ(counter.ticks, 0);
  phase = 2;
  while (phase.load() != 3) std::this_thread::yield();
  EXPECT_EQ(counter.ticks, 1);

  // Removed from the loop it was added to, from this thread.
  CFRunLoopRemoveTimer(workerLoop, timer, kCFRunLoopCommonModes);
  CFRunLoopTimerInvalidate(timer);
  // Twenty periods pass, so a timer still in the loop would tick at the worker's next pump.
  clock.advance(0.5);
  phase = 4;
  while (phase.load() != 5) std::this_thread::yield();
  worker.join();
  EXPECT_EQ(counter.ticks, 1);
  EXPECT_EQ(counter.wrongThread, 0);
  EXPECT_FALSE(CFRunLoopTimerIsValid(timer));
  CFRelease(timer);
}

TEST_F(RunLoopTest, TimerMayRemoveItselfFromItsCallback) {
  struct Self {
    CFRunLoopTimerRef t = nullptr;
    int ticks = 0;
  } self;
  CFRunLoopTimerContext ctx{0, &self, nullptr, nullptr, nullptr};
  self.t = CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + 0.01, 0.01, 0, 0,
                                [](CFRunLoopTimerRef t, void* info) {
                                  auto* s = static_cast<Self*>(info);
                                  s->ticks++;
                                  CFRunLoopRemoveTimer(CFRunLoopGetCurrent(), t, kCFRunLoopCommonModes);
                                  CFRunLoopTimerInvalidate(t);
                                  // Gives up the creating reference, so the test body must neither
                                  // release nor use the timer after the run.
                                  CFRelease(t);
                                },
                                &ctx);
  CFRunLoopAddTimer(CFRunLoopGetCurrent(), self.t, kCFRunLoopCommonModes);
  // Finished rather than timed out: the callback emptied the loop at its first tick.
  EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0, false), kCFRunLoopRunFinished);
  EXPECT_EQ(self.ticks, 1);
}

TEST_F(RunLoopTest, OneShotTimerFiresOnceAndAddingToASecondLoopIsRefused) {
  TickCounter counter;
  CFRunLoopTimerContext ctx{0, &counter, nullptr, nullptr, nullptr};
  // An interval of 0 makes the timer fire once; afterwards it is invalid without an explicit call.
  CFRunLoopTimerRef t = CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + 0.05, 0.0, 0, 0, countTick, &ctx);
  CFRunLoopAddTimer(CFRunLoopGetCurrent(), t, kCFRunLoopCommonModes);
  CFRunLoopRef other = nullptr;
  std::thread([&] {
    other = CFRunLoopGetCurrent();
    CFRunLoopAddTimer(other, t, kCFRunLoopCommonModes);
    EXPECT_FALSE(CFRunLoopContainsTimer(other, t, kCFRunLoopCommonModes));
  }).join();
  EXPECT_TRUE(CFRunLoopContainsTimer(CFRunLoopGetCurrent(), t, kCFRunLoopCommonModes));
  EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0, false), kCFRunLoopRunFinished);
  EXPECT_EQ(counter.ticks, 1);
  EXPECT_FALSE(CFRunLoopTimerIsValid(t));
  CFRelease(t);
  EXPECT_EQ(CFRunLoopTimerCreate(nullptr, 0, 1, 0, 0, nullptr, nullptr), nullptr);
}

TEST(RunLoopSystemClock, StopEndsARunningLoopFromAnotherThread) {
  TickCounter counter;
  CFRunLoopTimerContext ctx{0, &counter, nullptr, nullptr, nullptr};
  CFRunLoopTimerRef t = CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + 0.002, 0.002, 0, 0, countTick, &ctx);
  CFRunLoopRef loop = CFRunLoopGetCurrent();
  CFRunLoopAddTimer(loop, t, kCFRunLoopCommonModes);
  // Waits for three ticks so that the stop reaches a loop already running; more may come before it
  // takes effect, hence the lower bound below. The 60 seconds only limit a hang.
  std::thread stopper([&] {
    while (counter.ticks.load() < 3) std::this_thread::yield();
    CFRunLoopStop(loop);
  });
  EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 60.0, false), kCFRunLoopRunStopped);
  stopper.join();
  EXPECT_GE(counter.ticks, 3);
  CFRunLoopTimerInvalidate(t);
  CFRelease(t);
}

}  // namespace
