#pragma once
// Per-thread run loop with repeating timers, shaped like the CoreFoundation calls the widget
// library and the plug-in object make. The thread that owns the user interface pumps its own
// loop (the window host, or a test); timers fire only on the loop they were added to.
// Tests replace the clock with a FakeRunLoopClock and drive time by hand.

#include <atomic>
#include <cstdint>

#include "CFBase.h"

typedef double CFTimeInterval;
typedef double CFAbsoluteTime;  // seconds since 1 Jan 2001
typedef struct __CFRunLoop* CFRunLoopRef;
typedef struct __CFRunLoopTimer* CFRunLoopTimerRef;
typedef void (*CFRunLoopTimerCallBack)(CFRunLoopTimerRef timer, void* info);

struct CFRunLoopTimerContext {
  CFIndex version;
  void* info;
  const void* (*retain)(const void* info);
  void (*release)(const void* info);
  CFStringRef (*copyDescription)(const void* info);
};

// Modes exist for the callers' sake only: every mode names the one set of timers of a loop.
extern const CFStringRef kCFRunLoopCommonModes;
extern const CFStringRef kCFRunLoopDefaultMode;

// Answers of CFRunLoopRunInMode.
enum : int32_t {
  kCFRunLoopRunFinished = 1,
  kCFRunLoopRunStopped = 2,
  kCFRunLoopRunTimedOut = 3,
  kCFRunLoopRunHandledSource = 4
};

// Current time of the run-loop clock (the system's monotonic clock unless a test replaced it).
CFAbsoluteTime CFAbsoluteTimeGetCurrent();

// The calling thread's loop, created on first use and destroyed when the thread ends.
// Not owned by the caller.
CFRunLoopRef CFRunLoopGetCurrent();

// A repeating timer (interval > 0) or a one-shot timer (interval <= 0), first firing at fireDate.
// Returned with one reference; null when the callback is null. flags and order: order breaks ties
// between timers due at the same moment (lower first).
CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef allocator, CFAbsoluteTime fireDate,
                                       CFTimeInterval interval, CFOptionFlags flags, CFIndex order,
                                       CFRunLoopTimerCallBack callout,
                                       CFRunLoopTimerContext* context);

// Adds a valid timer to a loop (the loop keeps a reference). A timer belongs to one loop: adding it
// to a second loop does nothing.
void CFRunLoopAddTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef mode);
// Removes the timer from rl when it was added there; any thread may call it.
void CFRunLoopRemoveTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef mode);
Boolean CFRunLoopContainsTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef mode);

// Stops the timer for good on whatever loop holds it; safe from any thread. A timer that is being
// fired on its own thread when another thread invalidates it runs at most that one call.
void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer);
Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer);
CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer);
void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fireDate);
CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer);

CFRunLoopTimerRef CFRetain(CFRunLoopTimerRef timer);
void CFRelease(CFRunLoopTimerRef timer);

// Runs the CALLING thread's loop for up to `seconds`, firing timers as they come due. With
// returnAfterSourceHandled it returns after the first batch of fired timers. Returns
// kCFRunLoopRunFinished at once when the loop has no timers, kCFRunLoopRunStopped after
// CFRunLoopStop, otherwise kCFRunLoopRunTimedOut / kCFRunLoopRunHandledSource.
// With a fake clock installed the loop does not sleep: it advances the fake clock from one fire
// date to the next.
int32_t CFRunLoopRunInMode(CFStringRef mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled);
// Makes a running CFRunLoopRunInMode of that loop return; any thread.
void CFRunLoopStop(CFRunLoopRef rl);
// Wakes a loop that sleeps in CFRunLoopRunInMode so it looks at its timers again; any thread.
void CFRunLoopWakeUp(CFRunLoopRef rl);
// Earliest fire date of the loop's valid timers, 0 when it has none.
CFAbsoluteTime CFRunLoopGetNextTimerFireDate(CFRunLoopRef rl, CFStringRef mode);

// ---- Additions of this system (no CoreFoundation counterpart) ----

// Fires, once each, the timers of the CALLING thread's loop that are due now, in fire-date order,
// and answers how many callbacks ran. Window hosts call it from their own event loops.
// A repeating timer that missed several periods fires once and continues on its own grid.
// Does nothing (answers 0) when rl is not the calling thread's loop.
int CFRunLoopFireDueTimers(CFRunLoopRef rl);

// Number of valid timers a loop holds.
int CFRunLoopTimerCount(CFRunLoopRef rl);

// The clock behind CFAbsoluteTimeGetCurrent and every loop.
class RunLoopClock {
public:
  virtual ~RunLoopClock() = default;
  virtual CFAbsoluteTime now() const = 0;
  // True for a clock that only moves when told to: loops then never sleep.
  virtual bool isManual() const { return false; }
  // Moves a manual clock forward to t (never backwards); real clocks ignore it.
  virtual void advanceTo(CFAbsoluteTime t) {}
};

// A clock tests move by hand; starts at `start` seconds.
class FakeRunLoopClock : public RunLoopClock {
public:
  explicit FakeRunLoopClock(CFAbsoluteTime start = 1000.0);
  CFAbsoluteTime now() const override;
  bool isManual() const override { return true; }
  void advanceTo(CFAbsoluteTime t) override;
  void advance(CFTimeInterval seconds);

private:
  std::atomic<double> now_;
};

// Installs the clock of the whole process (not owned; null restores the system clock). Install it
// before creating timers and keep it alive while it is installed.
void CFRunLoopSetClock(RunLoopClock* clock);
// The installed clock, null while the system clock runs.
RunLoopClock* CFRunLoopGetClock();
