#pragma once
// Repeating millisecond timer on the run loop of the thread that starts it. Stopping or
// destroying it removes it from the loop it was added to, whatever thread does so.

#include <atomic>

#include "corefoundation/CFRunLoop.h"

// The one-operation interface the timer calls on every tick.
class OTTimerReceiver {
public:
    virtual ~OTTimerReceiver() = default;
    virtual bool onTimer() = 0;
};

class OTGuiTimer {
public:
    // receiver: called on every tick, not owned, may be null. ms: the period.
    OTGuiTimer(OTTimerReceiver* receiver, int ms);
    virtual ~OTGuiTimer();
    OTGuiTimer(const OTGuiTimer&) = delete;
    OTGuiTimer& operator=(const OTGuiTimer&) = delete;

    // Starts ticking on the calling thread's run loop; true when running afterwards.
    virtual bool start();
    // False when the timer was not running.
    virtual bool stop();
    // Takes both; a running timer restarts so the new period applies at once.
    virtual void setReceiverAndTime(OTTimerReceiver* receiver, int ms);
    // False when ms is the present interval; otherwise restarts a running timer.
    virtual bool setFireTime(int ms);

    bool isRunning() const { return timer.load() != nullptr; }
    int getInterval() const { return interval; }

    static void timerCallback(CFRunLoopTimerRef timer, void* info);

private:
    std::atomic<CFRunLoopTimerRef> timer{nullptr};
    std::atomic<OTTimerReceiver*> receiver;
    int interval;
    CFRunLoopRef loop = nullptr;  // the loop the running timer was added to
};
