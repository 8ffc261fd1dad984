/*
 * Swaps the run-loop clock for its own and drives timers, idle and painting by hand in tick.
 */
#include "appkit/HeadlessWindowHost.h"

#include "vstgui/AEffGUIEditor.h"
#include "vstgui/CFrame.h"

HeadlessWindowHost::HeadlessWindowHost(int width, int height)
    : WindowHost(width, height), previousClock(CFRunLoopGetClock()) {
  CFRunLoopSetClock(&clock);
}

HeadlessWindowHost::~HeadlessWindowHost() {
  closeEditor();
  // A frame handed over directly can still be attached here and must not keep a pointer to the
  // dying log.
  if (frame) frame->setDrawLog(nullptr);
  // Restored before the clock member is destroyed.
  CFRunLoopSetClock(previousClock);
}

void HeadlessWindowHost::frameAttached(VSTGUI::CFrame* f) {
  WindowHost::frameAttached(f);
  if (f) f->setDrawLog(&drawLog);
}

void HeadlessWindowHost::tick(int count) {
  for (int i = 0; i < count; ++i) {
    clock.advance(kTickSeconds);
    CFRunLoopFireDueTimers(CFRunLoopGetCurrent());
    if (editor)
      editor->idle();
    else if (frame)
      frame->idle();
    paint();
  }
}
