#pragma once
// A window host without a screen, for tests: a 739 x 511 image, injected events, a fake run-loop
// clock that moves 25 ms per tick (firing due timers and calling the editor's idle), PNG output
// and a log of every text and bitmap draw.

#include "appkit/WindowHost.h"
#include "corefoundation/CFRunLoop.h"
#include "vstgui/CDrawLog.h"

class HeadlessWindowHost : public WindowHost {
public:
  static constexpr int kDefaultWidth = 739;
  static constexpr int kDefaultHeight = 511;
  static constexpr double kTickSeconds = 0.025;

  // Installs its fake clock as the run-loop clock for its lifetime.
  explicit HeadlessWindowHost(int width = kDefaultWidth, int height = kDefaultHeight);
  ~HeadlessWindowHost() override;

  void frameAttached(VSTGUI::CFrame* f) override;

  // Each tick: the clock moves 25 ms, due timers of this thread's loop fire, the editor's idle
  // runs (the frame's without an editor), then damaged areas are painted.
  void tick(int count = 1);

  FakeRunLoopClock& getClock() { return clock; }
  VSTGUI::CDrawLog& getDrawLog() { return drawLog; }

private:
  FakeRunLoopClock clock;
  RunLoopClock* previousClock;
  VSTGUI::CDrawLog drawLog;
};
