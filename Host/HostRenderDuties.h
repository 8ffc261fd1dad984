#pragma once
// The plug-in's deferred duties during a render: Randomize, MIDI program changes and the notices
// raised on the audio thread wait for the plug-in's 25 ms duty timer, which ticks on the run loop
// of the thread that made the instance. A host's main thread turns that loop by the wall clock;
// render turns it by the audio it has rendered, so that the duties fall at the same place in the
// audio however fast the machine is: the same input and options give the same samples, except
// in a render where a Randomize runs, whose random values come from a generator the plug-in
// seeds from the clock when it is made: such a render differs from run to run. Every 25 ms of
// audio, at the end of the block that reaches the mark, the audio thread hands over to the main
// thread when the plug-in has a duty waiting (a tick finds nothing to do otherwise), and waits
// until the duties have run. A duty still waiting when the audio has ended gets one last turn
// at the render's end, so that what the render took is carried out before it is said and saved.

#include <cstddef>
#include <cstdint>

#include "corefoundation/CFRunLoop.h"

class OTUniClient;

namespace host {

class RenderDuties {
public:
    // Puts the whole process on a run-loop clock that moves with the rendered audio only; make it
    // before the instance, whose duty timer then starts on it. The system clock comes back when
    // this is destroyed, after the instance.
    RenderDuties();
    ~RenderDuties();
    RenderDuties(const RenderDuties&) = delete;
    RenderDuties& operator=(const RenderDuties&) = delete;

    // The instance's plug-in and the rate of the audio; on the instance's thread, before rendering.
    void bind(OTUniClient* plugin, int sampleRate);

    // Audio thread, after each block, with the frames rendered so far: true when the block reached
    // a 25 ms mark and the plug-in has a duty waiting; the caller then hands over to the main
    // thread, which calls takeTurn, and waits for it. Integer arithmetic and atomic loads only.
    bool turnDue(size_t position);

    // Main thread, once the audio thread has ended, with the frames rendered: true when the
    // plug-in has a duty waiting, raised after the last 25 ms mark or by the calls of no samples
    // at the end; the caller then calls takeTurn, which moves the clock to the render's end.
    bool lastTurnDue(size_t position);

    // Main thread, while the audio thread waits: moves the clock to the rendered time of the turn
    // and fires the timers due on this thread's loop.
    void takeTurn();

    // The rendered time of the last turn, in seconds.
    double turnSeconds() const { return static_cast<double>(turnPosition) / static_cast<double>(rate); }

private:
    FakeRunLoopClock clock;
    RunLoopClock* previousClock = nullptr;
    CFAbsoluteTime start = 0.0;
    CFRunLoopRef loop = nullptr;
    OTUniClient* plugin = nullptr;
    uint64_t rate = 0;
    uint64_t nextMark = 1;   // index of the next 25 ms mark
    size_t turnPosition = 0;  // written by the audio thread before it hands over
};

}  // namespace host
