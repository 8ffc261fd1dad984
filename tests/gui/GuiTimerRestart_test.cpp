// Handing a running timer a new receiver and interval restarts it: the next tick comes one
// full new interval later, to the new receiver.

#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTGuiTimer.h"
#include "corefoundation/CFRunLoop.h"

namespace {

class Ticks : public OTTimerReceiver {
public:
    bool onTimer() override
    {
        ++count;
        return true;
    }
    int count = 0;
};

TEST(GuiTimerRestart, ANewReceiverAndIntervalApplyAtOnce)
{
    gui_test::ManualClock clock;
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    Ticks first, second;
    OTGuiTimer timer(&first, 25);
    ASSERT_TRUE(timer.start());
    clock.advanceMs(10);
    timer.setReceiverAndTime(&second, 100);
    struct Step {
        int advanceMs;
        int first, second;  // ticks so far
    };
    const Step steps[] = {
        {20, 0, 0},  // 30 ms after the start: the old 25 ms tick is gone
        {79, 0, 0},  // 99 ms after the change
        {2, 0, 1},   // 101 ms after the change
        {100, 0, 2},
    };
    for (const Step& s : steps) {
        clock.advanceMs(s.advanceMs);
        CFRunLoopFireDueTimers(loop);
        EXPECT_EQ(first.count, s.first);
        EXPECT_EQ(second.count, s.second);
    }
}

}  // namespace
