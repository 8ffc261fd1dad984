/*
 * Keeps a list of timers for each thread and calls their callbacks when their fire dates come.
 * Adding, removing, rescheduling and stopping change the shared state under one process-wide lock
 * and wake the loop concerned; callbacks and the releases that may destroy a timer happen after
 * that lock is let go. The run function repeats one cycle: check for a stop, fire what is due,
 * then sleep or move a manual clock to the next date. Reference counts keep a timer alive while a
 * loop holds it or a firing pass is using it.
 */
#include "corefoundation/CFRunLoop.h"
#include "corefoundation/CFString.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// A timer counts as due this close before its fire date: clocks stepped in decimal milliseconds
// and periods given in single precision never agree to the last bit.
constexpr CFTimeInterval kDueSlack = 1e-6;

// One lock for every loop and timer: the lists are short and nothing runs under it.
std::mutex& registryLock() {
  static std::mutex m;
  return m;
}

class SystemClock final : public RunLoopClock {
public:
  SystemClock() {
    using namespace std::chrono;
    // 978307200 s separate the Unix epoch from 1 Jan 2001.
    const double wall = duration<double>(system_clock::now().time_since_epoch()).count();
    // The wall clock is read once, here; later times add only steady-clock progress, so a change
    // of the system's date neither fires timers early nor delays them.
    offset_ = wall - 978307200.0;
    base_ = steady_clock::now();
  }
  CFAbsoluteTime now() const override {
    return offset_ + std::chrono::duration<double>(std::chrono::steady_clock::now() - base_).count();
  }

private:
  double offset_ = 0.0;
  std::chrono::steady_clock::time_point base_;
};

SystemClock& systemClock() {
  static SystemClock c;
  return c;
}

std::atomic<RunLoopClock*> installedClock{nullptr};

RunLoopClock& activeClock() {
  RunLoopClock* c = installedClock.load();
  return c ? *c : systemClock();
}
}  // namespace

const CFAllocatorRef kCFAllocatorDefault = nullptr;
// The mode names are real strings of the string stand-in, made once and kept for the program's
// life, so a caller may read them like any other string.
const CFStringRef kCFRunLoopCommonModes =
    CFStringCreateWithCString(nullptr, "kCFRunLoopCommonModes", kCFStringEncodingASCII);
const CFStringRef kCFRunLoopDefaultMode =
    CFStringCreateWithCString(nullptr, "kCFRunLoopDefaultMode", kCFStringEncodingASCII);

struct __CFRunLoop {
  std::vector<CFRunLoopTimerRef> timers;  // each holds one reference
  std::condition_variable wakeup;
  // Guarded by registryLock. It stays set until a run consumes it, so a stop requested between
  // runs ends the next run at once.
  bool stopRequested = false;
  // Guarded by registryLock. Records a wake that arrives while the loop is not yet waiting, when a
  // bare notification would be lost.
  bool wakeRequested = false;
};

struct __CFRunLoopTimer {
  std::atomic<int> refs{1};
  bool valid = true;              // guarded by registryLock
  __CFRunLoop* loop = nullptr;    // guarded by registryLock
  CFAbsoluteTime fireDate = 0.0;  // guarded by registryLock
  // Set at creation and not changed afterwards, so it is read without the lock; 0.0 marks a
  // one-shot timer.
  CFTimeInterval interval = 0.0;
  CFIndex order = 0;
  CFRunLoopTimerCallBack callout = nullptr;
  CFRunLoopTimerContext context{};
};

namespace {
// Detaches a timer from its loop; the caller releases the returned reference outside the lock.
CFRunLoopTimerRef detachLocked(CFRunLoopTimerRef t) {
  __CFRunLoop* rl = t->loop;
  // Null tells the caller there is no loop reference to give back; CFRelease accepts it.
  if (!rl) return nullptr;
  auto it = std::find(rl->timers.begin(), rl->timers.end(), t);
  if (it != rl->timers.end()) rl->timers.erase(it);
  t->loop = nullptr;
  return t;
}

// Ties a loop's life to its thread. The destructor clears each timer's loop pointer under the
// lock, so a timer someone still holds cannot lead to the deleted loop, and releases the
// references only after unlocking.
struct ThreadLoop {
  __CFRunLoop* rl = new __CFRunLoop;
  ~ThreadLoop() {
    std::vector<CFRunLoopTimerRef> held;
    {
      std::lock_guard<std::mutex> lock(registryLock());
      held.swap(rl->timers);
      for (CFRunLoopTimerRef t : held) t->loop = nullptr;
    }
    for (CFRunLoopTimerRef t : held) CFRelease(t);
    delete rl;
  }
};

thread_local ThreadLoop threadLoop;
}  // namespace

CFAbsoluteTime CFAbsoluteTimeGetCurrent() { return activeClock().now(); }

