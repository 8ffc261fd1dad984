/*
 * Wraps a Core Foundation run loop timer that calls a receiver at a fixed period. The atomic timer
 * reference doubles as the running flag, and changes of period go through stop and start, because
 * the period is fixed when the timer is created.
 */
#include "OTLib/gui/OTGuiTimer.h"

OTGuiTimer::OTGuiTimer(OTTimerReceiver* receiver, int ms) : receiver(receiver), interval(ms) {}

OTGuiTimer::~OTGuiTimer()
{
    stop();
}

bool OTGuiTimer::start()
{
    if (isRunning())
        return true;
    const float period = static_cast<float>(interval) * 0.001f;
    // An interval of 40 gives 0.04 seconds; zero or a negative one is refused.
    if (!(period > 0.0f))
        return false;
    // No retain callback: the loop holds a bare pointer to this object, so the destructor must
    // stop the timer.
    CFRunLoopTimerContext context{0, this, nullptr, nullptr, nullptr};
    CFRunLoopTimerRef created = CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + period,
                                                     period, 0, 0, timerCallback, &context);
    if (!created)
        return false;
    loop = CFRunLoopGetCurrent();
    CFRunLoopAddTimer(loop, created, kCFRunLoopCommonModes);
    timer.store(created);
    return true;
}

bool OTGuiTimer::stop()
{
    // The exchange lets only one of two competing callers receive the timer and release it.
    CFRunLoopTimerRef running = timer.exchange(nullptr);
    if (!running)
        return false;
    // Removed from the loop it was added to, not the caller's: the destroying thread may be
    // another one.
    CFRunLoopRemoveTimer(loop, running, kCFRunLoopCommonModes);
    CFRunLoopTimerInvalidate(running);
    CFRelease(running);
    loop = nullptr;
    return true;
}

void OTGuiTimer::setReceiverAndTime(OTTimerReceiver* newReceiver, int ms)
{
    receiver.store(newReceiver);
    interval = ms;
    if (isRunning()) {
        stop();
        // The restart uses the calling thread's run loop, which may differ from the previous one.
        start();
    }
}

bool OTGuiTimer::setFireTime(int ms)
{
    if (ms == interval)
        return false;
    const bool wasRunning = stop();
    interval = ms;
    return wasRunning ? start() : true;
}

void OTGuiTimer::timerCallback(CFRunLoopTimerRef, void* info)
{
    auto* self = static_cast<OTGuiTimer*>(info);
    if (OTTimerReceiver* target = self ? self->receiver.load() : nullptr)
    {
        // A failing receiver never stops the ticks.
        try {
            target->onTimer();
        } catch (...) {
        }
    }
}