CFRunLoopRef CFRunLoopGetCurrent() { return threadLoop.rl; }

CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef, CFAbsoluteTime fireDate,
                                       CFTimeInterval interval, CFOptionFlags, CFIndex order,
                                       CFRunLoopTimerCallBack callout,
                                       CFRunLoopTimerContext* context) {
  if (!callout) return nullptr;
  auto* t = new __CFRunLoopTimer;
  t->fireDate = fireDate;
  // NaN, infinite, zero and negative intervals all become 0.0, that is, one-shot.
  t->interval = std::isfinite(interval) && interval > 0.0 ? interval : 0.0;
  t->order = order;
  t->callout = callout;
  if (context) {
    t->context = *context;
    // Whatever retain returns replaces info, so the callback and the final release receive that
    // pointer and not necessarily the caller's.
    if (t->context.retain && t->context.info) t->context.info = const_cast<void*>(t->context.retain(t->context.info));
  }
  return t;
}

CFRunLoopTimerRef CFRetain(CFRunLoopTimerRef timer) {
  if (timer) timer->refs.fetch_add(1);
  return timer;
}

void CFRelease(CFRunLoopTimerRef timer) {
  if (!timer) return;
  // fetch_sub answers the count before the subtraction, so 1 means this was the last reference.
  if (timer->refs.fetch_sub(1) == 1) {
    if (timer->context.release && timer->context.info) timer->context.release(timer->context.info);
    delete timer;
  }
}

void CFRunLoopAddTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef) {
  if (!rl || !timer) return;
  std::lock_guard<std::mutex> lock(registryLock());
  // A timer already on a loop, even this one, is left alone; otherwise it would be listed twice
  // and hold a second reference.
  if (!timer->valid || timer->loop) return;
  timer->loop = rl;
  timer->refs.fetch_add(1);
  rl->timers.push_back(timer);
  rl->wakeRequested = true;
  rl->wakeup.notify_all();
}

void CFRunLoopRemoveTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef) {
  if (!rl || !timer) return;
  CFRunLoopTimerRef detached = nullptr;
  {
    std::lock_guard<std::mutex> lock(registryLock());
    if (timer->loop == rl) detached = detachLocked(timer);
  }
  // Released after unlocking: the last reference runs the context's release callback, and
  // registryLock is not recursive, so a callback using this API would block on it.
  CFRelease(detached);
}

Boolean CFRunLoopContainsTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef) {
  if (!rl || !timer) return false;
  std::lock_guard<std::mutex> lock(registryLock());
  return timer->loop == rl;
}

void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer) {
  if (!timer) return;
  CFRunLoopTimerRef detached = nullptr;
  {
    std::lock_guard<std::mutex> lock(registryLock());
    // Nothing sets this back to true, and adding refuses an invalid timer, so invalidation is
    // final.
    timer->valid = false;
    detached = detachLocked(timer);
  }
  CFRelease(detached);
}

Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer) {
  if (!timer) return false;
  std::lock_guard<std::mutex> lock(registryLock());
  return timer->valid;
}

CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer) {
  if (!timer) return 0.0;
  std::lock_guard<std::mutex> lock(registryLock());
  return timer->fireDate;
}

void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fireDate) {
  if (!timer) return;
  std::lock_guard<std::mutex> lock(registryLock());
  timer->fireDate = fireDate;
  if (timer->loop) {
    // The loop may be sleeping towards the old date; waking it makes it compute the wait again.
    timer->loop->wakeRequested = true;
    timer->loop->wakeup.notify_all();
  }
}

CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer) { return timer ? timer->interval : 0.0; }

CFAbsoluteTime CFRunLoopGetNextTimerFireDate(CFRunLoopRef rl, CFStringRef) {
  if (!rl) return 0.0;
  std::lock_guard<std::mutex> lock(registryLock());
  CFAbsoluteTime next = 0.0;
  for (CFRunLoopTimerRef t : rl->timers)
    if (t->valid && (next == 0.0 || t->fireDate < next)) next = t->fireDate;
  return next;
}

int CFRunLoopTimerCount(CFRunLoopRef rl) {
  if (!rl) return 0;
  std::lock_guard<std::mutex> lock(registryLock());
  return static_cast<int>(std::count_if(rl->timers.begin(), rl->timers.end(),
                                        [](CFRunLoopTimerRef t) { return t->valid; }));
}

int CFRunLoopFireDueTimers(CFRunLoopRef rl) {
  if (!rl || rl != CFRunLoopGetCurrent()) return 0;
  // One reading serves the whole pass, so slow callbacks do not make further timers due within it.
  const CFAbsoluteTime now = activeClock().now();
  std::vector<CFRunLoopTimerRef> due;
  {
    std::lock_guard<std::mutex> lock(registryLock());
    for (CFRunLoopTimerRef t : rl->timers)
      if (t->valid && t->fireDate <= now + kDueSlack) {
        // This extra reference keeps the timer alive even if a callback in this pass removes and
        // releases it.
        t->refs.fetch_add(1);
        due.push_back(t);
      }
  }
  // Equal dates and equal orders keep the sequence in which the timers were added.
  std::stable_sort(due.begin(), due.end(), [](CFRunLoopTimerRef a, CFRunLoopTimerRef b) {
    return a->fireDate != b->fireDate ? a->fireDate < b->fireDate : a->order < b->order;
  });
  int fired = 0;
  for (CFRunLoopTimerRef t : due) {
    bool run = false;
    bool oneShot = false;
    {
      std::lock_guard<std::mutex> lock(registryLock());
      // An earlier callback may have removed, invalidated or rescheduled this one.
      if (t->valid && t->loop == rl && t->fireDate <= now + kDueSlack) {
        run = true;
        if (t->interval > 0.0) {
          // Skips missed periods while staying on the grid: with fire date 10, interval 2 and now
          // 15, floor(5.000001 / 2) + 1 = 3 periods, giving 16. The date moves before the callback
          // runs, so a date the callback sets itself stands.
          const double periods = std::floor((now + kDueSlack - t->fireDate) / t->interval) + 1.0;
          t->fireDate += periods * t->interval;
        } else {
          oneShot = true;
        }
      }
    }
    if (run) {
      // Called without the lock, so the callback may add, remove or reschedule timers, this one
      // included.
      t->callout(t, t->context.info);
      ++fired;
      // Invalidated only after its callback, so a one-shot timer still counts as valid inside it.
      if (oneShot) CFRunLoopTimerInvalidate(t);
    }
    CFRelease(t);
  }
  return fired;
}

int32_t CFRunLoopRunInMode(CFStringRef mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled) {
  CFRunLoopRef rl = CFRunLoopGetCurrent();
  if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
  const CFAbsoluteTime deadline = activeClock().now() + seconds;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(registryLock());
      if (rl->stopRequested) {
        rl->stopRequested = false;
        return kCFRunLoopRunStopped;
      }
    }
    if (CFRunLoopTimerCount(rl) == 0) return kCFRunLoopRunFinished;
    // Firing comes before the deadline check, so a run of zero seconds still fires what is already
    // due.
    const int fired = CFRunLoopFireDueTimers(rl);
    if (fired > 0 && returnAfterSourceHandled) return kCFRunLoopRunHandledSource;
    RunLoopClock& c = activeClock();
    const CFAbsoluteTime now = c.now();
    if (now >= deadline) return kCFRunLoopRunTimedOut;
    CFAbsoluteTime next = CFRunLoopGetNextTimerFireDate(rl, mode);
    if (next == 0.0 || next > deadline) next = deadline;
    if (c.isManual()) {
      // Example: clock at 1000, first fire date 1000.5, interval 0.5, run of 1 second. The clock
      // steps to 1000.5 and then 1001, the timer fires at both, and the run times out.
      c.advanceTo(next);
      continue;
    }
    std::unique_lock<std::mutex> lock(registryLock());
    // Both flags are checked under the lock the wait releases, so a request cannot slip in
    // between. A spurious wakeup is harmless, as the cycle evaluates everything again.
    if (!rl->wakeRequested && !rl->stopRequested && next > now)
      rl->wakeup.wait_for(lock, std::chrono::duration<double>(next - now));
    rl->wakeRequested = false;
  }
}

void CFRunLoopStop(CFRunLoopRef rl) {
  if (!rl) return;
  std::lock_guard<std::mutex> lock(registryLock());
  rl->stopRequested = true;
  rl->wakeup.notify_all();
}

void CFRunLoopWakeUp(CFRunLoopRef rl) {
  if (!rl) return;
  std::lock_guard<std::mutex> lock(registryLock());
  rl->wakeRequested = true;
  rl->wakeup.notify_all();
}

FakeRunLoopClock::FakeRunLoopClock(CFAbsoluteTime start) : now_(start) {}

CFAbsoluteTime FakeRunLoopClock::now() const { return now_.load(); }

void FakeRunLoopClock::advanceTo(CFAbsoluteTime t) {
  double cur = now_.load();
  // A failed exchange reloads cur, so the loop also ends when another thread has already moved the
  // clock to t or beyond.
  while (t > cur && !now_.compare_exchange_weak(cur, t)) {
  }
}

void FakeRunLoopClock::advance(CFTimeInterval seconds) {
  // Written as a negation so that NaN is refused along with zero and negative steps.
  if (!(seconds > 0.0)) return;
  double cur = now_.load();
  while (!now_.compare_exchange_weak(cur, cur + seconds)) {
  }
}

void CFRunLoopSetClock(RunLoopClock* c) { installedClock.store(c); }

RunLoopClock* CFRunLoopGetClock() { return installedClock.load(); }
